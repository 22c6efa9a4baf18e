#include "platform/x11/DisplayWatch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace vexa::x11 {
namespace {

const char* gProgram = "vexascr";

void WriteAll(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(2, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

int XlibIoError(Display*) { ExitForLostDisplay(gProgram); }

}  // namespace

void ExitForLostDisplay(const char* program) {
    WriteAll(program);
    WriteAll(": the connection to the X display was lost\n");
    ::_exit(1);
}

void InstallXlibIoErrorExit(const char* program) {
    gProgram = program;
    XSetIOErrorHandler(&XlibIoError);
}

bool DisplayReachable(const std::string& displayName, std::string& reason) {
    const char* name = displayName.empty() ? std::getenv("DISPLAY") : displayName.c_str();
    if (!name || !*name) {
        reason = "no X display: DISPLAY is not set";
        return false;
    }
    xcb_connection_t* c = xcb_connect(name, nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (error) {
        reason = std::string("cannot open the X display \"") + name + "\"";
        return false;
    }
    return true;
}

DisplayWatch::DisplayWatch(std::string displayName, std::function<void()> onLost)
    : onLost_(std::move(onLost)) {
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    thread_ = std::thread([this] { watch(); });
}

DisplayWatch::~DisplayWatch() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    if (connection_) xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
    for (int fd : stopPipe_)
        if (fd >= 0) close(fd);
}

void DisplayWatch::watch() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        // The timeout only bounds how long a missed wake-up could hide a lost server.
        const int n = poll(fds, 2, 500);
        if (n < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        // Nothing is asked on this connection, so whatever arrives is an event to drop; the
        // server's end of the socket closing shows as a connection error.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
        if (xcb_connection_has_error(c)) {
            if (onLost_) onLost_();
            return;
        }
    }
}

}  // namespace vexa::x11
