#pragma once
// Solid 3D text as triangles, built on the CPU once per text and font. Model units (see
// DesignFont.h), y up, the text facing +z, the block of lines centred on the origin.
#include <QFont>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace vexa::gltext {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
};

// A closed outline of a glyph, the filled side on its left: outer outlines run
// counter-clockwise, the outlines of counters (the hole in an "o") clockwise.
using Contour = std::vector<QPointF>;

// One line of text: its triangles are vertices [first, first + front + back + walls), in that
// order of front face, back face and side walls.
struct MeshLine {
    QString text;
    std::size_t first = 0;
    std::size_t frontCount = 0;
    std::size_t backCount = 0;
    std::size_t wallCount = 0;
    double baseline = 0;  // y of the baseline
    // The ink: zero-sized at (0, baseline) for a line with nothing to draw.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<Contour> contours;

    std::size_t vertexCount() const { return frontCount + backCount + wallCount; }
};

struct TextMesh {
    std::vector<Vertex> vertices;  // plain triangles, counter-clockwise seen from outside
    std::vector<MeshLine> lines;
    double thickness = 0;  // front face at z = +thickness / 2, back face at -thickness / 2
    double lineSpacing = 0;
    double ascent = 0, descent = 0;
    double radius = 0;  // farthest vertex from the origin

    // The same text with coarser chords, for poses at Depth fartherFrom or beyond, where the
    // letters are small enough for its chords to keep within a quarter pixel of the curves.
    std::shared_ptr<const TextMesh> farther;
    double fartherFrom = -std::numeric_limits<double>::infinity();

    bool empty() const { return vertices.empty(); }
};

// How far the chords of the outlines may stray from the curves, in em. The finest keeps them
// within a pixel where an em is over a thousand pixels tall (the saver's nearest depth on a 4K
// screen); the coarsest still gives a round letter a dozen chords.
constexpr double kFinestFlatnessEm = 0.0005;
constexpr double kCoarsestFlatnessEm = 0.008;

// The flatness that keeps the chords within a quarter of a pixel of the curves where an em is
// emPixels tall: kFinestFlatnessEm times a power of two, up to kCoarsestFlatnessEm, so that a
// small change of size keeps the mesh it has.
double FlatnessForEm(double emPixels);
// The chords' distance from the curves that counts as none, in pixels.
constexpr double kFlatnessPixels = 0.25;

// Lines are separated by a carriage return; other control characters have no glyph and are
// left out.
QStringList SplitLines(const QString& text);

// The points of the outlines of text in font at flatnessEm: what BuildTextMesh turns into about
// four triangles each, and what the time it takes goes with. Only the outlines are taken.
std::size_t OutlinePoints(const QString& text, const QFont& font,
                          double flatnessEm = kFinestFlatnessEm);

// The mesh of text in font; the font's size in points sets the size of the letters.
TextMesh BuildTextMesh(const QString& text, const QFont& font,
                       double flatnessEm = kFinestFlatnessEm);

}  // namespace vexa::gltext
