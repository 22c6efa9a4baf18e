#pragma once
// A window inside another program's window goes when that program destroys its own (or ours in
// it): the server destroys every window under it, and Qt learns of it only from an event that
// may still be on its way while we draw. Mesa's software renderer asks the server for the
// window's size (GetGeometry) when it makes a context current and at the first drawing after a
// swap; for a window that is gone the request fails, and it goes on with a width and height it
// never set, sizes its buffers from them and writes past them (glibc's heap checks, SIGSEGV).
//
// Asking first whether the window exists does not close that: it may go between the answer and
// Mesa's own request. Hearing of the destruction from the server (structure events on the
// host's windows) costs no round trip but closes nothing either: an expose handled before the
// destroy event behind it draws into a window that is already gone. What does close it is a
// server grab on the connection Mesa shares with Qt: while it is held, the server carries out
// no other client's request, so the window that was there when it was taken is still there
// while Mesa asks about it.
//
// The hold covers the check, making the context current and the painting, never the pacing
// sleep or the swap: a grab held across a sleep would stall every other client for it. A swap
// into a window destroyed after the hold is only an X error, which Qt's handler takes; the next
// picture finds the window gone under its own hold and draws nothing.
#include <cstdint>

struct xcb_connection_t;

namespace vexa::gltext {

class ServerHold {
public:
    // Takes the server on c and asks whether window exists. The answer comes once the server
    // holds every other client back, so it stays true until the hold ends. Without a connection
    // nothing is held and no window is found.
    ServerHold(xcb_connection_t* c, std::uint32_t window);
    // Lets the server go, and sends that at once.
    ~ServerHold();
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

    bool windowExists() const { return exists_; }

private:
    xcb_connection_t* connection_;
    bool exists_ = false;
};

}  // namespace vexa::gltext
