#pragma once
// The text control's canvas on a surface of the display backend's own (DrawingSurface): the
// Wayland saver's output. It is the whole surface; the projection is made for the control's
// rectangle inside it, so the text keeps its size and place and is drawn whole, as in the
// X11 saver's window over the primary monitor. Pictures are asked for and drawn as GLTextWindow
// does (one posted event per pass, drawn before the pause by drawPendingPictures).
//
// The compositor may hand the surface buffers whose contents are not the last picture (EGL on
// Wayland rotates them), so every picture is drawn whole: no partial pictures, no depth slices.
#include <QElapsedTimer>
#include <QObject>

#include "controls/renderer/TextCanvas.h"
#include "platform/DrawingSurface.h"

namespace vexa::gltext {

class SurfaceCanvas final : public QObject, public TextCanvas {
public:
    SurfaceCanvas(DrawingSurface& surface, bool paced);
    ~SurfaceCanvas() override;

    std::optional<std::string> initialize(const char* vertexShader,
                                          const char* fragmentShader) override;
    QRect canvasGeometry() const override { return geometry_; }
    void setCanvasGeometry(const QRect& rect) override { geometry_ = rect; }
    void setControlRect(const QRect& rect) override { control_ = rect; }
    void setCanvasVisible(bool visible) override;
    void raiseCanvas() override {}
    void lowerCanvas() override {}
    qreal canvasPixelRatio() const override { return surface_.scale(); }
    void setScene(const Scene& scene) override { scene_ = scene; }
    void setMesh(std::shared_ptr<const TextMesh> mesh) override;
    void scheduleFrame() override;
    int paintCount() const override { return paints_; }
    std::optional<std::string> takeFailure() override;

protected:
    bool event(QEvent* event) override;

private:
    void render();
    void pace();

    DrawingSurface& surface_;
    bool paced_;
    TextPainterGL painter_;
    QRect geometry_, control_;
    Scene scene_;
    std::shared_ptr<const TextMesh> mesh_;
    bool meshDirty_ = false;
    bool visible_ = false;
    bool pending_ = false;
    int paints_ = 0;
    const char* vertexShader_ = nullptr;
    const char* fragmentShader_ = nullptr;
    std::optional<std::string> failure_;
    QElapsedTimer lastSwap_;
};

}  // namespace vexa::gltext
