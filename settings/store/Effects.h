#pragma once
// The kinds of 3D motion, by the index stored as "3D Effect": the caption the Advanced page lists,
// the axes that turn and the bounds of Depth the text swings between. The saver's set-up and the
// page take them from here; a new effect is a new row.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Swing.h"

namespace vexa::settings {

struct Effect {
    const char* caption;
    bool turnX, turnY, turnZ;
    ZoomBounds zoom;
};

inline constexpr ZoomBounds kLowZoom{-8, -4};
inline constexpr ZoomBounds kMediumZoom{-10, -1};
inline constexpr ZoomBounds kHighZoom{-20, 1};

inline constexpr auto kEffects = std::to_array<Effect>({
    {"Rotate X-Axis and Zoom", true, false, false, kLowZoom},
    {"Rotate Y-Axis and Zoom", false, true, false, kLowZoom},
    {"Rotate Z-Axis and Zoom", false, false, true, kLowZoom},
    {"Rotate X & Y and Zoom", true, true, false, kLowZoom},
    {"Rotate X & Z and Zoom", true, false, true, kLowZoom},
    {"Rotate Y & Z and Zoom", false, true, true, kLowZoom},
    {"Rotate XYZ and Low Zoom", true, true, true, kLowZoom},
    {"Rotate XYZ and Med Zoom", true, true, true, kMediumZoom},
    {"Rotate XYZ and High Zoom", true, true, true, kHighZoom},
});

// The effect stored as index; none for an index outside the table (a hand-edited store).
constexpr const Effect* EffectAt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kEffects.size()) return nullptr;
    return &kEffects[static_cast<std::size_t>(index)];
}

// The nearest the text comes in any effect's swing.
constexpr double NearestEffectDepth() {
    double nearest = NearestDepth(kEffects[0].zoom);
    for (const Effect& e : kEffects) {
        if (NearestDepth(e.zoom) > nearest) nearest = NearestDepth(e.zoom);
    }
    return nearest;
}

}  // namespace vexa::settings
