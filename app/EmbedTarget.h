#pragma once
// Where the saver draws: in a full-screen window of its own, or in a window that another program
// gives it. XScreenSaver runs its savers with the window in the environment variable
// XSCREENSAVER_WINDOW, and its settings' preview with "--window-id N"; "--root" asks for the
// root window, which under XScreenSaver is XScreenSaver's own window. The ids come in hex
// (0x3a00007) or decimal.
#include <optional>
#include <string>

#include "platform/Types.h"

namespace vexa {

struct EmbedTarget {
    enum class Kind {
        OwnWindow,  // the saver's own window, or a mode that is not the saver
        Window,     // the window `window`
        Root,       // the root window of the display
    };
    Kind kind = Kind::OwnWindow;
    WindowId window = 0;
    // Where the target came from, for messages: "--window-id", "--root" or the variable's name.
    std::string source;
};

inline constexpr const char* kXScreenSaverWindowVariable = "XSCREENSAVER_WINDOW";

// The target for commandLine (the arguments, joined by blanks) and the variable's value (null
// when it is not set). Only the saver ("/S", in either case) draws anywhere but in its own
// windows. Among the words after the switch, the last --window-id N (also -window-id N and
// --window-id=N) or --root (-root) counts; without one, a non-empty variable names the window.
// --root means the variable's window when it is set and not empty (XScreenSaver's virtual root),
// the real root window only without it. Other words are ignored. Throws Failure(Argument) for an
// id that is missing, not a number, 0, or beyond X's 29 bits.
EmbedTarget FindEmbedTarget(const std::string& commandLine, const char* variable);

// Whether commandLine starts the saver: "/S" in either case, whatever follows.
bool IsSaverSwitch(const std::string& commandLine);

// "0x3a00007" / "0X3A00007" (hex) or "60817415" (decimal), nothing else around it; nullopt for
// anything else, or a number beyond 64 bits.
std::optional<WindowId> ReadWindowId(const std::string& text);

}  // namespace vexa
