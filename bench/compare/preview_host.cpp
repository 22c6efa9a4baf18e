// A stand-in for a settings program's preview box: one black X window in the middle of the
// screen. Prints its id (decimal) on a line of its own once the window is mapped, then keeps it
// until killed, so `vexascr /P <id>` can draw into it.
//
// Usage: preview-host [WIDTH HEIGHT]   (152 x 112 when left out)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int width = 152, height = 112;
    if (argc == 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if ((argc != 1 && argc != 3) || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: preview-host [WIDTH HEIGHT]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "preview-host: cannot open display\n");
        return 2;
    }
    const int screen = DefaultScreen(d);
    const int x = (DisplayWidth(d, screen) - width) / 2;
    const int y = (DisplayHeight(d, screen) - height) / 2;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.override_redirect = True;  // no window manager moves it off the centre
    attributes.event_mask = StructureNotifyMask;
    const Window w =
        XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XMapWindow(d, w);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify) break;
    }
    std::printf("%lu\n", static_cast<unsigned long>(w));
    std::fflush(stdout);
    for (XEvent e;;) XNextEvent(d, &e);
}
