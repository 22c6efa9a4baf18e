#pragma once
// A wait that the user cuts short: a key, a button or a movement of the pointer ends it.
//
// The saver pauses up to a second after each frame at slow speeds and in the period of reduced
// speed, and handles input only after the pause; without this, the screen would linger that
// long after the user came back. XInput 2 sends raw device events to every client that asks for
// them on the root window, whichever window grabs the devices, so a connection of its own sees
// them while the saver's window holds the keyboard and the pointer. The input itself is left to
// the window's own events: this only ends the wait. A termination request (SIGTERM, SIGINT,
// SIGHUP) ends it as well, so the run ends at once rather than after the pause.
//
// The connection is made on the first wait, to $DISPLAY. Without a display or without XInput
// 2.2 a wait is a plain sleep.
#include <cstdint>

#include "platform/kit/XHandles.h"

namespace vexa::x11 {

class InputWake {
public:
    InputWake() = default;
    ~InputWake();
    InputWake(const InputWake&) = delete;
    InputWake& operator=(const InputWake&) = delete;

    // Blocks for ms milliseconds, or less when input comes; true when input ended it. Input that
    // came since the last wait ended ends this one at once.
    bool wait(std::int32_t ms);
    // Whether waits can be cut short (the display has XInput 2.2); makes the connection.
    bool available();

private:
    bool connect();
    bool takeInput();

    UniqueXDisplay display_;
    bool tried_ = false;
    int opcode_ = 0;
};

}  // namespace vexa::x11
