/*
 * Chooses the font for each kind of control and tests that its letters can be had as outlines,
 * which the text mesh is built from. MakeFont tries the design family, then the fallbacks in their
 * order.
 */
#include "controls/renderer/DesignFont.h"

#include <QPainterPath>
#include <QRawFont>

namespace vexa::gltext {
namespace {

QFont FontOf(const QString& family, const FontChoice& choice) {
    QFont font(family);
    font.setWeight(QFont::Weight(choice.weight));
    font.setPointSizeF(choice.pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// A face we can draw: scalable, with an outline for a plain capital.
bool HasOutlines(const QFont& font) {
    // Tests the face Qt resolved, which may belong to another family than the one asked for.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || !raw.supportsCharacter(QChar('A'))) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("A"));
    return !glyphs.isEmpty() && !raw.pathForGlyph(glyphs.first()).isEmpty();
}

}  // namespace

FontChoice DesignFont(RendererKind kind) {
    if (kind == RendererKind::Saver) {
        return {"Arial Black", {"Liberation Sans", "DejaVu Sans"}, 700, 8.4};
    }
    return {"Arial", {"Liberation Sans", "DejaVu Sans"}, 400, 7.8};
}

QFont MakeFont(const FontChoice& choice) {
    QFont font = FontOf(choice.family, choice);
    if (HasOutlines(font)) return font;
    for (const QString& family : choice.fallbacks) {
        QFont fallback = FontOf(family, choice);
        if (HasOutlines(fallback)) return fallback;
    }
    // With no usable face at all the design font is returned anyway, so a caller cannot take
    // outlines for granted.
    return font;
}

}  // namespace vexa::gltext
