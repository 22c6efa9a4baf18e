#pragma once
// How the text swings: the turn and the move along the viewing axis of every frame, and the
// bounds of Depth it moves between. The saver and the preview swing alike, between bounds of
// their own; whoever makes a text control tells it the nearest Depth its swing reaches, so that
// the control's curves are fine enough there.
namespace vexa {

// Degrees added to each turning angle per frame.
inline constexpr double kTurnStep = 5.1;
// Depth added or taken per frame.
inline constexpr double kZoomStep = 0.3;

// The text moves towards high until it is beyond it, then back towards low until it is beyond
// that, and so on.
struct ZoomBounds {
    double low = 0;
    double high = 0;
};

// The last step before the turn starts at or below high, so a swing reaches one step beyond each
// bound, and no farther (a swing that starts beyond them comes back first).
constexpr double NearestDepth(ZoomBounds bounds) { return bounds.high + kZoomStep; }
constexpr double FarthestDepth(ZoomBounds bounds) { return bounds.low - kZoomStep; }

// The preview's swing, in the small picture of a settings window.
inline constexpr ZoomBounds kPreviewZoom{-8, -2};

}  // namespace vexa
