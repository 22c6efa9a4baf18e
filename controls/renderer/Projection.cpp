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
    const double referenceDistance = kCameraDistance - kReferenceDepth;
    double halfWidth = 0, halfHeight = 0;
    HalfExtent(width, height, halfWidth, halfHeight);
    const double distance = Distance(pose);
    const double nearZ = std::max(distance - radius - 0.05, 0.05);
    const double farZ = std::max(distance + radius + 0.05, nearZ + 1.0);
    const double sx = nearZ / referenceDistance;
    QMatrix4x4 p;
    p.frustum(static_cast<float>(-halfWidth * sx), static_cast<float>(halfWidth * sx),
              static_cast<float>(-halfHeight * sx), static_cast<float>(halfHeight * sx),
              static_cast<float>(nearZ), static_cast<float>(farZ));
    return p;
}

}  // namespace vexa::gltext
