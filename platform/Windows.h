#pragma once
// The saver's own window and the search for top-level windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace vexa {

struct SaverWindowHandlers {
    std::function<void()> click;
    std::function<void(int keyCode, int shift)> keyDown;
    // Pointer position in twips relative to the window.
    std::function<void(int button, int shift, float xTwips, float yTwips)> mouseMove;
    // Someone outside the program asked the window to close (a window manager's close).
    std::function<void()> closeRequested;
};

// A borderless top-level window. It exists (and can be found by its title) from creation on;
// it is on the screen only after show(). Destroying the object destroys the window.
class SaverWindow {
public:
    virtual ~SaverWindow() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setTopmost() = 0;
    virtual void setBackgroundColor(std::int32_t bgr) = 0;
    virtual void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) = 0;
    virtual void show() = 0;
    virtual void setHandlers(SaverWindowHandlers handlers) = 0;
    // The native window, parent of the text renderer.
    virtual WindowId id() const = 0;
    // The area the text may reach: the part of this window, in its logical pixels from its top
    // left corner, where the turning text is drawn whole, also beyond the text control's
    // rectangle. One rectangle, asked whenever the control is placed: today the whole window.
    virtual PixelRect textReach() const = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual std::unique_ptr<SaverWindow> createSaverWindow(const std::string& title) = 0;
    // A top-level window whose title is exactly title, of any class; 0 when there is none.
    virtual WindowId findTopLevelWindow(const std::string& title) = 0;
};

// The cursor's display count: hidden while the count is below zero.
class CursorService {
public:
    virtual ~CursorService() = default;
    // show true adds one, false takes one; returns the new count.
    virtual std::int32_t showCursor(bool show) = 0;
};

}  // namespace vexa
