#include "app/Usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/store/Store.h"

namespace vexa {
namespace {

constexpr const char* kUsage =
    "Usage: vexascr [MODE]\n"
    "A 3D-text screen saver for X11.\n"
    "\n"
    "Modes (only the first two characters count, in either case):\n"
    "  /S              the full-screen saver; a key, a click or a mouse movement ends it\n"
    "  /P WINDOW       a live preview inside the window WINDOW (its id in decimal)\n"
    "  /C, or nothing  the settings dialog\n"
    "  /A [WINDOW]     the password change: on Linux it returns at once\n"
    "\n"
    "XScreenSaver's options, after /S (its hack, libexec/xscreensaver/vexascr, adds the /S):\n"
    "  --window-id ID  draw into the window ID (hex 0x... or decimal); also -window-id ID\n"
    "  --root, -root   draw into XScreenSaver's window when XSCREENSAVER_WINDOW is set,\n"
    "                  else on the root window\n"
    "\n"
    "  -h, --help      show this and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Files:\n"
    "  $XDG_CONFIG_HOME/vexascr/Morvane Vexa SS.ini  the settings\n"
    "  $XDG_CONFIG_HOME/vexascr/user.reg             the registry values, read only\n"
    "  vexascr.hlp                                   the settings' help: in the current\n"
    "                                                folder, else in share/vexascr\n"
    "\n"
    "Environment:\n"
    "  DISPLAY              the X display\n"
    "  XSCREENSAVER_WINDOW  with /S: the window to draw into, as XScreenSaver sets it\n"
    "  XDG_CONFIG_HOME      where the settings folder is (~/.config when unset)\n"
    "  VEXA_DEBUG           1: show the libraries' own messages (Mesa, Qt, ...) as they\n"
    "                       come; else those of the start are held back, and dropped\n"
    "                       when the program's own line says why it failed\n"
    "\n"
    "Exit status: 0, or 1 after a failure said in one line on standard error.\n"
    "More in vexascr(6).\n";

}  // namespace

int AnswerAboutItself(int argc, const char* const* argv) {
    if (argc < 2) return -1;
    const std::string question = argv[1];
    std::string answer;
    if (question == "--help" || question == "-h") answer = kUsage;
    else if (question == "--version") answer = std::string("vexascr ") + Settings::kVersion + "\n";
    else return -1;
    // A closed or full standard output is said, not passed over with status 0.
    if (std::fputs(answer.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
        std::fprintf(stderr, "vexascr: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace vexa
