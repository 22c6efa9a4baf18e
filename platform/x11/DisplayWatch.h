#pragma once
// Notices at once when the X server goes away. A thread of its own holds a connection of its
// own to the display and waits on its socket; when the server closes it (the server died or
// was killed), onLost runs on that thread, once. The program uses this to end within moments
// instead of hanging or crashing in whatever it was doing with the display; it starts the watch
// before Qt, so that a server lost while Qt starts up is noticed too.
//
// Also: DisplayReachable() tries the display before anything else does, and
// InstallDisplayLossExit() makes every way of losing the display (this watch, and Xlib's I/O
// error handler for the connections that Xlib holds) print one line and end the process.
#include <functional>
#include <string>
#include <thread>

#include "platform/kit/UniqueFd.h"
#include "platform/kit/XHandles.h"

namespace vexa::x11 {

class DisplayWatch {
public:
    // displayName as for XOpenDisplay; "" is $DISPLAY. Without a display, or one that does not
    // answer within kAnswerMs, it watches nothing.
    DisplayWatch(std::string displayName, std::function<void()> onLost);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    bool watching() const { return thread_.joinable(); }

private:
    void watch();
    std::function<void()> onLost_;
    XcbConnection connection_;
    UniqueFd stopPipe_[2];
    std::thread thread_;
};

// How long a display is given to answer a new connection (the watch's, DisplayReachable's).
inline constexpr int kAnswerMs = 3000;

// True when the display can be opened, answers within kAnswerMs, has the screen its name asks for
// and true colour of 15 bits or more there; otherwise false, with the reason in words ("... does
// not answer" for a server that accepts and stays silent, "cannot open ..." for a screen the
// server lacks, "... has a depth of 8 bits ..." for a screen the program cannot draw on).
bool DisplayReachable(const std::string& displayName, std::string& reason);

// Prints "<program>: <what>" on standard error and ends the process at once with status 1,
// without running destructors that might wait on the lost display. Safe from any thread and in a
// signal handler; when several threads lose the display at once, one line is written. A
// connection that libxcb broke for want of memory or descriptors, while the server is still
// there, is said as that shortage instead.
[[noreturn]] void ExitForLostDisplay(const char* program);

// Xlib's I/O error handler: the line of ExitForLostDisplay and the exit.
void InstallXlibIoErrorExit(const char* program);

// True when the server of the running watch has gone: its end of the watch's connection has
// closed. Waits up to graceMs for that to show (the server's connections close one after the
// other as it dies). False while no watch runs. Safe in a signal handler.
bool DisplayLost(int graceMs);

// Qt and Xlib dereference the empty replies of a connection whose server has just died, mostly
// while Qt starts up. A crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP) that
// comes with a lost display therefore ends like every other loss of it: ExitForLostDisplay; one
// that comes with too little memory or too few descriptors left (GLib's SIGTRAP when it cannot
// make a pipe) ends with the line of that shortage. Any other crash keeps its own default
// action, core dump and all, after the libraries' held words.
void InstallCrashExitForLostDisplay(const char* program);

// The program's own connection (Qt's), once it has one. Its server can stay while the connection
// itself is cut (xkill ends the client that owns a window): a crash that comes with that cut
// connection is a lost display too, though the watch's own connection still stands.
void WatchConnectionForCrashes(xcb_connection_t* connection);

}  // namespace vexa::x11
