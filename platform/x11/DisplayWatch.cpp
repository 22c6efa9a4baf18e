#include "platform/x11/DisplayWatch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "platform/kit/HeldErrors.h"
#include "platform/posix/ResourceLimits.h"

namespace vexa::x11 {
namespace {

const char* gProgram = "vexascr";
const char* gCrashProgram = "vexascr";
// The socket of the running watch's connection, for DisplayLost; -1 while none runs.
std::atomic<int> gWatchSocket{-1};
// The program's own connection, for the crash handler; null until it is given.
std::atomic<xcb_connection_t*> gProgramConnection{nullptr};

int XlibIoError(Display*) { ExitForLostDisplay(gProgram); }

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// SIGTRAP: GLib's end when it cannot make a pipe or an eventfd (too few descriptors).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
struct sigaction gFormerActions[NSIG];

void OnCrashSignal(int sig, siginfo_t* info, void*) {
    const int saved = errno;
    // Reading the connection's error mark only: safe here.
    xcb_connection_t* own = gProgramConnection.load();
    const int ownError = own ? xcb_connection_has_error(own) : 0;
    // libxcb marks a connection it could not allocate for: that is memory, not the display.
    if (ownError == XCB_CONN_CLOSED_MEM_INSUFFICIENT) posix::ExitOutOfMemory(gCrashProgram);
    if (ownError || DisplayLost(200)) ExitForLostDisplay(gCrashProgram);
    // A crash that comes of memory or descriptors running out (libraries that do not check every
    // allocation, GLib without a pipe) is that failure, said in one line; the guardian puts a
    // lowered display back once the process has gone.
    posix::ExitIfShortOfResources(gCrashProgram);
    ShowHeldErrorsBeforeCrash();
    errno = saved;
    // A crash of the program's own: whoever handled the signal before (the default action, a
    // sanitizer) has it. A fault in the code recurs as this handler returns, with its own
    // details; a signal sent by someone is sent again.
    ::sigaction(sig, &gFormerActions[sig], nullptr);
    if (info->si_code <= 0) ::raise(sig);
}

// Every part of the server's set-up lies within the bytes it sent: a peer that sends anything
// else (random bytes, another protocol) is no X server, whatever its first byte said.
bool SetupIsWhole(const xcb_setup_t* setup) {
    const auto* begin = reinterpret_cast<const char*>(setup);
    const char* const end = begin + 8 + 4 * static_cast<std::size_t>(setup->length);
    const auto within = [end](const void* p) { return static_cast<const char*>(p) <= end; };
    if (setup->roots_len == 0 || !within(xcb_setup_vendor_end(setup).data) ||
        !within(xcb_setup_pixmap_formats(setup) + xcb_setup_pixmap_formats_length(setup)))
        return false;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    for (int s = 0; s < setup->roots_len; ++s, xcb_screen_next(&screen)) {
        if (!within(screen.data + 1)) return false;
        xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
        for (int d = 0; d < screen.data->allowed_depths_len; ++d, xcb_depth_next(&depth))
            if (!within(depth.data + 1) ||
                !within(xcb_depth_visuals(depth.data) + xcb_depth_visuals_length(depth.data)))
                return false;
    }
    return within(screen.data);
}

// One answered round trip on a connection whose set-up is whole: the server speaks X.
bool Answers(xcb_connection_t* c) {
    if (xcb_connection_has_error(c) || !SetupIsWhole(xcb_get_setup(c))) return false;
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply && !xcb_connection_has_error(c);
}

enum class Connect { Made, Refused, Silent };

// xcb_connect waits for the server's first answer without a limit: a server that accepts and then
// stays silent (wedged, stopped, a stale forwarded display) would hold every mode at its start
// for ever. The connection is made on a thread of its own and waited for a bounded time; a
// connection still waiting then is left to that thread, and the process is about to end anyway.
Connect ConnectWithin(const char* name, int ms, XcbConnection& made, int* screen = nullptr) {
    struct Attempt {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        XcbConnection connection;
        bool answered = false;
        int screen = 0;
    };
    auto attempt = std::make_shared<Attempt>();
    const std::string display = name ? name : "";
    std::thread([attempt, display] {
        int number = 0;
        XcbConnection c(xcb_connect(display.empty() ? nullptr : display.c_str(), &number));
        const bool answered = Answers(c.get());
        std::unique_lock held(attempt->lock);
        if (attempt->abandoned) {
            held.unlock();
            c.reset();
            return;
        }
        attempt->connection = std::move(c);
        attempt->answered = answered;
        attempt->screen = number;
        attempt->finished = true;
        attempt->done.notify_one();
    }).detach();
    std::unique_lock held(attempt->lock);
    if (!attempt->done.wait_for(held, std::chrono::milliseconds(ms),
                                [&] { return attempt->finished; })) {
        attempt->abandoned = true;
        return Connect::Silent;
    }
    if (!attempt->answered) {
        attempt->connection.reset();
        return Connect::Refused;
    }
    made = std::move(attempt->connection);
    if (screen) *screen = attempt->screen;
    return Connect::Made;
}

// The screen of that number, or null where the server has no such screen (":0.5" of a server
// with one): Qt would say "could not connect to display", then that no platform plugin starts.
const xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (number < 0 || number >= setup->roots_len) return nullptr;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    for (int s = 0; s < number; ++s) xcb_screen_next(&screen);
    return screen.data;
}

// The program draws in true colour: Qt's widgets have no image format for a visual of 8 bits
// (every painter on such a screen fails, and says so for every picture), and OpenGL finds no
// configuration there. A TrueColor or DirectColor visual of 15 bits or more is what they need.
constexpr std::uint8_t kLeastDepth = 15;

bool HasTrueColour(const xcb_screen_t* screen) {
    xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen);
    for (; depth.rem > 0; xcb_depth_next(&depth)) {
        if (depth.data->depth < kLeastDepth) continue;
        const xcb_visualtype_t* visual = xcb_depth_visuals(depth.data);
        for (int v = 0; v < xcb_depth_visuals_length(depth.data); ++v)
            if (visual[v]._class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                visual[v]._class == XCB_VISUAL_CLASS_DIRECT_COLOR)
                return true;
    }
    return false;
}

}  // namespace

void ExitForLostDisplay(const char* program) {
    static std::atomic<bool> ending{false};
    // The first to get here writes the line and ends the process; the others wait for that.
    if (ending.exchange(true)) {
        for (;;) ::pause();
    }
    // libxcb breaks a connection it could not allocate for, and Xlib then calls it lost: where
    // the process is short of memory or descriptors and the server is still there, the shortage
    // is the cause.
    char shortage[160];
    if (posix::DescribeShortage(shortage, sizeof shortage) && !DisplayLost(200))
        posix::ExitIfShortOfResources(program);
    char line[200];
    const std::size_t length = std::strlen(program);
    const char* const what = ": the connection to the X display was lost\n";
    if (length + std::strlen(what) < sizeof line) {
        std::memcpy(line, program, length);
        std::memcpy(line + length, what, std::strlen(what) + 1);
        WriteOwnLines(line);
    }
    ::_exit(1);
}

bool DisplayLost(int graceMs) {
    const int fd = gWatchSocket.load();
    if (fd < 0) return false;
    // Only a hang-up counts: what the server sends on the watch's connection is no news.
    const long long deadline = NowMs() + graceMs;
    for (;;) {
        pollfd p{fd, POLLRDHUP, 0};
        const long long left = deadline - NowMs();
        const int n = ::poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
        if (n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) return true;
        if (n < 0 && errno == EINTR && left > 0) continue;
        if (n <= 0 || left <= 0) return false;
    }
}

void InstallCrashExitForLostDisplay(const char* program) {
    gCrashProgram = program;
    struct sigaction action {};
    action.sa_sigaction = &OnCrashSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : kCrashSignals) ::sigaction(sig, &action, &gFormerActions[sig]);
}

void WatchConnectionForCrashes(xcb_connection_t* connection) { gProgramConnection = connection; }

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
    XcbConnection c;
    int number = 0;
    switch (ConnectWithin(name, kAnswerMs, c, &number)) {
        case Connect::Made:
            if (const xcb_screen_t* screen = ScreenOf(c.get(), number)) {
                if (HasTrueColour(screen)) return true;
                reason = std::string("the X display \"") + name + "\" has a depth of " +
                         std::to_string(screen->root_depth) +
                         " bits, which vexascr cannot draw on: it needs true colour of " +
                         std::to_string(kLeastDepth) + " bits or more";
                return false;
            }
            reason = std::string("cannot open the X display \"") + name + "\"";
            return false;
        case Connect::Refused:
            reason = std::string("cannot open the X display \"") + name + "\"";
            return false;
        case Connect::Silent:
            reason = std::string("the X display \"") + name + "\" does not answer";
            return false;
    }
    return false;
}

DisplayWatch::DisplayWatch(std::string displayName, std::function<void()> onLost)
    : onLost_(std::move(onLost)) {
    XcbConnection c;
    if (ConnectWithin(displayName.empty() ? nullptr : displayName.c_str(), kAnswerMs, c) !=
        Connect::Made)
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    stopPipe_[0].reset(ends[0]);
    stopPipe_[1].reset(ends[1]);
    connection_ = std::move(c);
    gWatchSocket = xcb_get_file_descriptor(connection_.get());
    thread_ = std::thread([this] { watch(); });
}

DisplayWatch::~DisplayWatch() {
    if (thread_.joinable()) {
        const char stop = 1;
        while (::write(stopPipe_[1].get(), &stop, 1) < 0 && errno == EINTR) {}
        thread_.join();
    }
    if (connection_) {
        int mine = xcb_get_file_descriptor(connection_.get());
        gWatchSocket.compare_exchange_strong(mine, -1);
        connection_.reset();
    }
}

void DisplayWatch::watch() {
    xcb_connection_t* c = connection_.get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stopPipe_[0].get(), POLLIN, 0}};
    for (;;) {
        // The timeout only bounds how long a missed wake-up could hide a lost server.
        const int n = poll(fds, 2, 500);
        if (n < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        // Nothing is asked on this connection, so whatever arrives is an event to drop; the
        // server's end of the socket closing shows as a connection error.
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {}
        if (xcb_connection_has_error(c)) {
            if (onLost_) onLost_();
            return;
        }
    }
}

}  // namespace vexa::x11
