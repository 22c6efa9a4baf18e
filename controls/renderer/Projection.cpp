#include "controls/renderer/Projection.h"

#include <algorithm>
#include <cmath>

namespace vexa::gltext {
namespace {

// Far beyond any swing the callers make, and still well inside float range.
constexpr double kDepthLimit = 1e6;

double Distance(const Pose& pose) {
    return kCameraDistance - std::clamp(pose.depth, -kDepthLimit, kDepthLimit);
}

// Angles grow without bound; reduce them first so large values keep their precision.
float Degrees(double angle) { return static_cast<float>(std::fmod(angle, 360.0)); }

// Half the visible extent at the reference distance: the reference block fits both ways.
void HalfExtent(int width, int height, double& halfWidth, double& halfHeight) {
    const double aspect = height > 0 ? double(width) / height : 1.0;
    halfWidth = kReferenceWidth / 2;
    halfHeight = halfWidth / aspect;
    if (halfHeight < kReferenceHeight / 2) {
        halfHeight = kReferenceHeight / 2;
        halfWidth = halfHeight * aspect;
    }
}

// The frustum of the control: its left, right, bottom and top edges on the near plane.
struct Frustum {
    double halfWidth = 0, halfHeight = 0;  // at the near plane
    double nearZ = 0, farZ = 0;
};

Frustum ControlFrustum(const Pose& pose, double radius, int width, int height) {
    const double referenceDistance = kCameraDistance - kReferenceDepth;
    Frustum f;
    HalfExtent(width, height, f.halfWidth, f.halfHeight);
    const double distance = Distance(pose);
    f.nearZ = std::max(distance - radius - 0.05, 0.05);
    f.farZ = std::max(distance + radius + 0.05, f.nearZ + 1.0);
    const double sx = f.nearZ / referenceDistance;
    f.halfWidth *= sx;
    f.halfHeight *= sx;
    return f;
}

}  // namespace

double PixelsPerUnit(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    double halfWidth = 0, halfHeight = 0;
    HalfExtent(width, height, halfWidth, halfHeight);
    return width / (2 * halfWidth);
}

double ReferenceScale(double depth) {
    return (kCameraDistance - kReferenceDepth) / Distance(Pose{depth});
}

QMatrix4x4 ModelView(const Pose& pose) {
    QMatrix4x4 m;
    m.translate(0, 0, static_cast<float>(-Distance(pose)));
    m.rotate(Degrees(pose.angleX), 1, 0, 0);
    m.rotate(Degrees(pose.angleY), 0, 1, 0);
    m.rotate(Degrees(pose.angleZ), 0, 0, 1);
    return m;
}

QMatrix4x4 Projection(const Pose& pose, double radius, int width, int height) {
    const Frustum f = ControlFrustum(pose, radius, width, height);
    QMatrix4x4 p;
    p.frustum(static_cast<float>(-f.halfWidth), static_cast<float>(f.halfWidth),
              static_cast<float>(-f.halfHeight), static_cast<float>(f.halfHeight),
              static_cast<float>(f.nearZ), static_cast<float>(f.farZ));
    return p;
}

QMatrix4x4 ProjectionBeyond(const Pose& pose, double radius, int controlX, int controlY,
                            int controlWidth, int controlHeight, int surfaceWidth,
                            int surfaceHeight) {
    const Frustum f = ControlFrustum(pose, radius, controlWidth, controlHeight);
    // The control's edges stay where they were on the near plane; the surface's edges lie as
    // many of the control's pixels beyond them as the surface reaches past the control.
    const double perPixelX = controlWidth > 0 ? 2 * f.halfWidth / controlWidth : 0;
    const double perPixelY = controlHeight > 0 ? 2 * f.halfHeight / controlHeight : 0;
    const double left = -f.halfWidth - controlX * perPixelX;
    const double right = -f.halfWidth + (surfaceWidth - controlX) * perPixelX;
    const double bottom = -f.halfHeight - controlY * perPixelY;
    const double top = -f.halfHeight + (surfaceHeight - controlY) * perPixelY;
    // glFrustum's matrix, worked out in double and rounded once.
    const double n = f.nearZ, fz = f.farZ;
    const double m[16] = {2 * n / (right - left),
                          0,
                          (right + left) / (right - left),
                          0,
                          0,
                          2 * n / (top - bottom),
                          (top + bottom) / (top - bottom),
                          0,
                          0,
                          0,
                          -(fz + n) / (fz - n),
                          -2 * fz * n / (fz - n),
                          0,
                          0,
                          -1,
                          0};
    float rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = static_cast<float>(m[i]);
    return QMatrix4x4(rows);
}

}  // namespace vexa::gltext
