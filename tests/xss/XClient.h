#pragma once
// Another X client on the test display, in raw Xlib: it makes the windows a screen saver daemon
// would give the saver, and looks at the screen the way a user (or the daemon) would.
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexa::test {

using XWindow = unsigned long;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The screen's pixels at one moment: whether each one is lit (clearly brighter than black).
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> lit;  // row by row
    std::vector<unsigned long> raw;  // the pixel values, to compare two pictures
    int litInside(const Box& b) const;
    unsigned long at(int x, int y) const { return raw[static_cast<std::size_t>(y * width + x)]; }
    // Pixels outside b whose value differs from the same pixel of other.
    int changedOutside(const Box& b, const Picture& other) const;
};

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    XWindow root() const { return root_; }

    // A black override-redirect window on the root, as a saver daemon makes them, mapped and
    // waited for.
    XWindow makeWindow(const Box& where);
    void resize(XWindow w, int width, int height);
    void destroy(XWindow w);
    bool exists(XWindow w);
    // Place and size inside the parent.
    std::optional<Box> geometry(XWindow w);
    std::vector<XWindow> children(XWindow w);
    // The root's children that are on the screen.
    std::vector<XWindow> viewableTopLevels();
    // Viewable windows anywhere with WM_NAME or _NET_WM_NAME exactly title.
    std::vector<XWindow> viewableWithTitle(const std::string& title);

    Picture picture();
    Box screen();
    // A plain colour (0xRRGGBB) as the desktop's wallpaper.
    void setRootBackground(unsigned long rgb);

    // Whether this client could take the device now (let go at once).
    bool canGrabKeyboard();
    bool canGrabPointer();
    void warpPointer(int x, int y);
    // The cursor shown now has no visible pixel.
    bool cursorBlank();
    void sync();

private:
    std::optional<std::string> title(XWindow w);
    void collectWithTitle(XWindow w, const std::string& title, std::vector<XWindow>& found);

    _XDisplay* dpy_ = nullptr;
    XWindow root_ = 0;
};

}  // namespace vexa::test
