#pragma once
// GLU's polygon tessellator, used on the CPU only (it makes no GL calls).
#include <QPointF>

#include <array>
#include <deque>
#include <vector>

#include "controls/renderer/TextMesh.h"

struct GLUtesselator;

namespace vexa::gltext {

class Tessellator {
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // Triangles filling the region that contours enclose under the nonzero winding rule (the
    // rule of TrueType and CFF outlines), three points each, appended to out. Overlapping and
    // crossing outlines are resolved.
    void triangulate(const std::vector<Contour>& contours, std::vector<QPointF>& out);

    // False when GLU reported an error during the last call; its result is then incomplete.
    bool ok() const { return !failed_; }

private:
    void feed(const std::vector<Contour>& contours);
    static void onBegin(unsigned type, void* self);
    static void onVertex(void* vertex, void* self);
    static void onEnd(void* self);
    static void onEdgeFlag(unsigned char flag, void* self);
    static void onCombine(const double coords[3], void* data[4], const float weight[4], void** out,
                          void* self);
    static void onError(unsigned error, void* self);

    GLUtesselator* tess_;
    std::vector<std::array<double, 3>> points_;
    std::deque<std::array<double, 3>> extra_;  // points made where outlines cross
    bool failed_ = false;
    std::vector<QPointF>* out_ = nullptr;
};

}  // namespace vexa::gltext
