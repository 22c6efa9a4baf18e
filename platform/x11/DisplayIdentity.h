#pragma once
// Which X server a display name reaches, as one text: the same for every spelling of the same
// server (":0", ":0.1", "unix:0"), so that a lock on it holds whichever one a program was given.
#include <string>

namespace vexa::x11 {

// "x11-<host>:<number>", the host empty for the local server; an empty name is $DISPLAY's, and
// a name that is no display name at all is kept as it is, after "x11-".
std::string DisplayIdentity(const std::string& displayName);

}  // namespace vexa::x11
