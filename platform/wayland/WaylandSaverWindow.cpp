/*
 * Puts one layer surface on each announced output and hands the chosen output's surface to the
 * text control, while the rest get a buffer of one colour. Work starts from callbacks set on the
 * display: changes of outputs run sync, which adds and drops covers, and bindText, which picks the
 * cover that carries the text. A surface cannot be drawn until its configure event brings a size,
 * so painting and binding both depend on that flag. Closing is only flagged in its listener and
 * acted on by the next sync.
 */
#include "platform/wayland/WaylandSaverWindow.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/kit/UniqueFd.h"
#include "platform/wayland/WaylandDisplay.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace vexa::wayland {

// One output's surface and the protocol objects that belong to it. Each lives on the heap through
// a unique_ptr because its address is the layer surface's listener data, which must stay the same
// when the vector grows or shifts.
struct WaylandSaverWindow::Cover {
    WaylandSaverWindow* window = nullptr;
    std::uint32_t global = 0;  // of its output
    // Set to null when the output is about to go, which marks the cover for dropping in the same
    // callback.
    Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* viewport = nullptr;
    // Owned here; null while the text control draws on this surface, and after a change of colour
    // until the next paint.
    wl_buffer* buffer = nullptr;
    // The size the buffer was made at, in device pixels, compared in paintBlack to tell whether it
    // can be used again.
    int bufferWidth = 0, bufferHeight = 0;
    int width = 0, height = 0;  // as configured, logical pixels
    bool configured = false;
    bool closed = false;
};

namespace {

// A buffer of one colour, width by height pixels.
wl_buffer* SolidBuffer(wl_shm* shm, int width, int height, std::uint32_t rgb) {
    // Four bytes to a pixel: 1920 by 1080 gives a stride of 7680 and a size of 8294400 bytes.
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const UniqueFd fd(memfd_create("vexascr-black", MFD_CLOEXEC));
    if (!fd) return nullptr;
    if (ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
    // A new file is all zeros, which is black already.
    if (rgb != 0) {
        // If the mapping fails the fill is skipped and the buffer stays black, so the output is
        // covered all the same.
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (data != MAP_FAILED) {
            auto* pixels = static_cast<std::uint32_t*>(data);
            std::fill(pixels, pixels + size / 4, rgb | 0xFF000000u);
            munmap(data, size);
        }
    }
    // The pool's memory is the compositor's once the request is sent; this end is closed.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.get(), static_cast<std::int32_t>(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool object can go at once.
    wl_shm_pool_destroy(pool);
    return buffer;
}

}  // namespace

// The callbacks are set before sync and the roundtrip, so that events handled during the roundtrip
// already reach this object. They capture this, and the destructor must clear them.
WaylandSaverWindow::WaylandSaverWindow(WaylandDisplay& display, WindowId id)
    : display_(display), id_(id), text_(display) {
    display_.setOutputsChanged([this] {
        sync();
        if (handlers_.monitorsChanged) handlers_.monitorsChanged();
    });
    display_.setOutputRemoved([this](Output& output) {
        // The Output is still valid here but not after the callback returns, so every pointer to
        // it is cleared and the covers left without one are dropped now.
        for (auto& c : covers_)
            if (c->output == &output) c->output = nullptr;
        covers_.erase(std::remove_if(covers_.begin(), covers_.end(),
                                     [this](const std::unique_ptr<Cover>& c) {
                                         if (c->output) return false;
                                         dropCover(*c);
                                         return true;
                                     }),
                      covers_.end());
        bindText();
    });
    display_.setLoweredChanged([this] { text_.loweredChanged(); });
    display_.setSurfaceOrigin(
        [this](wl_surface* s, double& x, double& y) { return origin(s, x, y); });
    display_.setInputSink([this](const InputEvent& e) { input(e); });
    sync();
    // Each surface's first configure, so that the text's output has its size before the text
    // control is placed.
    display_.roundtrip();
    bindText();
}

// The callbacks go first, since the display is only referenced and can outlive this window. The
// text lets go of its surface before the covers destroy it, and the flush sends the destroy
// requests.
WaylandSaverWindow::~WaylandSaverWindow() {
    display_.setOutputsChanged({});
    display_.setOutputRemoved({});
    display_.setLoweredChanged({});
    display_.setSurfaceOrigin({});
    display_.setInputSink({});
    text_.bind(nullptr, nullptr, 0, 0, 1);
    for (auto& c : covers_) dropCover(*c);
    covers_.clear();
    display_.flush();
}

void WaylandSaverWindow::setBackgroundColor(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    // Swaps the red and blue bytes: 0x00FF0000, blue in BGR order, becomes 0x000000FF in the RGB
    // order that SolidBuffer fills with.
    color_ = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    for (auto& c : covers_) {
        // paintBlack reuses a buffer whose size fits without looking at its colour, so the old one
        // has to go for the new colour to show.
        if (c->buffer) wl_buffer_destroy(c->buffer);
        c->buffer = nullptr;
        if (shown_) paintBlack(*c);
    }
}

// Records the size the compositor chose, in logical pixels, and answers with a commit or a
// rebinding. The acknowledgement comes first because it takes effect with the next commit of the
// surface.
void WaylandSaverWindow::Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                                   std::uint32_t width, std::uint32_t height) {
    auto* cover = static_cast<Cover*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    cover->configured = true;
    cover->width = static_cast<int>(width);
    cover->height = static_cast<int>(height);
    if (cover->output) {
        // From here on the output's width() and height() give this size instead of the mode
        // divided by the scale.
        cover->output->logicalWidth = cover->width;
        cover->output->logicalHeight = cover->height;
    }
    WaylandSaverWindow& self = *cover->window;
    if (self.text_.surface() == cover->surface) {
        self.bindText();
    } else if (self.shown_) {
        self.paintBlack(*cover);
    } else {
        // Before show there is nothing to draw, but the commit still applies the acknowledged
        // configure.
        wl_surface_commit(cover->surface);
    }
}

void WaylandSaverWindow::Closed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took the surface away (its output is going): it is dropped with the output,
    // or made again by the next look at the outputs.
    static_cast<Cover*>(data)->closed = true;
}

void WaylandSaverWindow::addCover(Output& output) {
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const zwlr_layer_surface_v1_listener listener = {Configure, Closed};
    auto cover = std::make_unique<Cover>();
    cover->window = this;
    cover->global = output.global;
    cover->output = &output;
    cover->surface = wl_compositor_create_surface(display_.compositor());
    if (display_.viewporter())
        cover->viewport = wp_viewporter_get_viewport(display_.viewporter(), cover->surface);
    cover->layer =
        zwlr_layer_shell_v1_get_layer_surface(display_.layerShell(), cover->surface, output.proxy,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vexascr");
    zwlr_layer_surface_v1_add_listener(cover->layer, &listener, cover.get());
    // Size 0 by 0 with all four edges: the output's whole.
    zwlr_layer_surface_v1_set_size(cover->layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        cover->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        cover->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // The first commit has no buffer: the compositor answers with the size.
    wl_surface_commit(cover->surface);
    covers_.push_back(std::move(cover));
}

// Frees the cover's objects in dependency order: the text stops using the surface first, then the
// viewport and layer surface go before the wl_surface they extend. The reset leaves null handles;
// callers erase the entry themselves.
void WaylandSaverWindow::dropCover(Cover& cover) {
    if (text_.surface() == cover.surface) text_.bind(nullptr, nullptr, 0, 0, 1);
    if (cover.viewport) wp_viewport_destroy(cover.viewport);
    if (cover.layer) zwlr_layer_surface_v1_destroy(cover.layer);
    if (cover.surface) wl_surface_destroy(cover.surface);
    if (cover.buffer) wl_buffer_destroy(cover.buffer);
    cover = Cover{};
}

void WaylandSaverWindow::paintBlack(Cover& cover) {
    // A cover not yet configured is skipped here; once shown_ is set, Configure paints it when its
    // size arrives.
    if (!cover.configured || !cover.surface) return;
    // A buffer of the output's own size in device pixels: a compositor that scales a smaller
    // one (wlroots' software renderer) may leave its last column uncovered.
    const int scale = cover.output ? cover.output->scale : 1;
    // A cover of 1280 by 720 at scale 2 gets a buffer of 2560 by 1440. The floor of 1 keeps a zero
    // size from asking for an empty buffer, which the protocol rejects.
    const int w = std::max(cover.width * scale, 1);
    const int h = std::max(cover.height * scale, 1);
    if (!cover.buffer || cover.bufferWidth != w || cover.bufferHeight != h) {
        if (cover.buffer) wl_buffer_destroy(cover.buffer);
        cover.buffer = SolidBuffer(display_.shm(), w, h, color_);
        cover.bufferWidth = w;
        cover.bufferHeight = h;
    }
    if (!cover.buffer) return;
    // Minus one for both unsets the destination, so a size left from lowered text drawing no
    // longer applies and the surface measures the buffer divided by its scale.
    if (cover.viewport) wp_viewport_set_destination(cover.viewport, -1, -1);
    wl_surface_set_buffer_scale(cover.surface, scale);
    wl_surface_attach(cover.surface, cover.buffer, 0, 0);
    wl_surface_damage(cover.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cover.surface);
}

// Brings the covers in line with the display's outputs. Closed ones are dropped before the search,
// so an output that is still there counts as uncovered and gets a new surface in the same call.
void WaylandSaverWindow::sync() {
    // Surfaces the compositor closed go; every output without a surface gets one.
    covers_.erase(std::remove_if(covers_.begin(), covers_.end(),
                                 [this](const std::unique_ptr<Cover>& c) {
                                     if (!c->closed) return false;
                                     dropCover(*c);
                                     return true;
                                 }),
                  covers_.end());
    for (Output* o : display_.outputs()) {
        const bool covered = std::any_of(covers_.begin(), covers_.end(),
                                         [o](const auto& c) { return c->output == o; });
        if (!covered) addCover(*o);
    }
    display_.flush();
    bindText();
}

// Moves the text to the chosen output's cover. The old surface is released before the new one is
// bound, and the call can be repeated whenever outputs or sizes change.
void WaylandSaverWindow::bindText() {
    Output* chosen = display_.chosenOutput();
    Cover* textCover = nullptr;
    for (auto& c : covers_)
        if (chosen && c->output == chosen) textCover = c.get();
    // The output that had the text is black again.
    for (auto& c : covers_) {
        if (c.get() != textCover && text_.surface() == c->surface) {
            text_.bind(nullptr, nullptr, 0, 0, 1);
            if (shown_) paintBlack(*c);
        }
    }
    // Without a cover the text is unbound; with one that has no size yet, binding is put off.
    if (!textCover || !textCover->configured) {
        if (!textCover) text_.bind(nullptr, nullptr, 0, 0, 1);
        return;
    }
    if (textCover->buffer) {
        // The EGL window brings buffers of its own.
        wl_buffer_destroy(textCover->buffer);
        textCover->buffer = nullptr;
    }
    text_.bind(textCover->surface, textCover->viewport, textCover->width, textCover->height,
               chosen->scale);
}

void WaylandSaverWindow::show() {
    if (shown_) return;
    // Set before painting, so that a configure arriving later paints its cover too.
    shown_ = true;
    for (auto& c : covers_)
        if (c->surface != text_.surface()) paintBlack(*c);
    text_.setShown(true);
    display_.flush();
}

// The text surface's size in twips from a zero origin: 1920 by 1080 gives 28800 by 16200. A size
// that is not positive counts as 0.
TwipsRect WaylandSaverWindow::primaryArea() {
    const int w = text_.width() > 0 ? text_.width() : 0;
    const int h = text_.height() > 0 ? text_.height() : 0;
    return {0, 0, static_cast<float>(w) * kTwipsPerPixel, static_cast<float>(h) * kTwipsPerPixel};
}

std::vector<std::string> WaylandSaverWindow::coveredOutputs() const {
    std::vector<std::string> names;
    for (const auto& c : covers_)
        if (c->output && c->configured) names.push_back(c->output->name);
    return names;
}

// Finds the output's place from the surface the pointer is on. When no cover matches, it returns
// false and leaves x and y as they were.
bool WaylandSaverWindow::origin(wl_surface* surface, double& x, double& y) const {
    for (const auto& c : covers_) {
        if (c->surface == surface && c->output) {
            x = c->output->x;
            y = c->output->y;
            return true;
        }
    }
    return false;
}

void WaylandSaverWindow::input(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::Key:
            // The event carries no key code, so the handler gets zeros and learns only that a key
            // was pressed.
            if (handlers_.keyDown) handlers_.keyDown(0, 0);
            break;
        case InputEvent::Kind::Button:
        case InputEvent::Kind::Wheel:
            if (handlers_.click) handlers_.click();
            break;
        case InputEvent::Kind::Enter:
        case InputEvent::Kind::Motion: {
            // In the chosen output's coordinates, as the window's are.
            Output* chosen = display_.chosenOutput();
            // With the chosen output at x 1920, a pointer at 2000 is reported as 80 pixels, or
            // 1200 twips. On an output to the left of it the result is negative.
            const double ox = chosen ? chosen->x : 0, oy = chosen ? chosen->y : 0;
            if (handlers_.mouseMove)
                handlers_.mouseMove(0, 0, static_cast<float>((event.x - ox) * kTwipsPerPixel),
                                    static_cast<float>((event.y - oy) * kTwipsPerPixel));
            break;
        }
    }
}

}  // namespace vexa::wayland
