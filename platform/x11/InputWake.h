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
// A raw motion counts only when the pointer moved: one that moves nothing (a mouse pushed on
// against the edge of the screen) would otherwise end every pause while it lasts.
//
// The connection is made by watch() or on the first wait, to $DISPLAY: input counts from then
// on. Without a display or without XInput 2.2 a wait is a plain sleep.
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
    // Input from now on ends the next wait at once: the saver's window calls this as it goes on
    // the screen, so that a key pressed the moment it appears ends the first pause. What came
    // before is dropped.
    void watch();

private:
    bool connect();
    bool takeInput();
    // Whether the pointer is elsewhere than when last asked.
    bool pointerMoved();

    UniqueXDisplay display_;
    bool tried_ = false;
    int opcode_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
};

}  // namespace vexa::x11
