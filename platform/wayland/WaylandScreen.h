#pragma once
// "The screen" of the native Wayland saver is the output the text goes on: its size in logical
// pixels at 15 twips to the pixel (the lowered size while Auto Res holds), and the resolution
// control that lowers it the only way a Wayland client can: by drawing the picture at the lower
// size and having the compositor scale it up. No output's mode ever changes.
#include "platform/ResolutionChanger.h"
#include "platform/ScreenMetrics.h"

namespace vexa::wayland {

class WaylandDisplay;
class WaylandWindowSystem;

class WaylandScreenMetrics final : public ScreenMetrics {
public:
    explicit WaylandScreenMetrics(WaylandDisplay& display) : display_(display) {}
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

private:
    WaylandDisplay& display_;
};

class WaylandResolution final : public ResolutionChanger {
public:
    explicit WaylandResolution(WaylandDisplay& display) : display_(display) {}
    ~WaylandResolution() override;
    // The chosen output's size in device pixels (its mode), or the lowered size.
    std::int32_t CurrentWidth() override;
    std::int32_t CurrentHeight() override;
    // The output's own size puts the picture back at it; any smaller size draws it at that
    // size, scaled by the compositor. Refused (FailureKind::ModeRefused) where the compositor
    // cannot scale a surface.
    void ChangeResolution(std::int32_t width, std::int32_t height) override;

private:
    WaylandDisplay& display_;
};

}  // namespace vexa::wayland
