/*
 * Works out the per-user folder from the environment, then from the password database, without
 * creating it or checking that it exists.
 */
#include "platform/posix/ConfigFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "core/Failure.h"

namespace vexa::posix {

std::string UserConfigFolder() {
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    } else {
        throw Failure(FailureKind::Store, "no configuration folder: neither XDG_CONFIG_HOME nor "
                                          "a home folder is set");
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The loop above leaves a lone "/", which is emptied here: "/home/u//" gives
    // "/home/u/.config", and "/" gives "/.config" rather than "//.config".
    return (home == "/" ? "" : home) + "/.config";
}

std::string ProgramConfigFolder() { return UserConfigFolder() + "/vexascr"; }

}  // namespace vexa::posix
