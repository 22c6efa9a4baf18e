#pragma once
// The screen's size and place in twips, the forms' unit, and how many twips make a pixel.
namespace vexa {

class ScreenMetrics {
public:
    virtual ~ScreenMetrics() = default;
    // The whole screen in twips (pixels times twips per pixel).
    virtual float widthTwips() = 0;
    virtual float heightTwips() = 0;
    // 1440 divided by the display's logical dots per inch (15 at 96 dpi).
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
    // Where that screen (the primary monitor) starts on the desktop, in twips; 0 where it is
    // the only one.
    virtual float leftTwips() { return 0; }
    virtual float topTwips() { return 0; }
};

}  // namespace vexa
