#include "controls/renderer/GLTextWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSurfaceFormat>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "core/Failure.h"
#include "platform/kit/QtX11.h"
#include "platform/kit/XHandles.h"

namespace vexa::gltext {

QEvent::Type FrameEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

const QEvent::Type kFrameEvent = FrameEventType();

// Waits until the X server has done every request Qt has made so far, and so has sent the
// expose of a window just mapped.
void SyncWithServer() {
    xcb_connection_t* c = QtXcbConnection();
    if (!c) return;
    // Any request does; the answer itself tells nothing.
    const XcbReply<xcb_get_input_focus_reply_t> answer(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A new surface is black from the moment the server maps it, as the window it stands in is,
// instead of showing what lay under it until its first picture.
void BlackUntilDrawn(WId window) {
    xcb_connection_t* c = QtXcbConnection();
    if (!c || !window) return;
    const std::uint32_t black = 0;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_BACK_PIXEL, &black);
}

}  // namespace

bool IsSoftwareRenderer(const QString& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    }
    return false;
}

namespace {

int AutoSamples(bool software) { return software ? 0 : 4; }

}  // namespace

GLTextWindow::GLTextWindow(QWindow* parent, int samples, bool paced, bool softwareExpected)
    : QWindow(parent), paced_(paced) {
    setSurfaceType(QSurface::OpenGLSurface);
    // Clicks, keys and mouse movement over the text belong to the window underneath: the
    // saver ends on input to its own window.
    setFlags(flags() | Qt::WindowTransparentForInput | Qt::FramelessWindowHint |
             Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setSamples(samples == kAutoSamples ? AutoSamples(softwareExpected) : samples);
    // Paced by the display: a frame waits for the next refresh instead of spinning.
    format.setSwapInterval(1);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(format);
    autoSamples_ = samples == kAutoSamples;
}

GLTextWindow::~GLTextWindow() {
    // GL objects go in releaseGL, on the context's aboutToBeDestroyed: while the painter and
    // the surface are still there.
    context_.reset();
}

std::optional<std::string> GLTextWindow::initialize(const char* vertexShader,
                                                    const char* fragmentShader) {
    vertexShader_ = vertexShader;
    fragmentShader_ = fragmentShader;
    create();
    if (!handle()) return "no native window for OpenGL";
    BlackUntilDrawn(winId());
    if (!makeContext(false)) return failure_ ? failure_ : "no OpenGL context for the window";
    software_ = IsSoftwareRenderer(QString::fromLatin1(
        reinterpret_cast<const char*>(context_->functions()->glGetString(GL_RENDERER))));
    if (autoSamples_ && requestedFormat().samples() != AutoSamples(software_)) {
        // The window's visual is fixed when it is made: make it again with the other samples.
        context_.reset();
        destroy();
        QSurfaceFormat other = requestedFormat();
        other.setSamples(AutoSamples(software_));
        setFormat(other);
        create();
        if (!handle()) return "no native window for OpenGL";
        BlackUntilDrawn(winId());
        if (!makeContext(false)) return failure_ ? failure_ : "no OpenGL context for the window";
    }
    if (context_->format().depthBufferSize() < 16) {
        return "no visual with a depth buffer";
    }
    try {
        painter_.initialize(vertexShader_, fragmentShader_);
    } catch (const Failure& f) {
        return std::string(f.what());
    }
    painter_.setDepthSlices(software_);
    painter_.setPartialPictures(software_);
    if (mesh_) meshDirty_ = true;
    return std::nullopt;
}

bool GLTextWindow::makeContext(bool held) {
    context_.reset();
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(requestedFormat());
    if (!context_->create()) return false;
    // A context can go away under us (a lost device, a re-created surface): its objects go
    // with it, and the next picture builds them again. The context is named here: while it is
    // deleted, context_ no longer holds it.
    QOpenGLContext* context = context_.get();
    connect(context, &QOpenGLContext::aboutToBeDestroyed, this,
            [this, context] { releaseGL(*context); });
    // Only making it current asks for the window's size; the context's making (the first one
    // loads much of the driver, some 70 ms) holds nobody back.
    std::optional<ServerHold> hold;
    if (!held && !holdWindow(hold)) return false;
    if (!context_->makeCurrent(this)) return false;
    swapped_ = false;
    contextSize_ = deviceSize();
    return true;
}

void GLTextWindow::releaseGL(QOpenGLContext& context) {
    // A window that is gone takes its context's objects with it; making the context current
    // on it would have Mesa ask for its size.
    std::optional<ServerHold> hold;
    if (!gone_ && handle() && holdWindow(hold) && context.makeCurrent(this)) {
        painter_.release();
        context.doneCurrent();
    } else {
        painter_.forget();
    }
}

bool GLTextWindow::inForeignWindow() const {
    for (const QWindow* w = parent(); w; w = w->parent()) {
        if (w->type() == Qt::ForeignWindow) return true;
    }
    return false;
}

bool GLTextWindow::holdWindow(std::optional<ServerHold>& hold) {
    if (!inForeignWindow()) return true;
    hold.emplace(QtXcbConnection(), static_cast<std::uint32_t>(winId()));
    if (hold->windowExists()) return true;
    hold.reset();
    gone_ = true;
    failure_ = "its window is gone (the window it was drawn in was destroyed)";
    return false;
}

void GLTextWindow::setMesh(std::shared_ptr<const TextMesh> mesh) {
    mesh_ = std::move(mesh);
    meshDirty_ = true;
}

void GLTextWindow::scheduleFrame() {
    if (pending_) return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(kFrameEvent));
}

void GLTextWindow::drawPendingPictures() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents(nullptr, kFrameEvent);
}

std::optional<std::string> GLTextWindow::takeFailure() {
    auto f = std::move(failure_);
    failure_.reset();
    return f;
}

bool GLTextWindow::event(QEvent* event) {
    if (event->type() == kFrameEvent) {
        if (pending_) {
            pending_ = false;
            render();
        }
        return true;
    }
    return QWindow::event(event);
}

void GLTextWindow::exposeEvent(QExposeEvent*) {
    // Drawn at once: an exposed window must not show stale contents until the next frame. A new
    // or moved surface may come with a depth buffer of its own: cleared in full.
    painter_.forgetDepth();
    painter_.forgetPicture();
    if (isExposed()) render();
}

void GLTextWindow::render() {
    // A window just mapped is drawn before Qt has seen the server's expose: the picture asked
    // for before a pause shows during it. Its expose, handled later, draws it again.
    if (gone_ || !(isExposed() || isVisible()) || !handle() || !context_) return;
    if (!isExposed() && !awaitingExpose_) {
        // A picture drawn before Qt has seen the window's expose is lost. The expose is sent
        // when the server maps the window: it is fetched and handled here, which draws the
        // picture, and nothing else is (neither input, nor timers, nor the termination pipe).
        awaitingExpose_ = true;
        SyncWithServer();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        awaitingExpose_ = false;
        if (isExposed()) return;
    }
    // From here to the end of the painting Mesa may ask for the window's size.
    std::optional<ServerHold> hold;
    if (!holdWindow(hold)) return;
    if (!context_->isValid() && !makeContext(true)) return;
    if (!context_->makeCurrent(this)) return;
    if (!painter_.initialized()) {
        try {
            painter_.initialize(vertexShader_, fragmentShader_);
        } catch (const Failure& f) {
            failure_ = f.what();
            return;
        }
        painter_.setDepthSlices(software_);
        painter_.setPartialPictures(software_);
        meshDirty_ = true;
    }
    if (meshDirty_ && mesh_) {
        painter_.upload(*mesh_);
        meshDirty_ = false;
    }
    const qreal ratio = devicePixelRatio();
    const auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    const QSize size = deviceSize();
    const int w = size.width();
    const int h = size.height();
    if (software_ && !swapped_ && size != contextSize_) {
        // Mesa's software renderer draws at the size the window had when the context was
        // made, until its first swap: a window resized in between would get a picture of that
        // size (1x1, as it was made), and its expose would have to draw it again. One swap of
        // a cleared buffer of that size first; it shows nothing the black window did not.
        context_->functions()->glClearColor(0, 0, 0, 1);
        context_->functions()->glClear(GL_COLOR_BUFFER_BIT);
        context_->swapBuffers(this);
        painter_.forgetPicture();
    }
    swapped_ = true;
    QRect control(0, 0, w, h);
    if (!control_.isEmpty()) {
        // Both edges in device pixels, then counted from the bottom as OpenGL does.
        const int left = device(control_.left()),
                  right = device(control_.left() + control_.width());
        const int top = device(control_.top()), bottom = device(control_.top() + control_.height());
        control = QRect(left, h - bottom, right - left, bottom - top);
    }
    painter_.paint(scene_, QSize(w, h), control);
    hold.reset();
    pace();
    lastSwap_.start();
    context_->swapBuffers(this);
    ++paints_;
}

QSize GLTextWindow::deviceSize() const {
    const qreal ratio = devicePixelRatio();
    return QSize(static_cast<int>(std::lround(width() * ratio)),
                 static_cast<int>(std::lround(height() * ratio)));
}

void GLTextWindow::pace() {
    if (!paced_ || !lastSwap_.isValid()) return;
    // What a swap interval of 1 does where the swap waits for the display: no more pictures
    // than refreshes. Where it does wait, a frame takes a whole period anyway and this never
    // sleeps.
    const qreal rate = screen() ? std::clamp(screen()->refreshRate(), 30.0, 240.0) : 60.0;
    const auto period = static_cast<qint64>(1e9 / rate * 0.98);
    const qint64 left = period - lastSwap_.nsecsElapsed();
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

}  // namespace vexa::gltext
