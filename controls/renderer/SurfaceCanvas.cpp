/*
 * Draws the text onto a DrawingSurface, at most one picture for each posted event. The setters
 * store state, and of these only setCanvasVisible asks for a picture itself; after setScene,
 * setMesh or setControlRect the caller has to call scheduleFrame. The event leads to render, which
 * makes the context current, uploads a changed mesh, paints, waits its turn and swaps. initialize
 * has to come first, as render may build the shaders again from the pointers it stored.
 */
#include "controls/renderer/SurfaceCanvas.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cmath>
#include <thread>

#include "controls/renderer/GLTextWindow.h"
#include "core/Failure.h"

namespace vexa::gltext {

SurfaceCanvas::SurfaceCanvas(DrawingSurface& surface, bool paced)
    : surface_(surface), paced_(paced) {
    // Qt knows nothing of the surface's context: the painter resolves its calls through it.
    SetForeignGLResolver([&surface](const char* name) { return surface.procAddress(name); });
    // A new size, scale or output, or the saver shown: the picture again, whole.
    surface_.setChangedHandler([this] {
        painter_.forgetDepth();
        painter_.forgetPicture();
        scheduleFrame();
    });
}

SurfaceCanvas::~SurfaceCanvas() {
    // The handler captures this, so it goes first. Deleting OpenGL objects needs their context
    // current, and the resolver stays until release has made its calls.
    surface_.setChangedHandler({});
    if (painter_.initialized() && surface_.makeCurrent()) painter_.release();
    SetForeignGLResolver({});
}

std::optional<std::string> SurfaceCanvas::initialize(const char* vertexShader,
                                                     const char* fragmentShader) {
    // Only the pointers are kept, so both strings must outlive the canvas.
    vertexShader_ = vertexShader;
    fragmentShader_ = fragmentShader;
    if (!surface_.makeCurrent()) return "no OpenGL context for the surface";
    try {
        painter_.initialize(vertexShader_, fragmentShader_);
    } catch (const Failure& f) {
        return std::string(f.what());
    }
    painter_.setDepthSlices(false);
    painter_.setPartialPictures(false);
    if (mesh_) meshDirty_ = true;
    return std::nullopt;
}

void SurfaceCanvas::setCanvasVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    scheduleFrame();
}

// The upload waits for render, where the context is known to be current.
void SurfaceCanvas::setMesh(std::shared_ptr<const TextMesh> mesh) {
    mesh_ = std::move(mesh);
    meshDirty_ = true;
}

void SurfaceCanvas::scheduleFrame() {
    if (pending_) return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(FrameEventType()));
}

std::optional<std::string> SurfaceCanvas::takeFailure() {
    auto f = std::move(failure_);
    failure_.reset();
    return f;
}

bool SurfaceCanvas::event(QEvent* event) {
    if (event->type() == FrameEventType()) {
        if (pending_) {
            // Cleared before drawing, so that a request made during render posts a new event.
            pending_ = false;
            render();
        }
        return true;
    }
    return QObject::event(event);
}

void SurfaceCanvas::render() {
    // A picture that cannot be drawn now is dropped; the next request draws the state of that
    // time.
    if (!surface_.drawable() || !surface_.makeCurrent()) return;
    if (!painter_.initialized()) {
        try {
            painter_.initialize(vertexShader_, fragmentShader_);
        } catch (const Failure& f) {
            failure_ = f.what();
            return;
        }
        meshDirty_ = true;
    }
    if (meshDirty_ && mesh_) {
        painter_.upload(*mesh_);
        meshDirty_ = false;
    }
    const double ratio = surface_.scale();
    const auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    const int w = std::max(device(surface_.width()), 1);
    const int h = std::max(device(surface_.height()), 1);
    Scene scene = scene_;
    QRect control(0, 0, w, h);
    if (!control_.isEmpty()) {
        // Both edges in device pixels, then counted from the bottom as OpenGL does.
        const int left = device(control_.left()),
                  right = device(control_.left() + control_.width());
        // Edges are rounded, not sizes: at scale 1.5 and h = 152, top 11 and height 31 give 17 and
        // 63, so y = 89 and height 46.
        const int top = device(control_.top()), bottom = device(control_.top() + control_.height());
        control = QRect(left, h - bottom, right - left, bottom - top);
    }
    if (!visible_ || !mesh_) {
        // A hidden control leaves its output as black as the others.
        painter_.paint(Scene{scene.pose, scene.color, 0}, QSize(w, h), QRect());
    } else {
        painter_.paint(scene, QSize(w, h), control);
    }
    pace();
    // Started before the swap, so the time the swap takes counts towards the next period.
    lastSwap_.start();
    surface_.swapBuffers();
    ++paints_;
}

// The period is about 16.3 ms: 10 ms after the last swap this sleeps some 6.3 ms. The first
// picture goes out at once.
void SurfaceCanvas::pace() {
    if (!paced_ || !lastSwap_.isValid()) return;
    // No more pictures than a 60 Hz display shows: the swap does not wait for the compositor.
    const auto period = static_cast<qint64>(1e9 / 60.0 * 0.98);
    const qint64 left = period - lastSwap_.nsecsElapsed();
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

}  // namespace vexa::gltext
