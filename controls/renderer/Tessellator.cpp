/*
 * Turns closed outlines into a flat list of triangle corners by running them through one GLU
 * tessellator object. The constructor registers the callbacks once; triangulate then feeds the
 * points, and GLU answers through static functions that get the Tessellator back as their last
 * argument, because it is passed as the polygon's data. Those functions share out_, extra_ and
 * failed_, which each call sets afresh.
 */
#include "controls/renderer/Tessellator.h"

#include <GL/glu.h>

#include <new>

namespace vexa::gltext {
namespace {

// GLU takes callbacks of every kind as one untyped function pointer and calls them by the
// signature that belongs to the callback's name. The static_cast at each call makes the compiler
// check that signature before it is lost here.
template <typename F>
_GLUfuncptr Callback(F f) {
    return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

Tessellator::Tessellator() : tess_(gluNewTess()) {
    if (!tess_) throw std::bad_alloc();
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA,
                    Callback(static_cast<void (*)(GLenum, void*)>(&Tessellator::onBegin)));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA,
                    Callback(static_cast<void (*)(void*, void*)>(&Tessellator::onVertex)));
    gluTessCallback(tess_, GLU_TESS_END_DATA,
                    Callback(static_cast<void (*)(void*)>(&Tessellator::onEnd)));
    // With an edge-flag callback GLU gives plain triangles, never fans or strips.
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA,
                    Callback(static_cast<void (*)(GLboolean, void*)>(&Tessellator::onEdgeFlag)));
    gluTessCallback(
        tess_, GLU_TESS_COMBINE_DATA,
        Callback(static_cast<void (*)(const double*, void**, const float*, void**, void*)>(
            &Tessellator::onCombine)));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA,
                    Callback(static_cast<void (*)(GLenum, void*)>(&Tessellator::onError)));
    gluTessProperty(tess_, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The points all have z = 0, so the plane's normal is given and GLU need not work one out.
    gluTessNormal(tess_, 0, 0, 1);
}

Tessellator::~Tessellator() { gluDeleteTess(tess_); }

void Tessellator::triangulate(const std::vector<Contour>& contours, std::vector<QPointF>& out) {
    failed_ = false;
    out_ = &out;
    std::size_t total = 0;
    for (const Contour& c : contours) total += c.size();
    // GLU keeps pointers to the coordinates until the polygon ends: no reallocation.
    points_.clear();
    // Contours skipped below are counted too, so this is an upper bound.
    points_.reserve(total);
    extra_.clear();
    gluTessBeginPolygon(tess_, this);
    for (const Contour& c : contours) {
        // Fewer than three points enclose no area.
        if (c.size() < 3) continue;
        gluTessBeginContour(tess_);
        for (const QPointF& p : c) {
            points_.push_back({p.x(), p.y(), 0.0});
            // The first pointer is read as the coordinates, the second is handed back to onVertex;
            // one array serves for both.
            gluTessVertex(tess_, points_.back().data(), points_.back().data());
        }
        gluTessEndContour(tess_);
    }
    gluTessEndPolygon(tess_);
    out_ = nullptr;
}

void Tessellator::onBegin(unsigned, void*) {}

void Tessellator::onVertex(void* vertex, void* self) {
    const auto* p = static_cast<const double*>(vertex);
    static_cast<Tessellator*>(self)->out_->emplace_back(p[0], p[1]);
}

void Tessellator::onEnd(void*) {}

void Tessellator::onEdgeFlag(unsigned char, void*) {}

// GLU asks for a new vertex where edges cross or points merge. It keeps the pointer given in out,
// so the point goes into a deque, whose push_back leaves earlier elements where they are.
void Tessellator::onCombine(const double coords[3], void* [4], const float[4], void** out,
                            void* self) {
    auto* t = static_cast<Tessellator*>(self);
    t->extra_.push_back({coords[0], coords[1], 0.0});
    *out = t->extra_.back().data();
}

// Only noted: triangles already appended stay in the caller's vector.
void Tessellator::onError(unsigned, void* self) { static_cast<Tessellator*>(self)->failed_ = true; }

}  // namespace vexa::gltext
