/*
 * Turns the design's measurements into Qt values: twips into whole pixels, packed integers into
 * QColor and a face name into a font that is installed. Nothing is kept between calls. The font
 * functions query QFontDatabase, so they need a running QGuiApplication.
 */
#include "settings/DialogLook.h"

#include <cmath>
#include <cstring>

#include <QFontDatabase>
#include <QStringList>

namespace vexa::settings {

int TwipScale::px(double twips) const { return static_cast<int>(std::lround(twips / x)); }
int TwipScale::py(double twips) const { return static_cast<int>(std::lround(twips / y)); }

QRect TwipScale::rect(double left, double top, double width, double height) const {
    // Edges are rounded, not sizes, so neighbours that touch in twips touch in pixels.
    const int l = px(left);
    const int t = py(top);
    // At 15 twips per pixel, left 100 and width 100 give edges 7 and 13, so 6 pixels; a neighbour
    // starting at 200 begins at 13.
    return QRect(l, t, px(left + width) - l, py(top + height) - t);
}

QColor BgrColor(std::int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

namespace {

QString FirstInstalled(const QStringList& families) {
    for (const QString& f : families) {
        if (QFontDatabase::hasFamily(f)) return f;
    }
    // The last family is returned unchecked as the fallback, so the list must not be empty.
    return families.back();
}

}  // namespace

QFont DesignFont(const char* face, double points, bool bold, bool underline) {
    QStringList families;
    if (std::strcmp(face, "Arial") == 0) {
        families = {"Arial", "Liberation Sans", "Arimo", "Helvetica", "DejaVu Sans", "Sans Serif"};
    } else {
        families = {"MS Sans Serif", "Liberation Sans", "Arimo",
                    "Noto Sans",     "DejaVu Sans",     "Sans Serif"};
    }
    QFont font(FirstInstalled(families));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont DialogFont() { return DesignFont("MS Sans Serif", 8.25); }

}  // namespace vexa::settings
