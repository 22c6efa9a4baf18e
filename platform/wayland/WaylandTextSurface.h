#pragma once
// The surface the text is drawn on: the layer surface of the chosen output, with an EGL window
// and an OpenGL context of its own. The context outlives the surfaces it draws on: when the text
// moves to another output it is made current on that output's surface.
//
// While the resolution is lowered the picture is drawn at the lowered size, in a buffer of that
// many pixels, and the compositor scales it to the output (wp_viewporter): the output's mode is
// never touched.
#include <functional>
#include <string>

#include "platform/DrawingSurface.h"

struct wl_egl_window;
struct wl_surface;
struct wp_viewport;

namespace vexa::wayland {

class WaylandDisplay;

class WaylandTextSurface final : public DrawingSurface {
public:
    explicit WaylandTextSurface(WaylandDisplay& display);
    ~WaylandTextSurface() override;
    WaylandTextSurface(const WaylandTextSurface&) = delete;
    WaylandTextSurface& operator=(const WaylandTextSurface&) = delete;

    // The surface to draw on now, its logical size and scale; surface null: none (no output).
    void bind(wl_surface* surface, wp_viewport* viewport, int width, int height, int scale);
    void setShown(bool shown);
    // Whether the picture can be drawn at a size the compositor scales (a viewporter is there).
    bool canScale() const;
    // The lowered size changed (WaylandDisplay::setLowered).
    void loweredChanged();
    wl_surface* surface() const { return surface_; }

    bool drawable() override;
    int width() override;
    int height() override;
    double scale() override;
    bool makeCurrent() override;
    void* procAddress(const char* name) override;
    void swapBuffers() override;
    void setChangedHandler(std::function<void()> changed) override {
        changed_ = std::move(changed);
    }

    // Pictures shown so far, for tests.
    int swaps() const { return swaps_; }

private:
    bool ensureContext();
    bool ensureWindow();
    void dropWindow();
    bool lowered() const;
    int deviceWidth();
    int deviceHeight();
    void changed();

    WaylandDisplay& display_;
    void* eglDisplay_ = nullptr;  // EGLDisplay
    void* config_ = nullptr;      // EGLConfig
    void* context_ = nullptr;     // EGLContext
    void* eglSurface_ = nullptr;  // EGLSurface
    bool triedContext_ = false;
    wl_egl_window* window_ = nullptr;
    int windowWidth_ = 0, windowHeight_ = 0;
    wl_surface* surface_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    bool shown_ = false;
    int swaps_ = 0;
    std::function<void()> changed_;
};

}  // namespace vexa::wayland
