// The mesh is as fine as the control's size needs: chords within a quarter pixel of the
// curves at the nearest depth, fewer triangles for small pictures.
#include <QFont>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/TextMesh.h"
#include "theme/Messages.h"

namespace vexa::gltext {
namespace {

QFont SaverFont() { return MakeFont(DesignFont(RendererKind::Saver)); }

// The flatness is the largest gap between chord and curve, as a share of an em, and it halves in
// steps as the em grows. At 250 px a step of 0.001 gives exactly 0.25 px and still counts as fine
// enough; at 100 px, 0.002 gives 0.2 px.
TEST(MeshDetail, FlatnessStepsWithTheSizeOfAnEm) {
    struct Case {
        double emPixels;
        double flatness;
    };
    // Both ends are clamped: 1300 px gets the same 0.0005 as 500 px, and an em of 1 or even 0
    // pixels stays at 0.008.
    for (const Case& c :
         {Case{1300, 0.0005}, Case{500, 0.0005}, Case{250, 0.001}, Case{204, 0.001},
          Case{100, 0.002}, Case{40, 0.004}, Case{20, 0.008}, Case{1, 0.008}, Case{0, 0.008}}) {
        EXPECT_DOUBLE_EQ(FlatnessForEm(c.emPixels), c.flatness) << c.emPixels << " px";
    }
}

TEST(MeshDetail, ChordsStayWithinAQuarterPixelAndAreNoFinerThanNeeded) {
    // Growing by 7 percent a turn puts several sizes inside every doubling, so each step is met
    // near both of its ends.
    for (double em = 1; em <= 3000; em *= 1.07) {
        const double f = FlatnessForEm(em);
        SCOPED_TRACE(em);
        // At the finest step there is nothing finer to choose, so the quarter pixel may be
        // exceeded: 1300 px times 0.0005 is 0.65 px.
        if (f > kFinestFlatnessEm) {
            EXPECT_LE(f * em, 0.25);
        }
        // The next coarser step is twice as large and must miss the bound, or the mesh is finer
        // than it need be. At 204 px, 2 * 0.001 * 204 is 0.408, over 0.25.
        if (f < kCoarsestFlatnessEm) {
            EXPECT_GT(2 * f * em, 0.25);
        }
    }
}

// Sums half the cross product of two sides for each front triangle. The absolute value makes the
// winding irrelevant, so overlapping triangles add up instead of cancelling.
double FrontArea(const TextMesh& mesh) {
    double area = 0;
    for (const MeshLine& line : mesh.lines) {
        for (std::size_t k = line.first; k < line.first + line.frontCount; k += 3) {
            const Vertex& a = mesh.vertices[k];
            const Vertex& b = mesh.vertices[k + 1];
            const Vertex& c = mesh.vertices[k + 2];
            area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
    }
    return area;
}

// Outlines of holes count as well as outer ones, since chords shift the face's edge along both.
// The modulo joins the last point to the first.
double Perimeter(const TextMesh& mesh) {
    double length = 0;
    for (const MeshLine& line : mesh.lines) {
        for (const Contour& c : line.contours) {
            for (std::size_t i = 0, n = c.size(); i < n; ++i) {
                const QPointF d = c[(i + 1) % n] - c[i];
                length += std::hypot(d.x(), d.y());
            }
        }
    }
    return length;
}

// Every directed edge of the triangles has exactly one partner running the other way.
int OpenEdges(const TextMesh& mesh) {
    using Key = std::tuple<float, float, float>;
    // Corners match by exact float coordinates, so two triangles that share an edge must carry
    // bit-identical positions; a difference in the last digit counts as a gap.
    std::map<std::pair<Key, Key>, int> edges;
    for (std::size_t k = 0; k + 2 < mesh.vertices.size(); k += 3) {
        for (int e = 0; e < 3; ++e) {
            const Vertex& a = mesh.vertices[k + e];
            const Vertex& b = mesh.vertices[k + (e + 1) % 3];
            const Key ka{a.x, a.y, a.z}, kb{b.x, b.y, b.z};
            // A triangle with two corners in one place has an edge without length, which has no
            // direction and needs no partner.
            if (ka != kb) ++edges[{ka, kb}];
        }
    }
    int open = 0;
    for (const auto& [edge, n] : edges) {
        auto back = edges.find({edge.second, edge.first});
        // A repeated edge counts as open too, as does its partner. Taking one triangle out of a
        // closed solid leaves three open edges, one on each neighbour.
        if (n != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

class CoarseMesh : public testing::TestWithParam<int> {};

// The coarsest mesh is still a closed solid with the letters' shape: its faces lose at most a
// chord's distance along the outlines. ("#1" has no curves: the same triangles.)
TEST_P(CoarseMesh, StaysClosedAndKeepsTheShape) {
    const QString text =
        QString::fromStdString(theme::MessageText(static_cast<std::int16_t>(GetParam())));
    const TextMesh fine = BuildTextMesh(text, SaverFont());
    const TextMesh coarse = BuildTextMesh(text, SaverFont(), kCoarsestFlatnessEm);
    EXPECT_EQ(OpenEdges(coarse), 0);
    EXPECT_LE(coarse.vertices.size(), fine.vertices.size());
    // An outline moved by at most the flatness along its whole length can change the area by no
    // more than length times flatness.
    EXPECT_LE(std::abs(FrontArea(coarse) - FrontArea(fine)), Perimeter(fine) * kCoarsestFlatnessEm);
    EXPECT_NEAR(coarse.radius, fine.radius, kCoarsestFlatnessEm);
}

// Range leaves out its end, so the 1 added brings in the last message.
INSTANTIATE_TEST_SUITE_P(Messages, CoarseMesh, testing::Range(1, theme::kMessageCount + 1));

TEST(MeshDetail, RoundLettersKeepAtLeastADozenChordsAtTheCoarsest) {
    const TextMesh fine = BuildTextMesh(QStringLiteral("o"), SaverFont());
    const TextMesh coarse = BuildTextMesh(QStringLiteral("o"), SaverFont(), kCoarsestFlatnessEm);
    for (const Contour& c : coarse.lines.at(0).contours) EXPECT_GE(c.size(), 12u);
    // The coarse mesh must have less than a third of the fine one's vertices, so that coarsening
    // is seen to save work.
    EXPECT_LT(coarse.vertices.size() * 3, fine.vertices.size());
}

}  // namespace
}  // namespace vexa::gltext
