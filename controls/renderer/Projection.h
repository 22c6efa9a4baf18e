#pragma once
// Where the camera stands and how the text is placed in front of it. CPU only.
#include <QMatrix4x4>

namespace vexa::gltext {

// The camera looks down -z from this distance in front of Depth 0, so the text sits at
// z = Depth - kCameraDistance in eye space.
constexpr double kCameraDistance = 6.0;
// At this Depth a block of kReferenceWidth by kReferenceHeight model units (the widest
// three-line message of the saver's font, with a small margin) just fits the control.
constexpr double kReferenceDepth = -4.0;
constexpr double kReferenceWidth = 6.4;
constexpr double kReferenceHeight = 4.0;

// The placement of the text for one picture.
struct Pose {
    double depth = kReferenceDepth;
    double angleX = 0, angleY = 0, angleZ = 0;  // degrees, any finite value
};

// Model to eye: turned about Z, then Y, then X, then moved to its depth.
QMatrix4x4 ModelView(const Pose& pose);

// How many pixels one model unit spans at the reference depth in a viewport of width by height
// pixels; a text at Depth d is ReferenceScale(d) times that.
double PixelsPerUnit(int width, int height);
double ReferenceScale(double depth);

// Eye to clip for a viewport of width by height pixels. radius bounds the text around its
// centre; near and far hug it for the best use of the depth buffer.
QMatrix4x4 Projection(const Pose& pose, double radius, int width, int height);

// The same camera for a viewport of surfaceWidth by surfaceHeight pixels of which control (x, y
// from the bottom left, as OpenGL counts) is the rectangle the projection above is made for:
// the text keeps its size and place in the control, and what lies beyond the control is drawn
// around it, up to the edges of the surface.
QMatrix4x4 ProjectionBeyond(const Pose& pose, double radius, int controlX, int controlY,
                            int controlWidth, int controlHeight, int surfaceWidth,
                            int surfaceHeight);

}  // namespace vexa::gltext
