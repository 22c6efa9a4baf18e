#pragma once
// A second, raw Xlib connection to the test display: it looks at windows the way another program
// (or a user's eye) would, without going through Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexa::test {

using XWindow = unsigned long;

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const XRect&) const = default;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Writes a PNG; false when it could not.
    bool save(const std::string& file) const;
};

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool ok() const { return dpy_ != nullptr; }

    // Every window anywhere in the tree whose WM_NAME or _NET_WM_NAME is exactly title.
    std::vector<XWindow> findByTitle(const std::string& title);
    // WM_NAME decoded to UTF-8 (it may be STRING, UTF8_STRING or COMPOUND_TEXT); nullopt if unset.
    std::optional<std::string> wmName(XWindow w);
    // _NET_WM_NAME as UTF8_STRING bytes; nullopt if unset or of another type.
    std::optional<std::string> netWmName(XWindow w);

    bool exists(XWindow w);
    bool viewable(XWindow w);
    XRect rootGeometry(XWindow w);
    XWindow parentOf(XWindow w);
    // The child of the root that holds w (w itself, or a window manager's frame around it).
    XWindow topLevelOf(XWindow w);
    // Position of topLevelOf(w) among the root's children, bottom first; -1 if not found.
    int stackIndex(XWindow w);

    // A plain window of another program, mapped and waited for; a window manager frames it
    // unless overrideRedirect.
    XWindow mapOtherWindow(const std::string& title, XRect where, Rgb background,
                           bool overrideRedirect);
    void destroyWindow(XWindow w);

    Screenshot screenshot();

    // Grabbing succeeds only while no other client holds the device; the grab is let go again
    // unless keep is set.
    bool grabKeyboard(bool keep = false);
    bool grabPointer(bool keep = false);
    void ungrabAll();

    void sendDeleteWindow(XWindow w);
    // Whether the cursor the server shows now has no visible pixel.
    bool cursorBlank();
    void sync();

private:
    _XDisplay* dpy_ = nullptr;
    XWindow root_ = 0;
};

}  // namespace vexa::test
