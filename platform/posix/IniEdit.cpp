#include "platform/posix/IniEdit.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <optional>
#include <vector>

namespace vexa::posix {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The characters QSettings' reader skips between lines, and those that end or change a line.
bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsSpecial(char c) {
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}
bool IsBreak(char c) { return c == '\n' || c == '\r'; }
// "\n\r" and "\r\n" are one line end to the reader where a backslash continues a line.
bool IsBreakPair(char a, char b) { return (a == '\n' && b == '\r') || (a == '\r' && b == '\n'); }
// White space as QByteArray::trimmed() takes it away from names.
bool IsTrimmed(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One line as the reader takes it: [start, end) of the text, and its first '=' outside quotes.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t equals = kNone;
};

// The lines of a file, and how its last line ends where it runs to the end of the text: what is
// added after the text must first close that line, or the line would take it in.
struct Lines {
    std::vector<Line> lines;
    bool lastLineOpen = false;  // the last line ends with the text, not with a line end
    bool inQuotes = false;      // ... inside double quotes
    bool openEscape = false;    // ... with a backslash that takes the next character
    char escapedBreak = 0;      // ... with a line end escaped alone, which takes the other one
                                //     of "\r\n" or "\n\r" if that comes next
};

Lines CutIntoLines(std::string_view text) {
    Lines cut;
    const std::size_t n = text.size();
    std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;) {
        std::size_t start = pos;
        while (start < n && IsGap(text[start])) ++start;
        std::size_t i = start;
        Line line;
        bool quotes = false, openEscape = false, ended = false;
        char escapedBreak = 0;
        while (i < n && !ended) {
            const char c = text[i];
            if (!IsSpecial(c)) {
                ++i;
                continue;
            }
            ++i;
            escapedBreak = 0;
            switch (c) {
                case '=':
                    if (!quotes && line.equals == kNone) line.equals = i - 1;
                    break;
                case '\n':
                case '\r':
                    if (i == start + 1) {
                        ++start;
                    } else if (!quotes) {
                        --i;
                        ended = true;
                    }
                    break;
                case '\\':
                    if (i == n) {
                        openEscape = true;
                    } else {
                        const char escaped = text[i++];
                        if (i < n && IsBreakPair(escaped, text[i])) {
                            ++i;
                        } else if (i == n && IsBreak(escaped)) {
                            escapedBreak = escaped;
                        }
                    }
                    break;
                case '"':
                    quotes = !quotes;
                    break;
                default:  // ';'
                    if (i == start + 1) {
                        // A comment, to the line end; the line read goes on after it.
                        while (i < n && !IsBreak(text[i])) ++i;
                        while (i < n && IsGap(text[i])) ++i;
                        start = i;
                    } else if (!quotes) {
                        --i;
                        ended = true;
                    }
                    break;
            }
        }
        pos = i;
        if (i == start) break;  // nothing but gaps and comments up to the end
        line.start = start;
        line.end = i;
        cut.lines.push_back(line);
        if (!ended) {
            cut.lastLineOpen = true;
            cut.inQuotes = quotes;
            cut.openEscape = openEscape;
            cut.escapedBreak = escapedBreak;
            break;
        }
    }
    return cut;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

bool IsAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name as the reader decodes it. Only escapes of hexadecimal digits alone are taken: the reader
// takes a few odd spellings more ("%+1", "% 1"), which then keep their '%' here, so such a name
// never passes for one without a '%' in it.
QString DecodedName(std::string_view raw) {
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    QString name;
    name.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == '\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (c != '%' || i == text.size() - 1) {
            name += text[i];
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (text[first] == u'U') {
            ++first;
            digits = 4;
        }
        char16_t code = 0;
        bool ok = first + digits <= text.size();
        for (int d = 0; ok && d < digits; ++d) {
            const int v = HexDigit(text[first + d].unicode());
            ok = v >= 0;
            code = static_cast<char16_t>(code * 16 + v);
        }
        if (!ok) {
            name += u'%';
            ++i;
            continue;
        }
        name += QChar(code);
        i = first + digits;
    }
    return name;
}

// Whether raw, a name as written in the file, reads as wanted (given also as UTF-8).
bool NameIs(std::string_view raw, const QString& wanted, const std::string& wantedUtf8) {
    // Most names are plain ASCII: they read as they stand.
    if (IsAscii(raw) && raw.find_first_of("%\\") == kNone) return raw == wantedUtf8;
    return DecodedName(raw) == wanted;
}

// The section a header line names; nullopt for the section of lines before any header.
std::optional<QString> HeaderSection(std::string_view line) {
    std::size_t close = line.find(']');
    if (close == kNone) close = line.size();
    const std::string_view raw = Trimmed(line.substr(1, close - 1));
    if (SameLetters(raw, "general")) return std::nullopt;
    if (SameLetters(raw, "%general"))
        return QString::fromLatin1(raw.data() + 1, static_cast<qsizetype>(raw.size() - 1));
    return DecodedName(raw);
}

// The file's own line end: that of its first line, "\n" in a file of one line.
std::string LineEnd(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == kNone || text[at] == '\n') return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

bool OnlyByteOrderMark(std::string_view text) { return text.empty() || text == "\xEF\xBB\xBF"; }

// What must follow the text before a new line can start: the end of a last line left open.
std::string Closing(std::string_view text, const Lines& cut, const std::string& eol) {
    std::string closing;
    if (cut.lastLineOpen) {
        // A backslash at the very end takes the first line end as a continuation, and so does a
        // line end escaped at the very end take a following one of the other kind.
        if (cut.openEscape ||
            (cut.escapedBreak != 0 && eol.size() == 1 && IsBreakPair(cut.escapedBreak, eol[0])))
            closing += eol;
        if (cut.inQuotes) closing += '"';
        closing += eol;
    } else if (!OnlyByteOrderMark(text) && !IsBreak(text.back())) {
        closing += eol;  // a comment runs to the end of the text
    }
    return closing;
}

// Whether text ends with an empty line: a line end, and another one before it.
bool EndsWithBlankLine(std::string_view text) {
    if (text.empty() || !IsBreak(text.back())) return false;
    std::size_t end = text.size() - 1;
    if (text.back() == '\n' && end > 0 && text[end - 1] == '\r') --end;
    return end == 0 || IsBreak(text[end - 1]) || text.substr(0, end) == "\xEF\xBB\xBF";
}

void AppendHex(std::string& out, unsigned value) {
    out += QByteArray::number(value, 16).toStdString();
}

std::string HeaderText(const std::string& section) {
    const std::string name = IniNameText(section);
    // "[General]" is the section of the lines before any header; a section of that name is
    // written with a '%' before it.
    if (SameLetters(name, "general")) return "[%" + name + "]";
    return "[" + name + "]";
}

}  // namespace

std::string IniNameText(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    const QString text = QString::fromStdString(name);
    std::string out;
    out.reserve(name.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (c == '/') {
            out += '\\';
        } else if (plain) {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        }
    }
    return out;
}

std::string IniValueText(const std::string& value) {
    // As UTF-8 whole: QString::fromStdString would drop a byte order mark at the start.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decode(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    // Marks that the reader would take for a stored type.
    if (text.contains(QChar(u'\0'))) {
        text = "@String(" + text + ")";
    } else if (text.startsWith(u'@')) {
        text.prepend(u'@');
    }
    std::string out;
    out.reserve(value.size() + 2);
    bool quoted = false;
    // After "\0" or "\xNN" a hexadecimal digit would be read as part of the escape.
    bool escapeDigit = false;
    QString pending;  // characters beyond ASCII, written as UTF-8 together (surrogate pairs)
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        out += pending.toUtf8().toStdString();
        pending.clear();
    };
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') quoted = true;
        if (escapeDigit && HexDigit(c) >= 0) {
            flush();
            out += "\\x";
            AppendHex(out, c);
            continue;
        }
        escapeDigit = false;
        if (c == 0xFEFF) {
            // The reader decodes a value's UTF-8 as one stream, and drops a byte order mark at
            // its start: one that comes first, or after escapes only, would be lost.
            flush();
            out += "\\xfeff";
            escapeDigit = true;
            continue;
        }
        if (c >= 0x80) {
            pending += qc;
            continue;
        }
        flush();
        switch (c) {
            case '\0':
                out += "\\0";
                escapeDigit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                if (c <= 0x1F) {
                    out += "\\x";
                    AppendHex(out, c);
                    escapeDigit = true;
                } else {
                    out += static_cast<char>(c);
                }
                break;
        }
    }
    flush();
    if (quoted || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

std::string WithIniEntry(std::string_view text, const std::string& section, const std::string& key,
                         const std::string& value) {
    const Lines cut = CutIntoLines(text);
    const QString wantedSection = QString::fromStdString(section);
    const QString wantedKey = QString::fromStdString(key);
    std::optional<std::size_t> entry;     // the line the entry is read from
    std::optional<std::size_t> lastLine;  // the last line of the section's last stretch
    bool inSection = false;
    for (std::size_t i = 0; i < cut.lines.size(); ++i) {
        const Line& line = cut.lines[i];
        const std::string_view t = text.substr(line.start, line.end - line.start);
        if (t.front() == '[') {
            const std::optional<QString> name = HeaderSection(t);
            inSection = name && *name == wantedSection;
            if (inSection) lastLine = i;
            continue;
        }
        if (!inSection) continue;
        // A '#' line is no comment to the reader, but it is one to the user: a new key goes
        // before it, with the section's entries.
        if (t.front() != '#') lastLine = i;
        if (line.equals != kNone &&
            NameIs(Trimmed(text.substr(line.start, line.equals - line.start)), wantedKey, key))
            entry = i;
    }

    const std::string newValue = IniValueText(value);
    std::string out;
    if (entry) {
        // In place of the old value, between the blanks around it.
        const Line& line = cut.lines[*entry];
        std::size_t from = line.equals + 1;
        while (from < line.end && (text[from] == ' ' || text[from] == '\t')) ++from;
        std::size_t to = line.end;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        out.reserve(text.size() + newValue.size());
        out.append(text.substr(0, from)).append(newValue).append(text.substr(to));
        return out;
    }

    const std::string eol = LineEnd(text);
    const std::string newLine = IniNameText(key) + "=" + newValue;
    out.reserve(text.size() + newLine.size() + section.size() + 16);
    if (lastLine) {
        // After the physical end of the section's last line: past a comment on it and its line
        // end.
        std::size_t at = cut.lines[*lastLine].end;
        while (at < text.size() && !IsBreak(text[at])) ++at;
        if (at < text.size()) {
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            out.append(text.substr(0, at)).append(newLine).append(eol).append(text.substr(at));
        } else {
            out.append(text).append(Closing(text, cut, eol)).append(newLine);
        }
        return out;
    }
    out.append(text).append(Closing(text, cut, eol));
    if (!OnlyByteOrderMark(out) && !EndsWithBlankLine(out)) out += eol;
    out.append(HeaderText(section)).append(eol).append(newLine).append(eol);
    return out;
}

}  // namespace vexa::posix
