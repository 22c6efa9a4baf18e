// A stand-in screen-saver hack for the XScreenSaver harness: fills the window named by
// XSCREENSAVER_WINDOW (hex "0x..." or decimal) with one colour until SIGTERM, as a well-behaved
// hack does. It never creates a window of its own, so a picture of the screen shows exactly what
// the daemon let it draw on.
//
//     standin_hack [RRGGBB] [--idle | --linger]      (hex colour, default FF8000)
//
// Two faulty hacks, to show that the harness notices them: --idle draws nothing, --linger ignores
// SIGTERM and outlives the daemon's window (it gives up after 30 s, or when the X server goes).
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

int termPipe[2] = {-1, -1};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void OnTerm(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(termPipe[1], &byte, 1);
}

// Accepts what the daemon passes: "0x1e00007" or "31457287"; 0 for anything else.
Window ParseWindow(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0') return 0;
    return static_cast<Window>(value);
}

bool ParseColour(const char* text, XColor& colour) {
    unsigned r = 0, g = 0, b = 0;
    if (std::strlen(text) != 6 || std::strspn(text, "0123456789abcdefABCDEF") != 6 ||
        std::sscanf(text, "%2x%2x%2x", &r, &g, &b) != 3)
        return false;
    colour.red = static_cast<unsigned short>(r * 257);
    colour.green = static_cast<unsigned short>(g * 257);
    colour.blue = static_cast<unsigned short>(b * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* colourText = "FF8000";
    bool idle = false, linger = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0) {
            idle = true;
        } else if (std::strcmp(argv[i], "--linger") == 0) {
            linger = true;
        } else {
            colourText = argv[i];
        }
    }
    XColor colour{};
    if (!ParseColour(colourText, colour)) {
        std::fprintf(stderr, "standin_hack: the colour must be six hex digits, RRGGBB\n");
        return 2;
    }
    const Window window = ParseWindow(std::getenv("XSCREENSAVER_WINDOW"));
    if (window == 0) {
        std::fprintf(stderr, "standin_hack: XSCREENSAVER_WINDOW names no window\n");
        return 2;
    }
    if (pipe(termPipe) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = linger ? SIG_IGN : OnTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "standin_hack: cannot open the display\n");
        return 1;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XAllocColor(display, attributes.colormap, &colour)) {
        std::fprintf(stderr, "standin_hack: cannot use window 0x%lx\n", window);
        return 1;
    }
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, colour.pixel);

    // Drawing on a window that is gone is an X error, which would end us.
    if (linger) XSetErrorHandler(IgnoreXError);

    int width = attributes.width, height = attributes.height;
    // A lingering hack gives up by the clock: once its window is gone, every drawing request comes
    // back as an error at once, and a count of passes would run out in well under a second.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!linger || std::chrono::steady_clock::now() < giveUp) {
        if (!idle)
            XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height));
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {termPipe[0], POLLIN, 0}};
        // Redraw now and then too: the daemon may clear its window after starting us.
        if (poll(fds, 2, 250) < 0 && errno != EINTR) return 1;
        if (fds[1].revents & POLLIN) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) return 1;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify) {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
            } else if (event.type == DestroyNotify && !linger) {
                return 0;
            }
        }
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
