#pragma once
// The program's arguments as the modes take them. The modes read one command line, the
// arguments joined by blanks (as Windows hands a screen saver its command line); the saver's own
// options that carry a text of their own (--text, --messages) are taken out first, since a text
// may hold blanks, line breaks and words that look like other options.
#include <string>

#include "context/OwnMessages.h"

namespace vexa {

struct ProgramArguments {
    std::string commandLine;
    MessageOptions messages;
};

// The arguments after the program's path, joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv);

// For the saver (a first argument that begins with /S, in either case), "--text TEXT" and
// "--messages FILE" (also -text, -messages, --text=TEXT, --messages=FILE) are taken out of the
// words after it; of several, the last one counts. Every other word, and every word of the
// other modes, stays in the command line as it was. Throws Failure(Argument) for an option
// without its value.
ProgramArguments ReadArguments(int argc, const char* const* argv);

}  // namespace vexa
