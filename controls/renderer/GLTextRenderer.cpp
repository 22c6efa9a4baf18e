#include "controls/renderer/GLTextRenderer.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/SoftwareGL.h"
#include "controls/renderer/TextMesh.h"
#include "core/Failure.h"
#include "platform/ControlRules.h"
#include "platform/Types.h"
#include "platform/kit/QtX11.h"
#include "platform/kit/XHandles.h"

namespace vexa::gltext {
namespace {

double TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return vexa::TwipsPerPixel(screen ? screen->logicalDotsPerInch() : 0);
}

// Twips are the primary screen's: TwipsPerPixel to one of its logical pixels, which is its scale
// in device pixels. The control is placed in logical pixels of its parent, whose scale is that
// of the screen Qt puts the parent on: another screen's, for a window across monitors of
// different scales. The same twips then still make the same device pixels.
double PixelsPerTwip(const QWindow* window) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryScale = primary ? primary->devicePixelRatio() : 1.0;
    const double ownScale = window ? window->devicePixelRatio() : primaryScale;
    if (!(primaryScale > 0) || !(ownScale > 0)) return 1.0 / TwipsPerPixel();
    return primaryScale / ownScale / TwipsPerPixel();
}

// Qt's own window with that native id, without making native windows for the others.
QWindow* OwnWindow(WindowId id) {
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() && static_cast<WindowId>(w->winId()) == id) return w;
    }
    return nullptr;
}

}  // namespace

GLTextRenderer::GLTextRenderer(RendererKind kind, double nearestDepth, WindowId parent,
                               RendererOptions options, TextReach reach)
    : kind_(kind), parent_(parent), options_(options), reach_(std::move(reach)) {
    CheckNearestDepth(nearestDepth);
    nearest_ = std::max(nearest_, nearestDepth);
}

GLTextRenderer::GLTextRenderer(RendererKind kind, double nearestDepth, DrawingSurface& surface,
                               RendererOptions options, TextReach reach)
    : kind_(kind), parent_(0), options_(options), reach_(std::move(reach)), surface_(&surface) {
    CheckNearestDepth(nearestDepth);
    nearest_ = std::max(nearest_, nearestDepth);
}

TextCanvas* GLTextRenderer::canvas() const {
    if (surfaceCanvas_) return surfaceCanvas_.get();
    return window_.get();
}

GLTextRenderer::~GLTextRenderer() {
    surfaceCanvas_.reset();
    // Windows cannot be taken down once the application, and with it the display connection,
    // is gone; the process is ending then anyway.
    if (!QCoreApplication::instance()) {
        (void)window_.release();
        (void)foreignParent_.release();
        return;
    }
    window_.reset();
    foreignParent_.reset();
}

void GLTextRenderer::fail(const std::string& why) {
    failure_ = why;
    surfaceCanvas_.reset();
    window_.reset();
    foreignParent_.reset();
    throw Failure(FailureKind::Renderer, "the text control cannot draw: " + why);
}

void GLTextRenderer::ensureReady() {
    if (failure_)
        throw Failure(FailureKind::Renderer, "the text control cannot draw: " + *failure_);
    if (ready_) {
        if (!canvas()) fail("its window is gone");
        if (auto f = canvas()->takeFailure()) fail(*f);
        return;
    }
    if (!qGuiApp) fail("no GUI application");
    if (surface_) {
        ensureReadyOnSurface();
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        fail("OpenGL windows need an X display (the platform is " +
             QGuiApplication::platformName().toStdString() + ")");
    }
    QWindow* parent = nullptr;
    if (parent_ != 0) {
        parent = OwnWindow(parent_);
        if (!parent) {
            if (!XWindowExists(QtXcbConnection(), static_cast<std::uint32_t>(parent_)))
                fail("no window " + std::to_string(parent_));
            foreignParent_.reset(QWindow::fromWinId(static_cast<WId>(parent_)));
            parent = foreignParent_.get();
            if (!parent) fail("no window " + std::to_string(parent_));
        }
    }
    // The preview's picture is a few thousand pixels at ten frames a second: smooth edges
    // cost about 1 % of a core there even when the CPU draws them.
    const int samples =
        options_.samples == kAutoSamples && kind_ == RendererKind::Preview ? 4 : options_.samples;
    // Only the automatic choice depends on the renderer; asking the server costs two round trips.
    const bool software =
        samples == kAutoSamples &&
        ExpectSoftwareGL(QueryDisplay(QtXcbConnection(), 0), CurrentGLEnvironment());
    // The first font read fills Qt's font database from fontconfig (its configuration and
    // caches: some 13 ms); that runs on a thread of its own while the context is made (some
    // 60 ms, most of it loading Mesa's driver). The database is shared and locked; the font
    // is a value handed over when the thread is done, also when the window fails. (A thread of
    // its own: std::async's once-flag would make the program need the dynamic loader itself.)
    QFont font;
    std::optional<std::string> why;
    {
        const std::jthread fontThread([&font, kind = kind_] { font = MakeFont(DesignFont(kind)); });
        window_ = MakeQtOwned<GLTextWindow>(parent, samples, options_.paced, software);
        // At its size from the start: Mesa's software renderer takes the window's size when
        // the context is first made current and draws at that size until the first swap, so
        // the first picture of a window resized in between never showed (the expose after it
        // drew it again, some 20 ms later).
        window_->setGeometry(placement().surface);
        why = window_->initialize(options_.vertexShader, options_.fragmentShader);
    }
    if (why) fail(*why);
    font_ = font;
    ready_ = true;
    // The parent went to a screen of another scale: the same twips, other logical pixels.
    QObject::connect(window_.get(), &QWindow::screenChanged, window_.get(),
                     [this] { applyGeometry(); });
    applyGeometry();
    window_->setScene(scene());
}

void GLTextRenderer::ensureReadyOnSurface() {
    QFont font;
    std::optional<std::string> why;
    {
        const std::jthread fontThread([&font, kind = kind_] { font = MakeFont(DesignFont(kind)); });
        surfaceCanvas_ = std::make_unique<SurfaceCanvas>(*surface_, options_.paced);
        surfaceCanvas_->setCanvasGeometry(placement().surface);
        why = surfaceCanvas_->initialize(options_.vertexShader, options_.fragmentShader);
    }
    if (why) fail(*why);
    font_ = font;
    ready_ = true;
    applyGeometry();
    surfaceCanvas_->setScene(scene());
}

Scene GLTextRenderer::scene() const {
    Scene s;
    if (!setupFlag_) s.pose = Pose{depth_, angleX_, angleY_, angleZ_};
    s.color = color_;
    s.backColor = backColor_;
    return s;
}

void GLTextRenderer::show() {
    canvas()->setScene(scene());
    canvas()->scheduleFrame();
}

int GLTextRenderer::toPixels(double twips) const {
    // A backend's surface is counted in its own logical pixels, 15 twips each at 96 dpi.
    const double perTwip = surface_ ? 1.0 / vexa::TwipsPerPixel(96) : PixelsPerTwip(window_.get());
    return static_cast<int>(std::lround(twips * perTwip));
}

GLTextRenderer::Placement GLTextRenderer::placement() const {
    // Both edges are rounded, so neighbouring controls neither overlap nor leave a gap.
    auto rect = [this](double l, double t, double w, double h) {
        const int left = toPixels(l), top = toPixels(t);
        const int right = toPixels(l + w), bottom = toPixels(t + h);
        return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    };
    Placement p;
    p.control = rect(left_, top_, width_, height_);
    // The window covers what the text may reach; the projection is still the control's.
    p.surface = p.control;
    if (reach_) {
        const TwipsRect r = reach_();
        if (r.width > 0 && r.height > 0) p.surface = rect(r.left, r.top, r.width, r.height);
    }
    return p;
}

void GLTextRenderer::applyGeometry() {
    const auto [surface, control] = placement();
    TextCanvas& c = *canvas();
    if (c.canvasGeometry() != surface) c.setCanvasGeometry(surface);
    c.setControlRect(surface == control ? QRect() : control.translated(-surface.topLeft()));
    applyVisibility();
    // A control that grows needs finer chords; one that shrinks is drawn with fewer triangles.
    if (mesh_ && wantedFlatness() != meshFlatness_) buildMesh(text_);
}

void GLTextRenderer::applyVisibility() {
    // A control without area shows nothing; X has no windows of size 0.
    const bool area = toPixels(double(left_) + width_) > toPixels(left_) &&
                      toPixels(double(top_) + height_) > toPixels(top_);
    canvas()->setCanvasVisible(visible_ && area);
}

void GLTextRenderer::putDepth(double value) {
    CheckNumber(value, "Depth");
    ensureReady();
    depth_ = value;
    // Nearer than its caller said: the curves are made finer at once rather than drawn coarse.
    if (value > nearest_) {
        nearest_ = value;
        if (mesh_ && wantedFlatness() != meshFlatness_) buildMesh(text_);
    }
    show();
}

void GLTextRenderer::putAngleX(double value) {
    CheckNumber(value, "AngleX");
    ensureReady();
    angleX_ = value;
    show();
}

void GLTextRenderer::putAngleY(double value) {
    CheckNumber(value, "AngleY");
    ensureReady();
    angleY_ = value;
    show();
}

void GLTextRenderer::putAngleZ(double value) {
    CheckNumber(value, "AngleZ");
    ensureReady();
    angleZ_ = value;
    show();
}

void GLTextRenderer::putBackColor(std::int32_t value) {
    ensureReady();
    backColor_ = value;
    show();
}

void GLTextRenderer::putColor(std::int32_t value) {
    ensureReady();
    color_ = value;
    show();
}

double GLTextRenderer::emPixelsAtReference() const {
    const qreal ratio = canvas()->canvasPixelRatio();
    const int width =
        static_cast<int>(std::lround((toPixels(double(left_) + width_) - toPixels(left_)) * ratio));
    const int height =
        static_cast<int>(std::lround((toPixels(double(top_) + height_) - toPixels(top_)) * ratio));
    const double emUnits = DesignFont(kind_).pointSize / kPointsPerUnit;
    return PixelsPerUnit(width, height) * emUnits;
}

double GLTextRenderer::wantedFlatness() const {
    // Chords within a quarter pixel where the text is nearest; at or behind the camera no em is
    // small enough for coarser ones.
    const double scale = ReferenceScale(nearest_);
    if (!(scale > 0) || !std::isfinite(scale)) return kFinestFlatnessEm;
    return FlatnessForEm(emPixelsAtReference() * scale);
}

void GLTextRenderer::buildMesh(const std::string& text) {
    const double em = emPixelsAtReference();
    meshFlatness_ = wantedFlatness();
    const QString words = QString::fromStdString(text);
    TextMesh mesh = BuildTextMesh(words, font_, meshFlatness_);
    // Most of a swing the text is much farther than its nearest: there chords twice as long
    // still keep within a quarter pixel, at fewer triangles a picture. The em's size goes
    // with ReferenceScale, the reference distance over the text's distance.
    const double coarser = meshFlatness_ * 2;
    if (coarser <= kCoarsestFlatnessEm && em > 0) {
        const double referenceDistance = kCameraDistance - kReferenceDepth;
        const double distance = referenceDistance * em * coarser / kFlatnessPixels;
        mesh.farther = std::make_shared<const TextMesh>(BuildTextMesh(words, font_, coarser));
        mesh.fartherFrom = kCameraDistance - distance;
    }
    mesh_ = std::make_shared<const TextMesh>(std::move(mesh));
    canvas()->setMesh(mesh_);
}

void GLTextRenderer::putText(const std::string& value) {
    CheckText(value);
    ensureReady();
    if (!mesh_ || value != text_ || wantedFlatness() != meshFlatness_) buildMesh(value);
    text_ = value;
    show();
}

std::size_t GLTextRenderer::meshPoints(const std::string& text) {
    CheckText(text);
    if (!qGuiApp)
        throw Failure(FailureKind::Renderer, "the text control cannot draw: no GUI application");
    // Before the first put the font is not made yet; the put makes it again, from the font
    // database this has filled.
    const QFont font = ready_ ? font_ : MakeFont(DesignFont(kind_));
    return OutlinePoints(QString::fromStdString(text), font, kFinestFlatnessEm);
}

void GLTextRenderer::putSetupFlag(bool value) {
    ensureReady();
    setupFlag_ = value;
    show();
}

void GLTextRenderer::putHeight(float twips) {
    CheckTwips(twips, "Height", true, TwipsPerPixel());
    ensureReady();
    height_ = twips;
    applyGeometry();
    show();
}

void GLTextRenderer::putWidth(float twips) {
    CheckTwips(twips, "Width", true, TwipsPerPixel());
    ensureReady();
    width_ = twips;
    applyGeometry();
    show();
}

void GLTextRenderer::putLeft(float twips) {
    CheckTwips(twips, "Left", false, TwipsPerPixel());
    ensureReady();
    left_ = twips;
    applyGeometry();
    show();
}

void GLTextRenderer::putTop(float twips) {
    CheckTwips(twips, "Top", false, TwipsPerPixel());
    ensureReady();
    top_ = twips;
    applyGeometry();
    show();
}

void GLTextRenderer::ZOrder(std::int16_t position) {
    CheckZOrder(position);
    ensureReady();
    if (position == 0) {
        canvas()->raiseCanvas();
    } else {
        canvas()->lowerCanvas();
    }
    show();
}

void GLTextRenderer::putVisible(bool value) {
    ensureReady();
    visible_ = value;
    applyVisibility();
    show();
}

}  // namespace vexa::gltext
