/*
 * Splits the arguments into the one command line the modes read and the message options.
 * ReadArguments joins them all unchanged unless the first is a saver switch; for the saver it
 * shows each later word to Named, which recognises an option or leaves the word to be kept. Both
 * paths build the line with JoinArguments.
 */
#include "app/Arguments.h"

#include <optional>
#include <string_view>
#include <vector>

#include "core/Failure.h"

namespace vexa {
namespace {

bool IsSaverSwitch(std::string_view word) {
    return word.size() >= 2 && word[0] == '/' && (word[1] == 'S' || word[1] == 's');
}

struct Option {
    const char* name;  // as --help names it
    MessageOptions::Source source;
    const char* needs;  // what a missing value is called
};

constexpr Option kOptions[] = {
    {"--text", MessageOptions::Source::Text, "a text"},
    {"--messages", MessageOptions::Source::File, "a file"},
};

// The option word names, and whether its value follows in the same word ("--text=...").
const Option* Named(std::string_view word, std::optional<std::string_view>& inlineValue) {
    for (const Option& o : kOptions) {
        const std::string_view full = o.name;
        const std::string_view single = full.substr(1);  // -text, as XScreenSaver's hacks spell
        if (word == full || word == single) return &o;
        // The '=' must directly follow the full name: "--text=a b" gives "a b", "--text=" gives an
        // empty value that still counts as present, and "--textual" does not match.
        if (word.size() > full.size() && word.substr(0, full.size()) == full &&
            word[full.size()] == '=') {
            inlineValue = word.substr(full.size() + 1);
            return &o;
        }
    }
    return nullptr;
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

ProgramArguments ReadArguments(int argc, const char* const* argv) {
    ProgramArguments read;
    if (argc < 2 || !IsSaverSwitch(argv[1])) {
        read.commandLine = JoinArguments(argc, argv);
        return read;
    }
    // The program's path is kept in slot 0 because JoinArguments starts at index 1.
    std::vector<const char*> kept{argv[0], argv[1]};
    for (int i = 2; i < argc; ++i) {
        std::optional<std::string_view> value;
        const Option* option = Named(argv[i], value);
        if (!option) {
            kept.push_back(argv[i]);
            continue;
        }
        if (!value) {
            if (i + 1 >= argc)
                throw Failure(FailureKind::Argument,
                              std::string(option->name) + " needs " + option->needs);
            // Advancing i consumes the value unexamined, so "--text --messages" sets the text to
            // "--messages".
            value = argv[++i];
        }
        read.messages.source = option->source;
        read.messages.value = std::string(*value);
    }
    read.commandLine = JoinArguments(static_cast<int>(kept.size()), kept.data());
    return read;
}

}  // namespace vexa
