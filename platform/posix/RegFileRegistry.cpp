#include "platform/posix/RegFileRegistry.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kit/UniqueFd.h"
#include "platform/posix/ConfigFolder.h"

namespace vexa::posix {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint32_t> RootByName(std::string_view name) {
    const std::string n = Lower(name);
    static const std::pair<const char*, std::uint32_t> kRoots[] = {
        {"hkey_classes_root", 0x80000000u},
        {"hkcr", 0x80000000u},
        {"hkey_current_user", 0x80000001u},
        {"hkcu", 0x80000001u},
        {"hkey_local_machine", 0x80000002u},
        {"hklm", 0x80000002u},
        {"hkey_users", 0x80000003u},
        {"hku", 0x80000003u},
        {"hkey_performance_data", 0x80000004u},
        {"hkey_current_config", 0x80000005u},
        {"hkcc", 0x80000005u},
        {"hkey_dyn_data", 0x80000006u}};
    for (const auto& [root, value] : kRoots)
        if (n == root) return value;
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text at the start of s with \\ and \" escapes; s is left after the closing quote.
std::optional<std::string> QuotedText(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return std::nullopt;
            out.push_back(s[++i]);
        } else {
            out.push_back(c);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view s) {
    std::vector<std::uint8_t> bytes;
    s = Trim(s);
    if (s.empty()) return bytes;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t comma = s.find(',', start);
        std::string_view item = Trim(s.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const bool last = comma == std::string_view::npos;
        if (item.empty() && last && !bytes.empty()) break;  // a trailing comma
        if (item.empty() || item.size() > 2) return std::nullopt;
        int value = 0;
        for (char c : item) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (last) break;
        start = comma + 1;
    }
    return bytes;
}

struct ValueLine {
    bool deleted = false;  // "name"=-
    RegValue value;
};

// The data after '='; nullopt when malformed.
std::optional<ValueLine> ValueData(std::string_view data) {
    data = Trim(data);
    ValueLine line;
    RegValue& v = line.value;
    if (data == "-") {
        line.deleted = true;
        return line;
    }
    if (!data.empty() && data.front() == '"') {
        std::optional<std::string> text = QuotedText(data);
        if (!text || !Trim(data).empty()) return std::nullopt;
        v.type = kRegString;
        v.bytes.assign(text->begin(), text->end());
        v.bytes.push_back(0);
        return line;
    }
    const std::string lower = Lower(data.substr(0, std::min<std::size_t>(data.size(), 16)));
    if (lower.rfind("dword:", 0) == 0) {
        std::string_view digits = data.substr(6);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        v.type = kRegDword;
        v.bytes = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        return line;
    }
    if (lower.rfind("hex", 0) == 0) {
        std::string_view rest = data.substr(3);
        std::uint32_t type = 3;  // REG_BINARY
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos || close == 1 || close > 9) return std::nullopt;
            type = 0;
            for (char c : rest.substr(1, close - 1)) {
                const int d = HexDigit(c);
                if (d < 0) return std::nullopt;
                type = type * 16 + static_cast<std::uint32_t>(d);
            }
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') return std::nullopt;
        std::optional<std::vector<std::uint8_t>> bytes = HexBytes(rest.substr(1));
        if (!bytes) return std::nullopt;
        v.type = type;
        v.bytes = std::move(*bytes);
        return line;
    }
    return std::nullopt;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 text with a byte-order mark, as regedit writes it, turned into UTF-8.
std::string FromUtf16(std::string_view raw, bool bigEndian) {
    std::string out;
    out.reserve(raw.size() / 2);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(raw[i]);
        const auto b = static_cast<unsigned char>(raw[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < raw.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace

RegKeys ParseRegText(std::string_view raw) {
    std::string converted;
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        converted = FromUtf16(raw, false);
        raw = converted;
    } else if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE &&
               static_cast<unsigned char>(raw[1]) == 0xFF) {
        converted = FromUtf16(raw, true);
        raw = converted;
    } else if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
        raw.remove_prefix(3);
    }

    RegKeys keys;
    RegValues* current = nullptr;
    std::string pending;  // a hex value going on over several lines
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::size_t end = raw.find('\n', pos);
        if (end == std::string_view::npos) end = raw.size();
        std::string_view line = Trim(raw.substr(pos, end - pos));
        pos = end + 1;

        if (!pending.empty()) {
            pending += line;
            if (!pending.empty() && pending.back() == '\\') {
                pending.pop_back();
                continue;
            }
            line = pending;
        } else if (!line.empty() && line.back() == '\\' &&
                   Lower(line).find("=hex") != std::string::npos) {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        const std::string joined(line);  // line may point into pending
        pending.clear();
        std::string_view l = joined;

        if (l.empty() || l.front() == ';') continue;
        if (l.front() == '[') {
            current = nullptr;
            if (l.back() != ']' || l.size() < 3 || l[1] == '-') continue;
            std::string_view path = l.substr(1, l.size() - 2);
            const std::size_t slash = path.find('\\');
            std::optional<std::uint32_t> root = RootByName(path.substr(0, slash));
            if (!root) continue;
            const std::string sub = slash == std::string_view::npos
                                        ? std::string()
                                        : RegistryKeyName(path.substr(slash + 1));
            current = &keys[{*root, sub}];
            continue;
        }
        if (!current) continue;
        std::string name;
        if (l.front() == '@') {
            l.remove_prefix(1);
        } else {
            std::optional<std::string> quoted = QuotedText(l);
            if (!quoted) continue;
            name = RegistryValueName(*quoted);
        }
        l = Trim(l);
        if (l.empty() || l.front() != '=') continue;
        std::optional<ValueLine> value = ValueData(l.substr(1));
        if (!value) continue;
        if (value->deleted) current->erase(name);
        else (*current)[name] = std::move(value->value);
    }
    return keys;
}

namespace {

// The file's first bytes, or nullopt when there is no regular file to read.
std::optional<std::string> ReadCapped(const std::string& path, std::size_t cap) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string data;
    data.resize(cap);
    std::size_t got = 0;
    while (got < cap) {
        const ssize_t n = read(fd.get(), data.data() + got, cap - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    fd.reset();
    data.resize(got);
    // A file cut at the cap ends in a partial line, which could look like a shorter value.
    if (got == cap && static_cast<std::size_t>(st.st_size) > cap) {
        const std::size_t lastBreak = data.rfind('\n');
        data.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    return data;
}

}  // namespace

RegFileRegistry::RegFileRegistry() : RegFileRegistry(ProgramConfigFolder() + "/user.reg") {}

RegFileRegistry::RegFileRegistry(std::string path) : path_(std::move(path)) {}

bool RegFileRegistry::openKey(std::uint32_t root, const std::string& subKey, Key& key) {
    std::optional<std::string> text = ReadCapped(path_, kMaxFileBytes);
    if (!text) return false;
    RegKeys keys = ParseRegText(*text);
    auto it = keys.find({root, RegistryKeyName(subKey)});
    if (it == keys.end()) return false;
    key = nextKey_++;
    open_[key] = std::move(it->second);
    return true;
}

bool RegFileRegistry::queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                                 std::vector<std::uint8_t>& data, std::uint32_t capacity,
                                 std::uint32_t& size) {
    auto k = open_.find(key);
    if (k == open_.end()) return false;
    auto v = k->second.find(RegistryValueName(valueName));
    if (v == k->second.end()) return false;
    return AnswerQuery(v->second.type, v->second.bytes, type, data, capacity, size);
}

void RegFileRegistry::closeKey(Key key) { open_.erase(key); }

}  // namespace vexa::posix
