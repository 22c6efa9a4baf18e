#pragma once
// The native window the text is drawn in: a child X window of the saver window or of the
// preview's picture box, with an OpenGL context of its own. It draws straight into the window
// (no framebuffer copy), once per pass over the event queue however many values changed.
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

#include "controls/renderer/TextPainterGL.h"

class QOpenGLContext;

namespace vexa::gltext {

class GLTextWindow : public QWindow {
public:
    // samples: multisampling of the window's surface (0 for none).
    GLTextWindow(QWindow* parent, int samples);
    ~GLTextWindow() override;

    // Makes the platform window, the context and the shaders. Empty when all went well, else
    // the reason.
    std::optional<std::string> initialize(const char* vertexShader, const char* fragmentShader);

    // What the next picture shows; neither repaints by itself.
    void setScene(const Scene& scene) { scene_ = scene; }
    void setMesh(std::shared_ptr<const TextMesh> mesh);

    // Asks for one picture in the next pass over the event queue; asking again before it is
    // drawn changes nothing.
    void scheduleFrame();

    // Pictures drawn so far.
    int paintCount() const { return paints_; }
    // A failure met while drawing (the shaders of a rebuilt context, say), taken once.
    std::optional<std::string> takeFailure();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void render();
    bool makeContext();
    void releaseGL();

    QOpenGLContext* context_ = nullptr;
    TextPainterGL painter_;
    Scene scene_;
    std::shared_ptr<const TextMesh> mesh_;
    bool meshDirty_ = false;
    bool pending_ = false;
    int paints_ = 0;
    const char* vertexShader_ = nullptr;
    const char* fragmentShader_ = nullptr;
    std::optional<std::string> failure_;
};

}  // namespace vexa::gltext
