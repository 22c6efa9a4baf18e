#pragma once
// The saver's own full-screen window on Qt/X11, and the window system that makes it.
//
// Placed at the screen's own size (the primary monitor's), it covers every monitor: the box
// around all of them and the X screen, gaps included, in the server's device pixels. It follows
// monitors that come, go or move, and the resolution, within a second, and tells its handler.
//
// The window is a native QWindow that bypasses the window manager (override-redirect): no frame,
// no placement policy, no focus policy of the manager can get between it and the screen, with or
// without a manager running. It keeps itself above every other window by raising itself whenever
// something covers it, and takes the keyboard and the pointer while it is on the screen so that
// every key, click and movement reaches it, also over its child windows.
//
// While it lives, the X server's own screen saver (`xset s`) is suspended, and put off when the
// window shows, so that the server's blanking never covers the picture; it is given back when
// the window goes (the server also drops it with the connection of a process that dies).
#include <functional>
#include <memory>
#include <string>

#include "platform/SaverWindow.h"

namespace vexa::x11 {

class SaverSurface;

class X11SaverWindow final : public SaverWindow {
public:
    // Needs a QGuiApplication; throws Failure (Platform) without one.
    explicit X11SaverWindow(const std::string& title);
    ~X11SaverWindow() override;
    X11SaverWindow(const X11SaverWindow&) = delete;
    X11SaverWindow& operator=(const X11SaverWindow&) = delete;

    void setTitle(const std::string& title) override;
    void setTopmost() override;
    void setBackgroundColor(std::int32_t bgr) override;
    void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) override;
    void show() override;
    void setHandlers(SaverWindowHandlers handlers) override;
    TwipsRect primaryArea() override;
    WindowId id() const override;

    // Whether the keyboard and the pointer are both held by this window now.
    bool inputGrabbed() const;
    // Runs as show() puts the window on the screen, before the server maps it: from then on
    // input must end the run.
    void setBeforeShow(std::function<void()> showing);

private:
    std::unique_ptr<SaverSurface> surface_;
};

class X11WindowSystem final : public WindowSystem {
public:
    // Looks for a top-level window by its exact title; 0 when there is none.
    using TitleSearch = std::function<WindowId(const std::string& title)>;

    explicit X11WindowSystem(TitleSearch search);
    std::unique_ptr<SaverWindow> createSaverWindow(const std::string& title) override;
    // Delegates to the search given at construction; 0 when none was given.
    WindowId findTopLevelWindow(const std::string& title) override;
    // Given to every saver window made from now on (X11SaverWindow::setBeforeShow).
    void setBeforeShow(std::function<void()> showing) { beforeShow_ = std::move(showing); }

private:
    TitleSearch search_;
    std::function<void()> beforeShow_;
};

}  // namespace vexa::x11
