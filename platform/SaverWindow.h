#pragma once
// The saver's own window, the search for top-level windows, and the cursor's display count.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace vexa {

class DrawingSurface;

// A place and size in twips (1/1440 inch, 15 to the pixel at 96 dpi): the unit the forms lay
// themselves out in, kept by the windows and controls they talk to.
struct TwipsRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct SaverWindowHandlers {
    std::function<void()> click;
    // The key code and shift state are the form's parameters; since any key ends the run, the
    // real windows pass 0 for both rather than work out values nobody reads.
    std::function<void(int keyCode, int shift)> keyDown;
    // Pointer position in twips relative to the window. The buttons and shift state are 0 from
    // the real windows, for the same reason as keyDown's.
    std::function<void(int button, int shift, float xTwips, float yTwips)> mouseMove;
    // Someone outside the program asked the window to close (a window manager's close).
    std::function<void()> closeRequested;
    // The monitors changed (one came or went, the layout or a resolution changed): the window
    // covers them all again, and primaryArea() may be another rectangle now.
    std::function<void()> monitorsChanged;
};

// A borderless top-level window. It exists (and can be found by its title) from creation on;
// it is on the screen only after show(). Destroying the object destroys the window.
//
// Its coordinates are those of the primary monitor: a move to left 0, top 0 at the screen's
// size (the primary monitor's) makes it cover every monitor, and primaryArea() tells where the
// primary monitor lies inside it then.
class SaverWindow {
public:
    virtual ~SaverWindow() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setTopmost() = 0;
    virtual void setBackgroundColor(std::int32_t bgr) = 0;
    virtual void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) = 0;
    virtual void show() = 0;
    virtual void setHandlers(SaverWindowHandlers handlers) = 0;
    // The primary monitor's part of the window, in twips from the window's top left corner:
    // where the text goes, and where the turning text is drawn whole, also beyond the text
    // control's rectangle (never onto another monitor). With one monitor, the whole window.
    virtual TwipsRect primaryArea() = 0;
    // The native window, parent of the text renderer.
    virtual WindowId id() const = 0;
    // The surface the text is drawn on where the window draws it itself (on Wayland, its layer
    // surface on the text's output); null where the text control is a native child window of
    // id() (X11).
    virtual DrawingSurface* textSurface() { return nullptr; }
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
