#pragma once
// Another program's window that this one draws into (the window a screen saver daemon gives its
// savers), watched over Qt's own xcb connection.
//
// The program only watches the window's structure (size, destruction): it selects no input on it,
// since the input belongs to the window's owner (and only one client may select button presses
// on a window), and it never moves, maps, renames or restacks it. Requests go through checked
// calls, so a window that has vanished is an answer, never an error that stops the program.
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Types.h"

struct xcb_connection_t;

namespace vexa::x11 {

class ForeignWindow final : private QAbstractNativeEventFilter {
public:
    // Starts watching window id. Throws Failure(Platform) when Qt is not on X11 or when id names
    // no window there; the message begins with source ("XSCREENSAVER_WINDOW: ...") if given.
    explicit ForeignWindow(WindowId id, const std::string& source = "");
    ~ForeignWindow() override;
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // The root window of the display's default screen.
    static WindowId RootWindow();

    WindowId id() const { return id_; }
    // The window's size in X (device) pixels, as it last reported it.
    int width() const { return width_; }
    int height() const { return height_; }
    // The window was destroyed.
    bool gone() const { return gone_; }
    // Runs once, from the event queue, when the window is destroyed.
    void setGoneHandler(std::function<void()> handler) { goneHandler_ = std::move(handler); }

    // Paints the window in colour 0x00BBGGRR: its background, which the server also paints by
    // itself wherever our drawing does not reach. The root window is only painted over once,
    // its background (the wallpaper) kept and shown again when this object goes.
    void fill(std::int32_t bgr);

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    xcb_connection_t* connection_ = nullptr;
    WindowId id_ = 0;
    int width_ = 1;
    int height_ = 1;
    bool gone_ = false;
    bool paintedOver_ = false;
    std::function<void()> goneHandler_;
};

// "0x3a00007": how window ids are written in messages.
std::string WindowIdText(WindowId id);

}  // namespace vexa::x11
