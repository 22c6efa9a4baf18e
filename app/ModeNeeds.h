#pragma once
// What each mode needs of the process before it starts, so that a start that cannot have it ends
// with one line that says so, before anything is on the display, rather than in the middle of
// Qt's or GLib's start (an abort and a core file, or a plugin said to be missing).
#include <string>

namespace vexa {

struct ModeNeeds {
    const char* who;  // the mode in words, for the line: "the saver"
    int descriptors;  // open at once, the standard three among them
};

// The needs of the mode the command line names (its first two characters, as the modes are
// chosen).
ModeNeeds NeedsOf(const std::string& commandLine);

}  // namespace vexa
