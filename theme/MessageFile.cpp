/*
 * Turns the bytes of a messages text into messages ready for the text control, or into the reasons
 * why not. ReadMessageText checks the text as a whole first, cuts it into lines and paragraphs,
 * and then judges each paragraph with Unshowable, so that one bad paragraph does not cost the
 * others. The lines are views into the caller's text; the messages and reasons handed back are
 * strings of their own. UnescapeTextOption is a separate step for option text, run before the
 * reading.
 */
#include "theme/MessageFile.h"

#include "core/Utf8.h"
#include "platform/ControlRules.h"
#include "theme/TimeFields.h"

namespace vexa::theme {
namespace {

// Where the first byte lies that is no part of well-formed UTF-8, or npos.
std::size_t FirstBadUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t bytes = Utf8SequenceLength(text, i);
        if (bytes == 0) return i;
        i += bytes;
    }
    return std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// number counts from 1 and includes blank lines, so that a reason names the line an editor would
// show. text is valid only as long as the text it was cut from.
struct Line {
    int number = 0;
    std::string_view text;
};

// The lines of text, each without its line end and the blanks around it.
std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    std::size_t start = 0;
    // Goes one step past the end to close a last line that has no line end. A text that ends in
    // "\n" therefore yields one more, empty line, which counts as blank.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back({number++, TrimBlanks(text.substr(start, i - start))});
        // "\r\n" is one line end: without this step the "\n" would close an extra empty line and
        // so part every paragraph after its first line.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

int LineOf(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
    }
    return line;
}

// Why a message of these lines cannot be shown, naming the line; empty when it can.
std::string Unshowable(const std::vector<Line>& lines) {
    // front() needs at least one line; the caller keeps to that, as it opens a paragraph only when
    // it has a line to put in.
    const std::string message = "the message at line " + std::to_string(lines.front().number);
    if (lines.size() > kMaxMessageLines) {
        return message + " has " + std::to_string(lines.size()) + " lines; a message has at most " +
               std::to_string(kMaxMessageLines);
    }
    std::string joined;
    for (const Line& line : lines) {
        const std::string name = "line " + std::to_string(line.number);
        const std::size_t length = TextLength(line.text);
        if (length > kMaxTextLength) {
            return name + " has " + std::to_string(length) +
                   " characters; the text control takes " + std::to_string(kMaxTextLength);
        }
        if (std::string why = TimeFieldError(line.text); !why.empty()) return name + ": " + why;
        if (!joined.empty()) joined.push_back('\r');
        joined += line.text;
    }
    // The joined text is measured again with each field at its widest: lines that fit one by one
    // can be too long together, and a name put in for "%A" can be longer than the field as
    // written.
    const std::size_t widest = TextLength(WidestTimeFields(joined));
    if (widest > kMaxTextLength) {
        return message + " comes to " + std::to_string(widest) + " characters" +
               (HasTimeFields(joined) ? " with the time filled in" : "") +
               "; the text control takes " + std::to_string(kMaxTextLength);
    }
    return "";
}

}  // namespace

MessageFileText ReadMessageText(std::string_view text) {
    MessageFileText read;
    // A mark left in place would become part of the first message, since TrimBlanks takes off only
    // blanks and tabs.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const std::size_t bad = FirstBadUtf8(text); bad != std::string_view::npos) {
        read.refusal = "line " + std::to_string(LineOf(text, bad)) + " is not UTF-8 text";
        return read;
    }
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        read.refusal = "line " + std::to_string(LineOf(text, nul)) + " holds a NUL byte, which " +
                       "no text does";
        return read;
    }

    std::vector<std::vector<Line>> paragraphs;
    bool inParagraph = false;
    for (const Line& line : Lines(text)) {
        if (line.text.empty()) {
            inParagraph = false;
            continue;
        }
        if (!inParagraph) {
            paragraphs.emplace_back();
            inParagraph = true;
        }
        paragraphs.back().push_back(line);
    }
    // Set before the limit is checked, so a refusal for too many messages still carries the count;
    // the refusals above leave it at 0.
    read.paragraphs = paragraphs.size();
    if (paragraphs.size() > kMaxOwnMessages) {
        read.refusal = "it holds " + std::to_string(paragraphs.size()) +
                       " messages, more than the " + std::to_string(kMaxOwnMessages) +
                       " the saver takes";
        return read;
    }

    for (const std::vector<Line>& lines : paragraphs) {
        if (std::string why = Unshowable(lines); !why.empty()) {
            read.skipped.push_back({lines.front().number, std::move(why)});
            continue;
        }
        OwnMessage message;
        message.line = lines.front().number;
        for (const Line& line : lines) {
            if (!message.text.empty()) message.text.push_back('\r');
            message.text += line.text;
        }
        // Worked out once here, so that RefreshShownTime can tell from the flags whether and how
        // often a message changes.
        message.timed = HasTimeFields(message.text);
        message.bySecond = ShowsSeconds(message.text);
        read.messages.push_back(std::move(message));
    }
    return read;
}

std::string UnescapeTextOption(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Pairs are taken from left to right, so two backslashes and an n become one backslash and
        // a plain n, not a line break. A single backslash at the very end has no partner and is
        // kept.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out.push_back(text[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace vexa::theme
