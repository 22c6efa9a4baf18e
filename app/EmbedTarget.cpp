/*
 * Decides which window the saver draws into, from the command line and the environment variable's
 * value. FindEmbedTarget scans the words and lets WindowTarget turn each id into a checked target;
 * WindowTarget relies on ReadWindowId for the number and adds the range rule. An id's source
 * travels with it, so that a failure names where it came from.
 */
#include "app/EmbedTarget.h"

#include <cctype>
#include <limits>
#include <sstream>
#include <vector>

#include "core/Failure.h"

namespace vexa {
namespace {

// X resource ids have 29 bits.
constexpr WindowId kLargestId = 0x1FFFFFFF;

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

EmbedTarget WindowTarget(const std::string& text, const std::string& source) {
    const auto id = ReadWindowId(text);
    if (!id || *id == 0 || *id > kLargestId)
        throw Failure(FailureKind::Argument, source + ": \"" + text + "\" is not a window id");
    return {EmbedTarget::Kind::Window, *id, source};
}

}  // namespace

bool IsSaverSwitch(const std::string& line) {
    return line.size() >= 2 && line[0] == '/' &&
           std::toupper(static_cast<unsigned char>(line[1])) == 'S';
}

std::optional<WindowId> ReadWindowId(const std::string& text) {
    std::size_t start = 0;
    int base = 10;
    // The prefix needs a digit after it: "0x" alone is read as decimal and refused at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start = 2;
        base = 16;
    }
    if (start >= text.size()) return std::nullopt;
    WindowId value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        else return std::nullopt;
        // Tested before multiplying, since unsigned overflow would wrap silently. With 64 bits in
        // decimal, 1844674407370955161 may still take a 5 (the largest value) but not a 6, for
        // which the limit drops to 1844674407370955160.
        if (value > (std::numeric_limits<WindowId>::max() - static_cast<WindowId>(digit)) /
                        static_cast<WindowId>(base))
            return std::nullopt;
        value = value * static_cast<WindowId>(base) + static_cast<WindowId>(digit);
    }
    return value;
}

EmbedTarget FindEmbedTarget(const std::string& commandLine, const char* variable) {
    if (!IsSaverSwitch(commandLine)) return {};
    const std::vector<std::string> words = Words(commandLine);
    std::optional<EmbedTarget> fromArguments;
    // Under XScreenSaver the "root" is its own window, the one in the variable (its virtual
    // root); only without one is it the real root window.
    const bool given = variable && *variable;
    // Word 0 is the switch. Ids are checked as they are met, so a bad one throws even if a later
    // option would replace it.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--root" || w == "-root") {
            fromArguments = EmbedTarget{EmbedTarget::Kind::Root, 0, "--root"};
        } else if (w == "--window-id" || w == "-window-id") {
            if (i + 1 >= words.size())
                throw Failure(FailureKind::Argument, "--window-id needs a window id");
            fromArguments = WindowTarget(words[++i], "--window-id");
        } else if (w.rfind("--window-id=", 0) == 0) {
            // 12 is the length of "--window-id=".
            fromArguments = WindowTarget(w.substr(12), "--window-id");
        }
    }
    // A root target falls through when the variable is given: "/S --window-id 5 --root" then draws
    // into the variable's window, not 5. With an explicit id the variable is not even parsed.
    if (fromArguments && !(fromArguments->kind == EmbedTarget::Kind::Root && given))
        return *fromArguments;
    if (given) return WindowTarget(variable, kXScreenSaverWindowVariable);
    return {};
}

}  // namespace vexa
