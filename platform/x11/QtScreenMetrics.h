#pragma once
// The run time's screen object: the screen's size in twips and its twips per pixel, where "the
// screen" is the primary monitor (the one the server marks primary, else the first; the whole
// X screen where there are no monitors), as on a Windows machine with several monitors.
//
// Twips per pixel = 1440 / QScreen::logicalDotsPerInch of the primary screen (15 at 96 dpi), and
// the screen's size in twips = its size in Qt's logical pixels times twips per pixel, so every
// twips <-> pixel conversion of the program is in logical pixels (device pixels are logical
// pixels times the device pixel ratio). The size is asked of the X server at every call, so a
// resolution change shows at once, before Qt itself has heard of it. Needs a QGuiApplication
// with a screen; throws Failure(Platform) without one.
#include "platform/ScreenMetrics.h"

namespace vexa::x11 {

class QtScreenMetrics final : public ScreenMetrics {
public:
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;
    float leftTwips() override;
    float topTwips() override;
};

}  // namespace vexa::x11
