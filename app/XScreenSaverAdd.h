#pragma once
// vexascr --xscreensaver-add: lists the saver in the user's XScreenSaver, whose list of screen
// savers is the programs resource of ~/.xscreensaver (app/XScreenSaverList.h). XScreenSaver
// lists its own hacks from the system's defaults, and nothing can drop a file in for another one:
// its line has to go into that file.
//
// An existing file gets the saver's line in its list, every other byte kept; a file whose list
// names the saver already (turned off or not) stays as it is. A missing file is made from the
// defaults' list with the line added, and so is a list for a file that has none, so that every
// stock hack stays listed. The file is replaced as a whole (written beside it, then renamed over
// it), with its permissions, owner and group; XScreenSaver reads it again at its next start of a
// screen saver, so a running daemon takes up the new list. A file that is read-only, no regular
// file, not the user's, or a link that is not the user's or leads nowhere or to something that is
// not the user's file is left alone with a message; so is a file that changes meanwhile.
#include <ostream>
#include <string>
#include <vector>

namespace vexa {

// Where XScreenSaver's defaults (its app-defaults file) may be, in the order they are tried.
std::vector<std::string> XScreenSaverDefaultsFiles();

// Adds the saver to `home`/.xscreensaver, the defaults' list taken from the first file of
// defaultsFiles that has one. Says what it did on out, or what failed on err in one line
// ("vexascr: ..."); returns 0, or 1 after a failure, which leaves the file as it was.
int AddToXScreenSaver(const std::string& home, const std::vector<std::string>& defaultsFiles,
                      std::ostream& out, std::ostream& err);

// The exit status when argv asks for it ("--xscreensaver-add" as the first argument), for the
// user's HOME and the system's defaults; -1 otherwise: the program goes on to its modes.
int AnswerXScreenSaverAdd(int argc, const char* const* argv);

}  // namespace vexa
