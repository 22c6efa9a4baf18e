#pragma once
// The saver's window on Wayland: a black layer surface on every output, on the overlay layer
// (above panels, notifications and on-screen displays), anchored to the four edges, with an
// exclusive zone of -1 (nothing makes room for it) and the keyboard held exclusively. The
// pointer is hidden over it. The chosen output's surface carries the text (WaylandTextSurface);
// the others stay black. Outputs that come, go or change are covered again in the next pass.
//
// Its coordinates are the chosen output's, in logical pixels (twips at 15 to the pixel).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SaverWindow.h"
#include "platform/wayland/WaylandTextSurface.h"

struct wl_buffer;
struct wl_surface;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace vexa::wayland {

class WaylandDisplay;
struct Output;

// Twips to a logical pixel: Qt's 96 dots per inch on Wayland.
inline constexpr float kTwipsPerPixel = 15.0f;

class WaylandSaverWindow final : public SaverWindow {
public:
    WaylandSaverWindow(WaylandDisplay& display, WindowId id);
    ~WaylandSaverWindow() override;
    WaylandSaverWindow(const WaylandSaverWindow&) = delete;
    WaylandSaverWindow& operator=(const WaylandSaverWindow&) = delete;

    void setTitle(const std::string& title) override { title_ = title; }
    void setTopmost() override {}  // the overlay layer is above everything
    void setBackgroundColor(std::int32_t bgr) override;
    // Each surface is its output's whole, whatever the move asks.
    void moveTo(float, float, float, float) override {}
    void show() override;
    void setHandlers(SaverWindowHandlers handlers) override { handlers_ = std::move(handlers); }
    TwipsRect primaryArea() override;
    WindowId id() const override { return id_; }
    DrawingSurface* textSurface() override { return &text_; }

    WaylandTextSurface& text() { return text_; }
    // The outputs covered now, by name, for tests.
    std::vector<std::string> coveredOutputs() const;

private:
    struct Cover;
    static void Configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1*);
    void sync();
    void addCover(Output& output);
    void dropCover(Cover& cover);
    void paintBlack(Cover& cover);
    void bindText();
    bool origin(wl_surface* surface, double& x, double& y) const;
    void input(const struct InputEvent& event);

    WaylandDisplay& display_;
    WindowId id_;
    std::string title_;
    std::uint32_t color_ = 0;  // 0x00RRGGBB
    bool shown_ = false;
    SaverWindowHandlers handlers_;
    std::vector<std::unique_ptr<Cover>> covers_;
    WaylandTextSurface text_;
};

}  // namespace vexa::wayland
