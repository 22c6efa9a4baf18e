#include "platform/x11/InputWake.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>

#include "platform/posix/SignalTermination.h"

namespace vexa::x11 {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits on fds until one is readable or the deadline passes; true when one was.
bool PollUntil(pollfd* fds, nfds_t count, SteadyClock::time_point end) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - SteadyClock::now());
        if (left.count() <= 0) return false;
        // Interrupted by a signal: the rest is waited after it.
        if (poll(fds, count, static_cast<int>(left.count())) > 0) return true;
    }
}

void PlainSleep(std::int32_t ms) {
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short; the rest is slept after it.
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {}
}

// A termination request (SIGTERM and the like) ends a wait too: the run then ends at once
// instead of after the rest of a pause of up to a second.
bool RequestPending(const pollfd& request) {
    return request.fd >= 0 && (request.revents & POLLIN) != 0;
}

}  // namespace

InputWake::~InputWake() = default;

bool InputWake::available() { return connect(); }

bool InputWake::connect() {
    if (tried_) return display_ != nullptr;
    tried_ = true;
    display_.reset(XOpenDisplay(nullptr));
    Display* display = display_.get();
    if (!display) return false;
    int event = 0, error = 0;
    // Raw events reach a client despite another client's grab from XInput 2.1 on.
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 1)) {
        display_.reset();
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    pointerMoved();  // where the pointer rests now
    XSync(display, False);
    return true;
}

void InputWake::watch() {
    if (connect()) takeInput();
}

bool InputWake::pointerMoved() {
    Display* display = display_.get();
    Window root = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // On another screen of the display the pointer reports no place here: a move all the same.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &winX, &winY,
                       &mask))
        x = y = -1;
    const bool moved = x != pointerX_ || y != pointerY_;
    pointerX_ = x;
    pointerY_ = y;
    return moved;
}

bool InputWake::takeInput() {
    bool input = false;
    bool motion = true;
    // Everything queued is taken, also what came in while the pointer was asked for: the wait
    // after this watches only the socket.
    while (motion) {
        motion = false;
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            if (event.xcookie.type != GenericEvent || event.xcookie.extension != opcode_) continue;
            if (event.xcookie.evtype == XI_RawMotion) motion = true;
            else input = true;
        }
        // Asked whenever motion came, so that the next question starts from here.
        if (motion && pointerMoved()) input = true;
    }
    return input;
}

bool InputWake::wait(std::int32_t ms) {
    if (ms <= 0) return false;
    const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    pollfd request{posix::TerminationRequestFd(), POLLIN, 0};
    if (!connect()) {
        if (request.fd < 0) PlainSleep(ms);
        else PollUntil(&request, 1, end);
        return false;
    }
    while (true) {
        if (takeInput()) return true;
        pollfd fds[2] = {{ConnectionNumber(display_.get()), POLLIN, 0}, request};
        if (!PollUntil(fds, request.fd >= 0 ? 2 : 1, end)) return false;
        if (RequestPending(fds[1])) return false;
    }
}

}  // namespace vexa::x11
