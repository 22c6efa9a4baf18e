#include "controls/renderer/TextMesh.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/Tessellator.h"

namespace vexa::gltext {
namespace {

// Outlines are taken at a large pixel size, where hinting and rounding no longer matter.
constexpr double kOutlinePixels = 1024;
// Depth of the letters, front face to back face, in em.
constexpr double kThicknessEm = 0.25;
// Neighbouring side walls that meet at a smaller angle than this are shaded as one smooth
// surface; sharper corners keep their edge.
const double kSmoothCos = std::cos(40.0 * M_PI / 180.0);

struct Flattener {
    double scale;      // pixels to model units
    double tolerance;  // in pixels
    std::vector<Contour>* out;

    QPointF map(double x, double y) const { return {x * scale, -y * scale}; }

    void point(const QPointF& p) {
        Contour& c = out->back();
        if (!c.empty()) {
            const QPointF d = p - c.back();
            if (std::abs(d.x()) < 1e-9 && std::abs(d.y()) < 1e-9) return;
        }
        c.push_back(p);
    }

    static double distanceToChord(const QPointF& p, const QPointF& a, const QPointF& b) {
        const QPointF ab = b - a;
        const double len = std::sqrt(ab.x() * ab.x() + ab.y() * ab.y());
        const QPointF ap = p - a;
        if (len < 1e-12) return std::sqrt(ap.x() * ap.x() + ap.y() * ap.y());
        return std::abs(ab.x() * ap.y() - ab.y() * ap.x()) / len;
    }

    // Cubic Bezier in pixel coordinates, split in halves until each piece is flat enough.
    void cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth) {
        // The curve strays from its chord by at most 3/4 of the farther control point's distance.
        const double flat =
            0.75 * std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3));
        if (flat <= tolerance || depth >= 16) {
            point(map(p3.x(), p3.y()));
            return;
        }
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF d = (a + b) / 2, e = (b + c) / 2;
        const QPointF m = (d + e) / 2;
        cubic(p0, a, d, m, depth + 1);
        cubic(m, e, c, p3, depth + 1);
    }

    void run(const QPainterPath& path) {
        QPointF last;
        auto finish = [&] {
            if (out->empty()) return;
            Contour& c = out->back();
            while (c.size() > 1 && std::abs(c.front().x() - c.back().x()) < 1e-9 &&
                   std::abs(c.front().y() - c.back().y()) < 1e-9) {
                c.pop_back();
            }
            if (c.size() < 3) out->pop_back();
        };
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                finish();
                out->emplace_back();
                last = QPointF(e.x, e.y);
                point(map(e.x, e.y));
            } else if (e.isLineTo()) {
                last = QPointF(e.x, e.y);
                point(map(e.x, e.y));
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                const QPointF p3(end.x, end.y);
                cubic(last, QPointF(e.x, e.y), QPointF(c2.x, c2.y), p3, 0);
                last = p3;
                i += 2;
            }
        }
        finish();
    }
};

// Winding number of the contours around p.
int Winding(const std::vector<Contour>& contours, const QPointF& p) {
    int w = 0;
    for (const Contour& c : contours) {
        for (std::size_t i = 0, n = c.size(); i < n; ++i) {
            const QPointF& a = c[i];
            const QPointF& b = c[(i + 1) % n];
            const double side =
                (b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y());
            if (a.y() <= p.y()) {
                if (b.y() > p.y() && side > 0) ++w;
            } else if (b.y() <= p.y() && side < 0) {
                --w;
            }
        }
    }
    return w;
}

// Fonts differ in which way their outer outlines run; turn every contour so that the filled
// side is on its left. A point just left of its longest edge tells which side that is.
void OrientFilledLeft(std::vector<Contour>& contours) {
    std::vector<bool> reverse(contours.size(), false);
    for (std::size_t k = 0; k < contours.size(); ++k) {
        const Contour& c = contours[k];
        std::size_t best = 0;
        double bestLen = -1;
        for (std::size_t i = 0, n = c.size(); i < n; ++i) {
            const QPointF d = c[(i + 1) % n] - c[i];
            const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
            if (len > bestLen) {
                bestLen = len;
                best = i;
            }
        }
        const QPointF a = c[best], b = c[(best + 1) % c.size()];
        const QPointF left(-(b.y() - a.y()), b.x() - a.x());  // length bestLen
        const QPointF probe = (a + b) / 2 + left * 1e-3;
        reverse[k] = Winding(contours, probe) == 0;
    }
    for (std::size_t k = 0; k < contours.size(); ++k) {
        if (reverse[k]) std::reverse(contours[k].begin(), contours[k].end());
    }
}

QPointF UnitNormal(const QPointF& a, const QPointF& b) {
    // Right of the direction of travel: outwards, as the filled side is on the left.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-12) return {0, 0};
    return {dy / len, -dx / len};
}

void Push(std::vector<Vertex>& v, const QPointF& p, double z, const QPointF& n, double nz = 0) {
    v.push_back({static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(z),
                 static_cast<float>(n.x()), static_cast<float>(n.y()), static_cast<float>(nz)});
}

void AddFaces(const std::vector<QPointF>& triangles, double half, std::vector<Vertex>& v,
              MeshLine& line) {
    const std::size_t start = v.size();
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        QPointF a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        if (cross < 0) std::swap(b, c);
        Push(v, a, half, {0, 0}, 1);
        Push(v, b, half, {0, 0}, 1);
        Push(v, c, half, {0, 0}, 1);
    }
    line.frontCount = v.size() - start;
    // The back face: the same triangles, turned round.
    for (std::size_t i = start; i < start + line.frontCount; i += 3) {
        const Vertex a = v[i], b = v[i + 1], c = v[i + 2];
        for (Vertex w : {a, c, b}) {
            w.z = static_cast<float>(-half);
            w.nz = -1;
            v.push_back(w);
        }
    }
    line.backCount = line.frontCount;
}

void AddWalls(const std::vector<Contour>& contours, double half, std::vector<Vertex>& v,
              MeshLine& line) {
    const std::size_t start = v.size();
    std::vector<QPointF> edgeNormal;
    for (const Contour& c : contours) {
        const std::size_t n = c.size();
        edgeNormal.resize(n);
        for (std::size_t i = 0; i < n; ++i) edgeNormal[i] = UnitNormal(c[i], c[(i + 1) % n]);
        // The normal of edge i at its start and at its end vertex: the mean with the
        // neighbouring edge where the outline turns gently, its own where it has a corner.
        auto at = [&](std::size_t edge, std::size_t neighbour) {
            const QPointF a = edgeNormal[edge], b = edgeNormal[neighbour];
            if (a.x() * b.x() + a.y() * b.y() < kSmoothCos) return a;
            const QPointF s = a + b;
            const double len = std::sqrt(s.x() * s.x() + s.y() * s.y());
            return len < 1e-12 ? a : s / len;
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (edgeNormal[i].isNull()) continue;
            const std::size_t next = (i + 1) % n;
            const QPointF n0 = at(i, (i + n - 1) % n), n1 = at(i, next);
            const QPointF& p = c[i];
            const QPointF& q = c[next];
            // Seen from outside: front p, back p, front q; then front q, back p, back q.
            Push(v, p, half, n0);
            Push(v, p, -half, n0);
            Push(v, q, half, n1);
            Push(v, q, half, n1);
            Push(v, p, -half, n0);
            Push(v, q, -half, n1);
        }
    }
    line.wallCount = v.size() - start;
}

// Moves the line's ink to be centred on x = 0 and to sit on its baseline.
void CentreLine(MeshLine& line) {
    if (line.contours.empty()) return;
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const Contour& c : line.contours) {
        for (const QPointF& p : c) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    const QPointF shift(-(minX + maxX) / 2, line.baseline);
    for (Contour& c : line.contours) {
        for (QPointF& p : c) p += shift;
    }
    line.minX = minX + shift.x();
    line.maxX = maxX + shift.x();
    line.minY = minY + shift.y();
    line.maxY = maxY + shift.y();
}

// The font the outlines are taken from: font at kOutlinePixels, unhinted.
QFont OutlineFont(const QFont& font) {
    QFont outlineFont = font;
    outlineFont.setPixelSize(static_cast<int>(kOutlinePixels));
    outlineFont.setHintingPreference(QFont::PreferNoHinting);
    return outlineFont;
}

// The em of font in model units.
double FontEm(const QFont& font) {
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : kPointsPerUnit;
    return points / kPointsPerUnit;
}

// The flattened outlines of one line, in model units, as they come from the font.
std::vector<Contour> LineContours(const QString& line, const QFont& outlineFont, double scale,
                                  double flatnessEm) {
    std::vector<Contour> contours;
    QPainterPath path;
    path.addText(0, 0, outlineFont, line);
    Flattener{scale, flatnessEm * kOutlinePixels, &contours}.run(path);
    return contours;
}

}  // namespace

std::size_t OutlinePoints(const QString& text, const QFont& font, double flatnessEm) {
    const QFont outlineFont = OutlineFont(font);
    const double scale = FontEm(font) / kOutlinePixels;
    std::size_t points = 0;
    for (const QString& line : SplitLines(text))
        for (const Contour& c : LineContours(line, outlineFont, scale, flatnessEm))
            points += c.size();
    return points;
}

QStringList SplitLines(const QString& text) {
    QStringList lines = text.split(QChar('\r'));
    for (QString& line : lines) {
        line.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    }
    return lines;
}

double FlatnessForEm(double emPixels) {
    double flatness = kFinestFlatnessEm;
    while (flatness * 2 <= kCoarsestFlatnessEm && flatness * 2 * emPixels <= kFlatnessPixels) {
        flatness *= 2;
    }
    return flatness;
}

TextMesh BuildTextMesh(const QString& text, const QFont& font, double flatnessEm) {
    TextMesh mesh;
    const double em = FontEm(font);
    const double scale = em / kOutlinePixels;

    const QFont outlineFont = OutlineFont(font);
    const QFontMetricsF metrics(outlineFont);
    mesh.lineSpacing = metrics.lineSpacing() * scale;
    mesh.ascent = metrics.ascent() * scale;
    mesh.descent = metrics.descent() * scale;
    mesh.thickness = kThicknessEm * em;
    const double half = mesh.thickness / 2;

    const QStringList lines = SplitLines(text);
    const double top = mesh.ascent;
    const double bottom = -static_cast<double>(lines.size() - 1) * mesh.lineSpacing - mesh.descent;
    const double shiftY = -(top + bottom) / 2;

    // The outlines of all lines first: their size tells how many vertices the mesh needs.
    mesh.lines.resize(static_cast<std::size_t>(lines.size()));
    std::size_t outlinePoints = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        MeshLine& line = mesh.lines[static_cast<std::size_t>(i)];
        line.text = lines[i];
        line.baseline = shiftY - static_cast<double>(i) * mesh.lineSpacing;
        line.minY = line.maxY = line.baseline;
        line.contours = LineContours(line.text, outlineFont, scale, flatnessEm);
        OrientFilledLeft(line.contours);
        CentreLine(line);
        for (const Contour& c : line.contours) outlinePoints += c.size();
    }
    // Front and back: about two triangles per outline point; walls: exactly two.
    mesh.vertices.reserve(outlinePoints * 13 + 64);

    Tessellator tess;
    std::vector<QPointF> triangles;
    triangles.reserve(outlinePoints * 4);
    for (MeshLine& line : mesh.lines) {
        line.first = mesh.vertices.size();
        if (line.contours.empty()) continue;
        triangles.clear();
        tess.triangulate(line.contours, triangles);
        AddFaces(triangles, half, mesh.vertices, line);
        AddWalls(line.contours, half, mesh.vertices, line);
    }

    double r2 = 0;
    for (const Vertex& v : mesh.vertices) {
        r2 = std::max(r2, double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    }
    mesh.radius = std::sqrt(r2);
    return mesh;
}

}  // namespace vexa::gltext
