/*
 * Answers a question about the program from the command line alone and turns the outcome into an
 * exit status. The first argument picks the text: the fixed help below, or a version line built
 * from settings::kVersion. Both go through one write and one flush, so a failed output is handled
 * in a single place. An argument that matches neither leaves with -1 before anything is written.
 */
#include "app/Usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/store/Store.h"

namespace vexa {
namespace {

// Adjacent literals join into one string, so each line needs its own \n at the end; the \\n under
// --text prints as a backslash and an n. The text goes out through fputs, which leaves %H:%M as it
// stands; used as a printf format, those fields would be read as conversions.
constexpr const char* kUsage =
    "Usage: vexascr [MODE] [OPTION...]\n"
    "A 3D-text screen saver for X11 and Wayland.\n"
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
    "  --xscreensaver-add\n"
    "                  add the saver to XScreenSaver's list in ~/.xscreensaver (made from\n"
    "                  XScreenSaver's defaults when there is none) and exit\n"
    "Your own messages, after /S, in place of the messages file for this run:\n"
    "  --text TEXT     the messages of TEXT: up to three lines each, parted by \\n or a\n"
    "                  line break; a blank line begins the next message\n"
    "  --messages FILE\n"
    "                  the messages of FILE, written as the messages file is\n"
    "  A message may show the time: %H:%M, %I:%M %p, %A, %d %B and the other fields\n"
    "  that vexascr(6) lists.\n"
    "\n"
    "  -h, --help      show this and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Files:\n"
    "  $XDG_CONFIG_HOME/vexascr/Morvane Vexa SS.ini  the settings\n"
    "  $XDG_CONFIG_HOME/vexascr/user.reg             the registry values, read only\n"
    "  $XDG_CONFIG_HOME/vexascr/messages.txt         your own messages, one a paragraph, in\n"
    "                                                place of the theme's; read only\n"
    "  vexascr.hlp                                   the settings' help: in the current\n"
    "                                                folder, else in share/vexascr\n"
    "  ~/.xscreensaver                               XScreenSaver's settings and list\n"
    "\n"
    "Environment:\n"
    "  DISPLAY              the X display\n"
    "  WAYLAND_DISPLAY      the Wayland compositor: /S runs on it natively where it offers\n"
    "                       the layer shell, /C runs on it; else both use DISPLAY\n"
    "  VEXA_BACKEND         x11 or wayland: the backend for /S and /C, whatever the\n"
    "                       session offers (/P and /A are always X11)\n"
    "  VEXA_OUTPUT          on Wayland: the output the text goes on (HEADLESS-1, DP-2);\n"
    "                       the first output the compositor announces when unset\n"
    "  XSCREENSAVER_WINDOW  with /S: the window to draw into, as XScreenSaver sets it\n"
    "  XDG_CONFIG_HOME      where the settings folder is (~/.config when unset)\n"
    "  XDG_RUNTIME_DIR      where /S keeps its lock, one saver per display (else a folder\n"
    "                       vexascr-UID of its own in $TMPDIR or /tmp)\n"
    "  VEXASCR_RESTORE      the program that puts a lowered resolution back, as an\n"
    "                       absolute path (libexec/vexascr/vexascr-restore when unset)\n"
    "  VEXA_DEBUG           1: show the libraries' own messages (Mesa, Qt, ...) as they\n"
    "                       come; else those of the start are held back, and dropped\n"
    "                       when the program's own line says why it failed\n"
    "\n"
    "Exit status:\n"
    "  0  the mode ended the ordinary way (a key in the saver, the dialog closed, ...)\n"
    "  1  a failure, said in one line on standard error\n"
    "  SIGTERM, SIGINT and SIGHUP end every mode in order, then the process ends by\n"
    "  that same signal (a shell shows 143, 130 or 129)\n"
    "\n"
    "More in vexascr(6).\n";

}  // namespace

// Only argv[1] is compared, whole and with case counted: "--help /S" prints the help, while "/S
// --help" and "--HELP" give -1.
int AnswerAboutItself(int argc, const char* const* argv) {
    // With argc 1, argv[1] is the null that ends the array, and a std::string must not be built
    // from null.
    if (argc < 2) return -1;
    // As a std::string, == compares characters; on the bare pointer it would compare addresses.
    const std::string question = argv[1];
    std::string answer;
    // The std::string around "vexascr " makes each + join text.
    if (question == "--help" || question == "-h") answer = kUsage;
    else if (question == "--version") answer = std::string("vexascr ") + settings::kVersion + "\n";
    else return -1;
    // A closed or full standard output is said, not passed over with status 0.
    if (std::fputs(answer.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
        // errno still belongs to the call that failed, since || skips the flush once fputs has
        // failed. The flush is needed because a short text may only reach the buffer: on a full
        // device fputs can succeed and fflush then reports the error.
        std::fprintf(stderr, "vexascr: cannot write to standard output: %s\n",
                     std::strerror(errno));
        // A failure must not be -1, which would send the caller on to the modes.
        return 1;
    }
    // Reached only once the flush has succeeded.
    return 0;
}

}  // namespace vexa
