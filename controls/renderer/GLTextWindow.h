#pragma once
// The native window the text is drawn in: a child X window of the saver window or of the
// preview's picture box, with an OpenGL context of its own. It draws straight into the window
// (no framebuffer copy), once per pass over the event queue however many values changed.
#include <QElapsedTimer>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

#include "controls/renderer/ServerHold.h"
#include "controls/renderer/TextCanvas.h"
#include "controls/renderer/TextPainterGL.h"

class QOpenGLContext;

namespace vexa::gltext {

constexpr int kAutoSamples = -1;

// The type of the event that asks a canvas for its picture (see scheduleFrame).
QEvent::Type FrameEventType();

// Renderer strings of Mesa's and others' CPU rasterisers.
bool IsSoftwareRenderer(const QString& renderer);

class GLTextWindow : public QWindow, public TextCanvas {
public:
    // samples: multisampling of the window's surface, 0 for none, kAutoSamples for 4 where
    // the GPU does it and none on a software renderer (where it would cost four times the CPU).
    // paced: at most one picture per refresh of the display, also where the swap does not
    // wait for it (software renderers, Xvfb).
    // softwareExpected: what the display suggests the renderer will be (see SoftwareGL.h), so
    // that kAutoSamples asks for the right samples at once; the window is made again only when
    // the context names another kind of renderer.
    GLTextWindow(QWindow* parent, int samples, bool paced, bool softwareExpected = false);
    ~GLTextWindow() override;

    // Makes the platform window, the context and the shaders. Empty when all went well, else
    // the reason.
    std::optional<std::string> initialize(const char* vertexShader,
                                          const char* fragmentShader) override;

    // What the next picture shows; neither repaints by itself.
    void setScene(const Scene& scene) override { scene_ = scene; }
    void setMesh(std::shared_ptr<const TextMesh> mesh) override;
    // The control's rectangle in the window (logical pixels), which the projection is made
    // for; the text is drawn beyond it too, up to the window's edges. Empty: the whole window.
    void setControlRect(const QRect& rect) override { control_ = rect; }
    QRect canvasGeometry() const override { return geometry(); }
    void setCanvasGeometry(const QRect& rect) override { setGeometry(rect); }
    void setCanvasVisible(bool visible) override { setVisible(visible); }
    void raiseCanvas() override { raise(); }
    void lowerCanvas() override { lower(); }
    qreal canvasPixelRatio() const override { return devicePixelRatio(); }

    // Asks for one picture in the next pass over the event queue; asking again before it is
    // drawn changes nothing.
    void scheduleFrame() override;
    // Draws now the pictures that every window of this kind has been asked for, and nothing
    // else of the event queue.
    static void drawPendingPictures();

    // Pictures drawn so far.
    int paintCount() const override { return paints_; }
    // OpenGL drawn by the CPU (llvmpipe and the like).
    bool softwareRenderer() const { return software_; }
    // A failure met while drawing (the shaders of a rebuilt context, say), taken once.
    std::optional<std::string> takeFailure() override;
    // Some window above this one, now, is another program's (Qt's wrapper of a foreign window):
    // its parent, or the parent of a window of ours that was put into one (the preview's picture
    // box). That program can destroy this window with its own at any moment, so every use of
    // the window is made under a ServerHold (ServerHold.h). Asked again at each use: the
    // window or an ancestor of ours may be moved into or out of a foreign window at any time.
    bool inForeignWindow() const;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void render();
    // Keeps the window from going while it is used: inside another program's window, hold
    // takes the server for as long as it lives; elsewhere it stays empty (the full-screen
    // saver's own window costs nothing). False when the window is gone already: noted then, and
    // the next put reports it.
    bool holdWindow(std::optional<ServerHold>& hold);
    // A new context, made current on the window. held: the caller holds the window already
    // (holdWindow); otherwise the making current is held here.
    bool makeContext(bool held);
    void releaseGL(QOpenGLContext& context);
    void pace();
    // The window's size in device pixels.
    QSize deviceSize() const;

    // Reset in the destructor, before the painter and the surface go.
    std::unique_ptr<QOpenGLContext> context_;
    TextPainterGL painter_;
    Scene scene_;
    QRect control_;
    std::shared_ptr<const TextMesh> mesh_;
    bool meshDirty_ = false;
    bool pending_ = false;
    bool awaitingExpose_ = false;
    int paints_ = 0;
    bool software_ = false;
    bool paced_ = true;
    bool autoSamples_ = false;
    QElapsedTimer lastSwap_;
    // The window's size in device pixels when the context was made, and whether it has
    // swapped since.
    QSize contextSize_;
    bool swapped_ = false;
    const char* vertexShader_ = nullptr;
    const char* fragmentShader_ = nullptr;
    std::optional<std::string> failure_;
    bool gone_ = false;
};

}  // namespace vexa::gltext
