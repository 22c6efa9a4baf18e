#pragma once
// Where the program keeps its per-user files: the "vexascr" folder inside the user's
// configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config).
#include <string>

namespace vexa::posix {

// The user's configuration folder; throws Failure(Store) when neither XDG_CONFIG_HOME nor a home
// folder is known.
std::string UserConfigFolder();

// UserConfigFolder() + "/vexascr".
std::string ProgramConfigFolder();

}  // namespace vexa::posix
