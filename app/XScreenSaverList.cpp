#include "app/XScreenSaverList.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vexa::xss {
namespace {

// What XScreenSaver strips from the ends of a line and of a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// What it skips between the parts of an entry (C's isspace).
bool IsSpace(char c) { return IsBlank(c) || c == '\v' || c == '\f'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// One line of the file as it lies there: [begin, end) without its newline.
struct Line {
    std::size_t begin = 0, end = 0;
    bool newline = false;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t nl = text.find('\n', begin);
        if (nl == std::string_view::npos) {
            lines.push_back({begin, text.size(), false});
            break;
        }
        lines.push_back({begin, nl, true});
        begin = nl + 1;
    }
    return lines;
}

// Lines joined as XScreenSaver joins them, and what it makes of them.
struct Joined {
    std::size_t first = 0, last = 0;  // the file's lines it spans
    std::string raw;                  // joined, the backslashes that joined them taken out
    std::vector<std::size_t> ends;    // where each of its lines ends in raw
    std::string text;                 // raw with its escapes read
    std::vector<long> at;             // for each place in raw, that place in text; -1 in an escape
    bool resource = false;            // a "name: value" line, not a comment or blank
    std::string key;                  // the name, as it stands before the colon
    std::size_t valueStart = 0;       // in text, just after the colon
};

void ReadEscapes(Joined& j) {
    j.at.assign(j.raw.size() + 1, -1);
    std::size_t i = 0;
    while (i < j.raw.size()) {
        j.at[i] = static_cast<long>(j.text.size());
        if (j.raw[i] != '\\') {
            j.text += j.raw[i++];
            continue;
        }
        // A backslash at the very end ends the text, as XScreenSaver's reading of it does.
        if (i + 1 >= j.raw.size()) {
            j.at[i + 1] = static_cast<long>(j.text.size());
            return;
        }
        const char c = j.raw[i + 1];
        j.text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        i += 2;
    }
    j.at[j.raw.size()] = static_cast<long>(j.text.size());
}

std::vector<Joined> JoinLines(std::string_view file, const std::vector<Line>& lines) {
    std::vector<Joined> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        Joined j;
        j.first = i;
        for (;;) {
            const Line& line = lines[i];
            j.raw.append(file.substr(line.begin, line.end - line.begin));
            // XScreenSaver goes on to the next line while its buffer, newline included, is longer
            // than two characters and ends in a backslash before that newline, which it takes out.
            const bool goesOn = line.newline && j.raw.size() + 1 > 2 && j.raw.back() == '\\';
            if (goesOn) j.raw.pop_back();
            for (std::size_t& e : j.ends) e = std::min(e, j.raw.size());
            j.ends.push_back(j.raw.size());
            if (!goesOn || i + 1 >= lines.size()) break;
            ++i;
        }
        j.last = i++;
        ReadEscapes(j);
        const std::size_t start = j.text.find_first_not_of(" \t\r\n");
        if (start != std::string::npos) {
            const char c = j.text[start];
            const std::size_t colon = j.text.find(':', start);
            if (c != '#' && c != '!' && c != ';' && colon != std::string::npos) {
                j.resource = true;
                j.key = j.text.substr(start, colon - start);
                j.valueStart = colon + 1;
            }
        }
        out.push_back(std::move(j));
    }
    return out;
}

// The last programs resource of the file: the one XScreenSaver reads.
const Joined* FindPrograms(const std::vector<Joined>& joined) {
    const Joined* found = nullptr;
    for (const Joined& j : joined)
        if (j.resource && EqualsIgnoringCase(j.key, "programs")) found = &j;
    return found;
}

// Whether a list that holds `sofar` of its value can take a new entry next: nothing listed yet,
// or its last entry ended by a new line.
bool TakesEntry(std::string_view sofar) {
    const std::size_t last = sofar.find_last_not_of(" \t");
    if (last == std::string_view::npos) return true;
    if (sofar.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
    return sofar[last] == '\n';
}

std::string_view Strip(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One entry as XScreenSaver reads it: "-", "visual:", "\"name\"", then the command.
struct Entry {
    bool enabled = true;
    std::string_view command;
};

Entry ReadEntry(std::string_view s) {
    Entry e;
    const auto skipSpace = [&s] {
        while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    };
    skipSpace();
    if (!s.empty() && s.front() == '-') {
        e.enabled = false;
        s.remove_prefix(1);
        skipSpace();
    }
    std::size_t n = 0;
    while (n < s.size() && s[n] != ':' && s[n] != '"' && !IsSpace(s[n])) ++n;
    if (n < s.size() && s[n] == ':') {
        s.remove_prefix(n + 1);
        skipSpace();
    }
    if (!s.empty() && s.front() == '"') {
        const std::size_t close = s.find('"', 1);
        s.remove_prefix(close == std::string_view::npos ? s.size() : close + 1);
        skipSpace();
    }
    e.command = s;
    return e;
}

// The command's program, without its folder.
std::string_view ProgramOf(std::string_view command) {
    std::size_t n = 0;
    while (n < command.size() && !IsSpace(command[n])) ++n;
    std::string_view word = command.substr(0, n);
    const std::size_t slash = word.rfind('/');
    if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
    return word;
}

// The value's entries, one a line, blanks at their ends taken off.
std::vector<std::string> EntriesOf(std::string_view value) {
    std::vector<std::string> entries;
    std::size_t begin = 0;
    while (begin <= value.size()) {
        std::size_t end = value.find('\n', begin);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view line = Strip(value.substr(begin, end - begin));
        if (!line.empty()) entries.emplace_back(line);
        begin = end + 1;
    }
    return entries;
}

Listing ListingOf(std::string_view value) {
    bool listed = false, on = false;
    for (const std::string& line : EntriesOf(value)) {
        const Entry e = ReadEntry(line);
        if (ProgramOf(e.command) != "vexascr") continue;
        listed = true;
        on = on || e.enabled;
    }
    if (!listed) return Listing::Absent;
    return on ? Listing::Listed : Listing::ListedOff;
}

std::string EntryLine(bool goesOn) { return std::string(kSaverEntry) + (goesOn ? "\\n\\" : "\\n"); }

}  // namespace

std::vector<std::string> ListedEntries(std::string_view initFile) {
    const std::vector<Joined> joined = JoinLines(initFile, SplitLines(initFile));
    const Joined* programs = FindPrograms(joined);
    if (!programs) return {};
    return EntriesOf(std::string_view(programs->text).substr(programs->valueStart));
}

std::vector<std::string> OtherResources(std::string_view initFile) {
    const std::vector<Joined> joined = JoinLines(initFile, SplitLines(initFile));
    const Joined* programs = FindPrograms(joined);
    std::vector<std::string> out;
    for (const Joined& j : joined)
        if (j.resource && &j != programs)
            out.push_back(j.key + ": " +
                          std::string(Strip(std::string_view(j.text).substr(j.valueStart))));
    return out;
}

Listing FindSaver(std::string_view initFile) {
    const std::vector<Joined> joined = JoinLines(initFile, SplitLines(initFile));
    const Joined* programs = FindPrograms(joined);
    if (!programs) return Listing::NoList;
    return ListingOf(std::string_view(programs->text).substr(programs->valueStart));
}

std::optional<std::string> WithSaver(std::string_view initFile) {
    const std::vector<Line> lines = SplitLines(initFile);
    const std::vector<Joined> joined = JoinLines(initFile, lines);
    const Joined* programs = FindPrograms(joined);
    if (!programs) return std::nullopt;
    const Joined& p = *programs;
    const std::string_view text = p.text;
    // The value up to the end of the resource's line k, when that end is no place within an
    // escape and lies after the colon.
    const auto sofar = [&](std::size_t k) -> std::optional<std::string_view> {
        const long at = p.at[p.ends[k - p.first]];
        if (at < 0 || static_cast<std::size_t>(at) < p.valueStart) return std::nullopt;
        return text.substr(p.valueStart, static_cast<std::size_t>(at) - p.valueStart);
    };

    std::string out(initFile);
    // After the last line of the list that goes on and ends an entry, or holds nothing yet.
    for (std::size_t k = p.last; k-- > p.first;) {
        const auto value = sofar(k);
        if (!value || !TakesEntry(*value)) continue;
        const std::size_t after = lines[k].end + 1;
        out.insert(after, EntryLine(true) + "\n");
        return out;
    }
    // A list on lines that end it: its last line is given what ends an entry and goes on.
    const Line& last = lines[p.last];
    const auto whole = sofar(p.last);
    const bool ended = whole && TakesEntry(*whole);
    // The line's own newline, or one of its own at the end of the file, ends the new entry.
    out.insert(last.end, std::string(ended ? "\\" : " \\n\\") + "\n" + EntryLine(false) +
                             (last.newline ? "" : "\n"));
    return out;
}

std::optional<std::string> ProgramsFromDefaults(std::string_view appDefaults) {
    const std::vector<Line> lines = SplitLines(appDefaults);
    const std::vector<Joined> joined = JoinLines(appDefaults, lines);
    const Joined* found = nullptr;
    for (const Joined& j : joined) {
        if (!j.resource) continue;
        for (std::string_view name : {"*programs", "XScreenSaver.programs", "XScreenSaver*programs",
                                      "xscreensaver.programs", "xscreensaver*programs"})
            if (j.key == name) found = &j;
    }
    if (!found) return std::nullopt;
    const Line& head = lines[found->first];
    const std::string_view first = appDefaults.substr(head.begin, head.end - head.begin);
    const std::size_t colon = first.find(':');
    if (colon == std::string_view::npos) return std::nullopt;

    // The file's own name for the resource, then its lines as they are.
    std::string resource = "programs:" + std::string(first.substr(colon + 1)) + "\n";
    for (std::size_t k = found->first + 1; k <= found->last; ++k)
        resource +=
            std::string(appDefaults.substr(lines[k].begin, lines[k].end - lines[k].begin)) + "\n";
    // Every entry ends in "\n\", and an empty line closes the list, as xscreensaver-settings
    // writes it: the saver's entry then comes last.
    const Line& last = lines[found->last];
    const std::string_view lastText = appDefaults.substr(last.begin, last.end - last.begin);
    if (Strip(lastText).empty() && found->last > found->first) return WithSaver(resource);
    const std::string_view value = std::string_view(found->text).substr(found->valueStart);
    resource.pop_back();
    resource += std::string(TakesEntry(value) ? "\\" : " \\n\\") + "\n\n";
    return WithSaver(resource);
}

}  // namespace vexa::xss
