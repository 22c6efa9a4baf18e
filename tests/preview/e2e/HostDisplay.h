#pragma once
// The host program's side of a preview, in raw Xlib as a settings program would write it: a
// plain white window to host the preview, its children, pictures of it from the screen, the
// close request, and a watch on every window that gets mapped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace vexa::test {

// The screen's pixels of a window, as 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Picture&) const = default;
    // Writes a PPM file for a person to look at when a test fails; false if it cannot.
    bool save(const std::string& path) const;
};

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

class HostDisplay {
public:
    // Opens the display; X errors about windows that have gone are expected and ignored.
    explicit HostDisplay(const std::string& name);
    ~HostDisplay();
    HostDisplay(const HostDisplay&) = delete;
    HostDisplay& operator=(const HostDisplay&) = delete;

    bool open() const { return dpy_ != nullptr; }
    Display* display() const { return dpy_; }
    Window root() const { return root_; }

    // A mapped top-level window with a white inside, as large as asked, at 40, 40.
    Window makeHost(int width, int height);
    // Destroys a window; the server has handled it when this returns.
    void destroy(Window window);
    // Sends WM_DELETE_WINDOW to window; the server has handled it when this returns.
    void sendDeleteWindow(Window window);

    bool exists(Window window);
    std::vector<Window> children(Window window);
    std::optional<WindowGeometry> geometry(Window window);
    // Every window on the screen, the root's descendants at any depth.
    std::vector<Window> allWindows();
    // What the screen shows of window (children included), or nullopt once it is gone.
    std::optional<Picture> picture(Window window);

    // From now on every map of a top-level window, and of a window inside any window made by
    // makeHost, is noted; takeMaps returns the windows mapped since the last call, leaving out
    // the hosts themselves.
    void watchMaps();
    std::vector<Window> takeMaps();

private:
    Display* dpy_ = nullptr;
    Window root_ = 0;
    std::vector<Window> hosts_;
};

// 0xRRGGBB as "#rrggbb", for messages.
std::string Hex(std::uint32_t rgb);

}  // namespace vexa::test
