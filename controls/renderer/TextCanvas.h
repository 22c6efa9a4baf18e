#pragma once
// What the text control draws on: a native child window of its parent (GLTextWindow, X11), or
// a surface of the display backend's own (SurfaceCanvas, Wayland). Both draw the same pictures
// with the same painter, once per pass over the event queue however many values changed.
#include <QRect>

#include <memory>
#include <optional>
#include <string>

#include "controls/renderer/TextMesh.h"
#include "controls/renderer/TextPainterGL.h"

namespace vexa::gltext {

class TextCanvas {
public:
    virtual ~TextCanvas() = default;
    // Makes what drawing needs (context, shaders). Empty when all went well, else the reason.
    virtual std::optional<std::string> initialize(const char* vertexShader,
                                                  const char* fragmentShader) = 0;
    // The canvas's rectangle in its parent, logical pixels: what the text may reach.
    virtual QRect canvasGeometry() const = 0;
    virtual void setCanvasGeometry(const QRect& rect) = 0;
    // The control's rectangle in the canvas (logical pixels), which the projection is made for;
    // empty: the whole canvas.
    virtual void setControlRect(const QRect& rect) = 0;
    virtual void setCanvasVisible(bool visible) = 0;
    virtual void raiseCanvas() = 0;
    virtual void lowerCanvas() = 0;
    // Device pixels to a logical pixel.
    virtual qreal canvasPixelRatio() const = 0;
    virtual void setScene(const Scene& scene) = 0;
    virtual void setMesh(std::shared_ptr<const TextMesh> mesh) = 0;
    // Asks for one picture in the next pass over the event queue.
    virtual void scheduleFrame() = 0;
    virtual int paintCount() const = 0;
    // A failure met while drawing, taken once.
    virtual std::optional<std::string> takeFailure() = 0;
};

}  // namespace vexa::gltext
