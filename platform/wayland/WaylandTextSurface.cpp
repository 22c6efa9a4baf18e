/*
 * Gives OpenGL a Wayland surface to draw on: bind supplies the surface and its geometry,
 * makeCurrent creates the context once and the EGL window on demand, and swapBuffers sets the
 * scaling state and shows the picture. A new size reaches the EGL window only in makeCurrent, so
 * that call has to come before drawing after a change. The lowered size is not stored here but
 * read from the display each time.
 */
#include "platform/wayland/WaylandTextSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cmath>

#include "platform/wayland/WaylandDisplay.h"
#include "viewporter-client.h"

namespace vexa::wayland {

WaylandTextSurface::WaylandTextSurface(WaylandDisplay& display) : display_(display) {}

// The EGL surface and window go first, since destroying them needs the EGL display that
// eglTerminate shuts down.
WaylandTextSurface::~WaylandTextSurface() {
    dropWindow();
    if (eglDisplay_) {
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_) eglDestroyContext(eglDisplay_, context_);
        eglTerminate(eglDisplay_);
    }
}

bool WaylandTextSurface::ensureContext() {
    if (context_) return true;
    // A failed attempt is final: later calls return false here without going through EGL's set-up
    // again.
    if (triedContext_) return false;
    triedContext_ = true;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    eglDisplay_ = getPlatformDisplay
                      ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display_.display(), nullptr)
                      : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display_.display()));
    // Cleared on failure so that the destructor does not terminate a display that was never
    // initialised.
    if (!eglDisplay_ || !eglInitialize(eglDisplay_, nullptr, nullptr)) {
        eglDisplay_ = nullptr;
        return false;
    }
    // Desktop OpenGL, as on X11: the same shaders and the same calls.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 0,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
    EGLint count = 0;
    EGLConfig config = nullptr;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(eglDisplay_, attributes, &config, 1, &count) || count < 1) return false;
    config_ = config;
    context_ = eglCreateContext(eglDisplay_, config, EGL_NO_CONTEXT, nullptr);
    return context_ != EGL_NO_CONTEXT && context_ != nullptr;
}

// Without a viewport the lowered size is ignored here, and the picture keeps the output's own size
// and scale.
bool WaylandTextSurface::lowered() const {
    return display_.loweredWidth() > 0 && display_.loweredHeight() > 0 && canScale();
}

bool WaylandTextSurface::canScale() const { return viewport_ != nullptr; }

int WaylandTextSurface::width() { return lowered() ? display_.loweredWidth() : width_; }
int WaylandTextSurface::height() { return lowered() ? display_.loweredHeight() : height_; }
double WaylandTextSurface::scale() { return lowered() ? 1.0 : scale_; }
// Buffer pixels: a logical width of 1920 at scale 2 gives 3840, while a lowered width of 800 stays
// 800. At least 1, because an EGL window cannot be created with an empty size.
int WaylandTextSurface::deviceWidth() { return std::max(1, width() * (lowered() ? 1 : scale_)); }
int WaylandTextSurface::deviceHeight() { return std::max(1, height() * (lowered() ? 1 : scale_)); }

bool WaylandTextSurface::drawable() { return surface_ && shown_ && width_ > 0 && height_ > 0; }

void WaylandTextSurface::dropWindow() {
    if (eglSurface_) {
        // A surface that is still current is not really destroyed until it is released, so the
        // context lets go of it first. The context itself survives for the next window.
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(eglDisplay_, eglSurface_);
        eglSurface_ = nullptr;
    }
    // Destroyed after the EGL surface, which was built on it.
    if (window_) {
        wl_egl_window_destroy(window_);
        window_ = nullptr;
    }
}

bool WaylandTextSurface::ensureWindow() {
    if (!surface_) return false;
    const int w = deviceWidth(), h = deviceHeight();
    if (!window_) {
        window_ = wl_egl_window_create(surface_, w, h);
        if (!window_) return false;
        eglSurface_ = eglCreateWindowSurface(
            eglDisplay_, config_, reinterpret_cast<EGLNativeWindowType>(window_), nullptr);
        // The window is undone too, so that the next call starts afresh instead of taking a window
        // without an EGL surface for a finished one.
        if (eglSurface_ == EGL_NO_SURFACE) {
            eglSurface_ = nullptr;
            wl_egl_window_destroy(window_);
            window_ = nullptr;
            return false;
        }
    } else if (w != windowWidth_ || h != windowHeight_) {
        wl_egl_window_resize(window_, w, h, 0, 0);
    }
    windowWidth_ = w;
    windowHeight_ = h;
    return true;
}

bool WaylandTextSurface::makeCurrent() {
    if (!ensureContext()) return false;
    if (!surface_) {
        // No output to draw on: the context alone, for building what the text needs.
        return eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
    if (!ensureWindow()) return false;
    if (!eglMakeCurrent(eglDisplay_, eglSurface_, eglSurface_, context_)) return false;
    // Paced by the program, as on X11's software renderers: a swap that waited for the
    // compositor's frame callback would wait for ever on an output nobody looks at.
    eglSwapInterval(eglDisplay_, 0);
    return true;
}

void* WaylandTextSurface::procAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void WaylandTextSurface::swapBuffers() {
    if (!eglSurface_ || !surface_) return;
    // Scale and destination are pending surface state that takes effect with the commit made by
    // eglSwapBuffers, so they are set before it. An 800 by 600 buffer on a 1920 by 1080 logical
    // output gets scale 1 and destination 1920 by 1080.
    if (lowered()) {
        wl_surface_set_buffer_scale(surface_, 1);
        wp_viewport_set_destination(viewport_, width_, height_);
    } else {
        wl_surface_set_buffer_scale(surface_, scale_);
        // The pair -1, -1 unsets the destination; otherwise the one from a lowered picture would
        // stay in force.
        if (viewport_) wp_viewport_set_destination(viewport_, -1, -1);
    }
    eglSwapBuffers(eglDisplay_, eglSurface_);
    ++swaps_;
    display_.flush();
}

void WaylandTextSurface::bind(wl_surface* surface, wp_viewport* viewport, int width, int height,
                              int scale) {
    // The EGL window is tied to the old surface, so it is dropped before that pointer is replaced.
    // A mere change of size keeps it, and ensureWindow resizes it later.
    if (surface != surface_) dropWindow();
    const bool same = surface == surface_ && width == width_ && height == height_ &&
                      scale == scale_ && viewport == viewport_;
    surface_ = surface;
    viewport_ = viewport;
    width_ = width;
    height_ = height;
    scale_ = std::max(scale, 1);
    // Called last, so that a handler asking for the size or scale sees the new values.
    if (!same) changed();
}

void WaylandTextSurface::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    changed();
}

void WaylandTextSurface::loweredChanged() { changed(); }

void WaylandTextSurface::changed() {
    if (changed_) changed_();
}

}  // namespace vexa::wayland
