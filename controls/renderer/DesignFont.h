#pragma once
// The two design fonts of the text control and the scale that turns their outlines into the
// control's model units.
#include <QFont>
#include <QStringList>

#include "platform/ControlFactory.h"

namespace vexa::gltext {

struct FontChoice {
    QString family;         // the design family, matched by fontconfig
    QStringList fallbacks;  // used when fontconfig's face has no outlines for plain letters
    int weight = 400;
    double pointSize = 0;
};

FontChoice DesignFont(RendererKind kind);

// The face fontconfig picks for the design family (on a machine without Arial that is its
// metric twin or the default sans, in the design weight), or the first usable fallback.
QFont MakeFont(const FontChoice& choice);

// Model units: one unit is 8.4 points of font size, so the saver's em is 1.0 and the preview's
// 7.8 / 8.4 of that.
constexpr double kPointsPerUnit = 8.4;

}  // namespace vexa::gltext
