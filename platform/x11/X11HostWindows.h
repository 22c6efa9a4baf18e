#pragma once
// Host windows on X11, over Qt's own xcb connection. Existence and sizes are asked of the X
// server with checked requests, so a window that has vanished is an answer (false, empty),
// never an error that stops the program. Our windows are native QWindows: the hidden form is an
// unmapped top-level, the picture box a black borderless child that re-parents into a foreign
// host through QWindow::setParent(QWindow::fromWinId(host)), which keeps Qt's view of it true.
//
// Window procedures see what arrives for our own windows, as message codes: a WM_DELETE_WINDOW
// client message is kWmClose, Expose kWmPaint, DestroyNotify kWmDestroy, Map/UnmapNotify
// kWmShowWindow, ConfigureNotify kWmWindowPosChanged. The procedure a window starts with hands
// the event back to Qt, except kWmClose, which destroys the window.
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/HostWindows.h"

struct xcb_connection_t;

namespace vexa::x11 {

class X11HostWindows : public HostWindows, private QAbstractNativeEventFilter {
public:
    // Needs a QGuiApplication on the xcb platform; throws Failure(Platform) without one.
    X11HostWindows();
    ~X11HostWindows() override;
    X11HostWindows(const X11HostWindows&) = delete;
    X11HostWindows& operator=(const X11HostWindows&) = delete;

    std::unique_ptr<OwnWindow> createHiddenFormWindow() override;
    std::unique_ptr<PictureBox> createPictureBox(WindowId parent) override;
    bool isWindow(WindowId window) override;
    PixelRect clientRect(WindowId window) override;
    bool setParent(WindowId child, WindowId parent) override;
    std::uintptr_t setWindowProc(WindowId window, std::uintptr_t procToken) override;
    std::uintptr_t registerWindowProc(WindowProc proc) override;
    std::int32_t callWindowProc(std::uintptr_t procToken, WindowId window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) override;

    // Our own window behind an id, or nullptr (for a foreign or destroyed one).
    QWindow* qtWindow(WindowId window) const;

    // Used by our window objects.
    WindowId adopt(QWindow* window);
    void forget(WindowId window);

private:
    struct Own {
        QPointer<QWindow> window;
        std::uintptr_t proc = 0;
    };
    // The event being handed to a procedure chain, and whether it reached the default.
    struct Dispatch {
        WindowId window;
        std::uint32_t message;
        bool passOn;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::int32_t defaultProc(WindowId window, std::uint32_t message);
    QWindow* foreignWindow(WindowId window);
    WindowId parentOf(WindowId window);
    std::uint32_t internAtom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t wmProtocols_ = 0;
    std::uint32_t wmDeleteWindow_ = 0;
    std::uint32_t blackPixel_ = 0;
    std::map<WindowId, Own> own_;
    std::map<WindowId, std::unique_ptr<QWindow>> foreign_;  // wrappers of other programs' windows
    std::map<std::uintptr_t, WindowProc> procs_;
    std::uintptr_t defaultToken_ = 0;
    std::uintptr_t nextToken_ = 0x100;
    Dispatch* dispatch_ = nullptr;
};

}  // namespace vexa::x11
