// Reads the whole screen of $DISPLAY and tells how much of it is lit, for the XScreenSaver
// harness: what a hack drew shows as pixels that are not black.
//
//     screen_probe    ->    "lit 0.998 centre 3080ff"
//
// lit is the fraction of the screen's pixels that are not black, centre the colour of the pixel
// in the middle of the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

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

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_probe: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "screen_probe: cannot read the screen\n");
        return 1;
    }
    unsigned long lit = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const Rgb c = ColourOf(image, XGetPixel(image, x, y));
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
