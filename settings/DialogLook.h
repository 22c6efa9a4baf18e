#pragma once
// Twips to logical pixels, the dialog's fonts and its 0x00BBGGRR colours.
#include <cstdint>

#include <QColor>
#include <QFont>
#include <QRect>

namespace vexa::settings {

// Twips per logical pixel of the screen the dialog is on (15 at 96 dpi).
struct TwipScale {
    float x = 15;
    float y = 15;
    int px(double twips) const;  // horizontal
    int py(double twips) const;  // vertical
    // A design rectangle in twips, as pixels.
    QRect rect(double left, double top, double width, double height) const;
};

// A colour given as blue in the high byte and red in the low byte.
QColor BgrColor(std::int32_t bgr);

// The design's faces with the installed stand-ins: "Arial" is Liberation Sans (same metrics),
// "MS Sans Serif" a plain sans of similar width.
QFont DesignFont(const char* face, double points, bool bold = false, bool underline = false);

// The dialog's own font, for every control that names no other.
QFont DialogFont();

}  // namespace vexa::settings
