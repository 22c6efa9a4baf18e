/*
 * Answers size questions from the display's lowered size first and from the chosen output only
 * when none is set, so ChangeResolution takes effect in both classes at once through the shared
 * WaylandDisplay. The metrics fall back on the output's logical size, the resolution control on
 * its mode in device pixels.
 */
#include "platform/wayland/WaylandScreen.h"

#include <string>

#include "core/Failure.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/wayland/WaylandSaverWindow.h"

namespace vexa::wayland {
namespace {

struct Size {
    int width = 0, height = 0;
};

// With neither a lowered size nor an output the result is 0 by 0, so callers must expect a screen
// of no extent.
Size Logical(WaylandDisplay& display) {
    if (display.loweredWidth() > 0) return {display.loweredWidth(), display.loweredHeight()};
    const Output* o = display.chosenOutput();
    return o ? Size{o->width(), o->height()} : Size{};
}

}  // namespace

float WaylandScreenMetrics::widthTwips() {
    return static_cast<float>(Logical(display_).width) * kTwipsPerPixel;
}
float WaylandScreenMetrics::heightTwips() {
    return static_cast<float>(Logical(display_).height) * kTwipsPerPixel;
}
float WaylandScreenMetrics::twipsPerPixelX() { return kTwipsPerPixel; }
float WaylandScreenMetrics::twipsPerPixelY() { return kTwipsPerPixel; }

// The lowered size lives in the display and would outlast this object, so it is cleared here.
WaylandResolution::~WaylandResolution() { display_.setLowered(0, 0); }

std::int32_t WaylandResolution::CurrentWidth() {
    if (display_.loweredWidth() > 0) return display_.loweredWidth();
    const Output* o = display_.chosenOutput();
    return o ? o->modeWidth : 0;
}

std::int32_t WaylandResolution::CurrentHeight() {
    if (display_.loweredHeight() > 0) return display_.loweredHeight();
    const Output* o = display_.chosenOutput();
    return o ? o->modeHeight : 0;
}

void WaylandResolution::ChangeResolution(std::int32_t width, std::int32_t height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A lowered size of 0 means "not lowered" in the display, so such a request must not reach
    // setLowered.
    if (width <= 0 || height <= 0)
        throw Failure(FailureKind::Resolution, "the display cannot show " + size);
    const Output* o = display_.chosenOutput();
    if (!o) throw Failure(FailureKind::Resolution, "there is no output to show " + size);
    if (width >= o->modeWidth || (width == o->modeWidth && height == o->modeHeight)) {
        display_.setLowered(0, 0);
        return;
    }
    // Asked only after the way back to full size, which therefore works without a viewporter.
    if (!display_.viewporter())
        throw Failure(
            FailureKind::ModeRefused,
            "the Wayland compositor cannot scale a picture of " + size + " (no wp_viewporter)");
    display_.setLowered(width, height);
}

}  // namespace vexa::wayland
