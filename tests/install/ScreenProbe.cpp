// Reads the whole screen of $DISPLAY and tells how much of it is lit, for the XScreenSaver
// harness: what a hack drew shows as pixels that are not black.
//
//     screen_probe [X Y WIDTH HEIGHT]    ->    "lit 0.998 centre 3080ff"
//
// lit is the fraction of the screen's pixels (or of the rectangle given, one monitor) that are
// not black, centre the colour of the pixel in its middle.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Rgb {
    unsigned r, g, b;
};

// Any TrueColor layout: each channel scaled to 8 bits from its mask.
unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

Rgb ColourOf(const XImage* image, unsigned long pixel) {
    return {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
            Channel(pixel, image->blue_mask)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 5) {
        std::fprintf(stderr, "usage: screen_probe [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_probe: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    int x = 0, y = 0, width = attributes.width, height = attributes.height;
    if (argc == 5) {
        x = std::atoi(argv[1]);
        y = std::atoi(argv[2]);
        width = std::atoi(argv[3]);
        height = std::atoi(argv[4]);
    }
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > attributes.width ||
        y + height > attributes.height) {
        std::fprintf(stderr, "screen_probe: the rectangle is not on the screen\n");
        return 2;
    }
    XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "screen_probe: cannot read the screen\n");
        return 1;
    }
    unsigned long lit = 0;
    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column) {
            const Rgb c = ColourOf(image, XGetPixel(image, column, row));
            if (c.r || c.g || c.b) ++lit;
        }
    const Rgb centre = ColourOf(image, XGetPixel(image, image->width / 2, image->height / 2));
    std::printf("lit %.4f centre %02x%02x%02x\n",
                static_cast<double>(lit) / (static_cast<double>(image->width) * image->height),
                centre.r, centre.g, centre.b);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
