#pragma once
// Makes the two outside controls.
#include <functional>
#include <memory>

#include "platform/SaverWindow.h"
#include "platform/Types.h"

namespace vexa {

// Made here, used by whoever includes their headers.
class TextRenderer;       // platform/TextRenderer.h
class ResolutionChanger;  // platform/ResolutionChanger.h

enum class RendererKind {
    Saver,    // "Arial Black", weight 700, 8.4 points
    Preview,  // "Arial", weight 400, 7.8 points
};

class DrawingSurface;

// Where a text control is made: in a native window of the display, named by its id (the X11
// saver window, the preview's picture box), or on a surface that the display backend draws on
// itself and that the saver window hands over (SaverWindow::textSurface: Wayland's layer
// surfaces have no native child windows). A window id alone is a parent of the first kind.
struct TextParent {
    // Not explicit: where a window id is given, it is the parent.
    TextParent(WindowId id) : window(id) {}
    TextParent(WindowId id, DrawingSurface* own) : window(id), surface(own) {}
    WindowId window = 0;
    DrawingSurface* surface = nullptr;
};

// The part of a text control's parent window that the text may reach beyond the control's own
// rectangle, in twips from the parent's corner as the control's own place is; asked whenever the
// control is placed. Without one the text is drawn inside the control's rectangle only.
using TextReach = std::function<TwipsRect()>;

class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // A hidden text control, child of parent (its window, and on a backend without child windows
    // the surface it draws on). nearestDepth is the largest Depth the caller's
    // swing reaches: the control draws its curves fine enough for the text that near at once,
    // and a Depth beyond it only costs a finer mesh when it comes. A nearestDepth that is not a
    // finite number is refused (a vexa::Failure, Argument). Failures to get a GL context come
    // from the first put that needs one, not from here.
    virtual std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                             TextParent parent,
                                                             TextReach reach) = 0;
    virtual std::unique_ptr<ResolutionChanger> createResolutionChanger() = 0;
};

}  // namespace vexa
