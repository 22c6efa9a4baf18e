// The mesh of every message: one block per line, centred, with holes for the counters of the
// letters, closed by side walls, its normals of unit length and pointing out of the letters.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/TextMesh.h"
#include "theme/Messages.h"

namespace vexa::gltext {
namespace {

// Counters of the characters of the theme in the usual sans faces (Arial, Liberation Sans,
// DejaVu Sans): the single-storey g, the closed 4 and # have one each.
int Counters(QChar c) {
    static const std::map<char16_t, int> table = {
        {u'A', 1}, {u'B', 2}, {u'D', 1}, {u'O', 1}, {u'P', 1}, {u'Q', 1}, {u'R', 1},
        {u'a', 1}, {u'b', 1}, {u'd', 1}, {u'e', 1}, {u'g', 1}, {u'o', 1}, {u'p', 1},
        {u'q', 1}, {u'0', 1}, {u'4', 1}, {u'6', 1}, {u'8', 2}, {u'9', 1}, {u'#', 1}};
    auto it = table.find(c.unicode());
    return it == table.end() ? 0 : it->second;
}

double SignedArea(const Contour& c) {
    double a = 0;
    for (std::size_t i = 0, n = c.size(); i < n; ++i) {
        const QPointF& p = c[i];
        const QPointF& q = c[(i + 1) % n];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return a / 2;
}

// The filled area of a line's contours as Qt fills glyphs (non-zero), to test the mesh against
// an account of inside and outside that is not the one it was built with.
QPainterPath Filled(const std::vector<Contour>& contours) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Contour& c : contours) {
        path.addPolygon(QPolygonF(QList<QPointF>(c.begin(), c.end())));
        path.closeSubpath();
    }
    return path;
}

// A point well inside a closed polygon: the middle of the widest span of a scanline through it.
QPointF InsidePoint(const Contour& c) {
    double minY = c[0].y(), maxY = c[0].y();
    for (const QPointF& p : c) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    QPointF best;
    double bestSpan = -1;
    for (double f : {0.5, 0.37, 0.63, 0.25, 0.75}) {
        const double y = minY + (maxY - minY) * f + 1e-7;
        std::vector<double> xs;
        for (std::size_t i = 0, n = c.size(); i < n; ++i) {
            const QPointF& a = c[i];
            const QPointF& b = c[(i + 1) % n];
            if ((a.y() <= y) != (b.y() <= y)) {
                xs.push_back(a.x() + (y - a.y()) / (b.y() - a.y()) * (b.x() - a.x()));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i + 1] - xs[i] > bestSpan) {
                bestSpan = xs[i + 1] - xs[i];
                best = QPointF((xs[i] + xs[i + 1]) / 2, y);
            }
        }
    }
    return best;
}

bool Covered(const std::vector<Vertex>& v, std::size_t first, std::size_t count, QPointF p) {
    for (std::size_t i = first; i < first + count; i += 3) {
        const Vertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
        auto side = [&](const Vertex& s, const Vertex& t) {
            return (t.x - s.x) * (p.y() - s.y) - (t.y - s.y) * (p.x() - s.x);
        };
        const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}

double TriangleArea(const Vertex& a, const Vertex& b, const Vertex& c) {
    return ((b.x - a.x) * double(c.y - a.y) - (b.y - a.y) * double(c.x - a.x)) / 2;
}

struct Vec {
    double x, y, z;
};
Vec Sub(const Vertex& a, const Vertex& b) {
    return {a.x - double(b.x), a.y - double(b.y), a.z - double(b.z)};
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

using Key = std::tuple<float, float, float>;
Key KeyOf(const Vertex& v) { return {v.x, v.y, v.z}; }

QFont SaverFont() { return MakeFont(DesignFont(RendererKind::Saver)); }

class MessageMesh : public testing::TestWithParam<int> {
protected:
    QString text() const {
        return QString::fromStdString(theme::MessageText(static_cast<std::int16_t>(GetParam())));
    }
};

TEST_P(MessageMesh, HasOneCentredBlockPerLine) {
    const QFont font = SaverFont();
    const TextMesh mesh = BuildTextMesh(text(), font);
    const QStringList lines = text().split(QChar('\r'));
    ASSERT_FALSE(mesh.empty());
    ASSERT_EQ(mesh.lines.size(), static_cast<std::size_t>(lines.size()));

    const double em = font.pointSizeF() / kPointsPerUnit;
    double blockTop = -1e9, blockBottom = 1e9;
    for (std::size_t i = 0; i < mesh.lines.size(); ++i) {
        const MeshLine& line = mesh.lines[i];
        SCOPED_TRACE(line.text.toStdString());
        EXPECT_EQ(line.text, lines[static_cast<qsizetype>(i)]);
        ASSERT_GT(line.frontCount, 0u);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (std::size_t k = line.first; k < line.first + line.vertexCount(); ++k) {
            minX = std::min(minX, double(mesh.vertices[k].x));
            maxX = std::max(maxX, double(mesh.vertices[k].x));
            minY = std::min(minY, double(mesh.vertices[k].y));
            maxY = std::max(maxY, double(mesh.vertices[k].y));
        }
        EXPECT_NEAR((minX + maxX) / 2, 0.0, 1e-4 * em) << "line not centred";
        // The ink sits on its baseline, within the font's ascent and descent.
        EXPECT_LE(maxY, line.baseline + mesh.ascent + 1e-4);
        EXPECT_GE(minY, line.baseline - mesh.descent - 1e-4);
        if (i > 0) {
            EXPECT_NEAR(mesh.lines[i - 1].baseline - line.baseline, mesh.lineSpacing, 1e-9);
        }
        blockTop = std::max(blockTop, maxY);
        blockBottom = std::min(blockBottom, minY);
    }
    // Lines stacked by the font's own spacing (read at a size where nothing is rounded), and
    // the ink of the block about centred on the origin.
    QFont large = font;
    large.setPixelSize(2048);
    EXPECT_NEAR(mesh.lineSpacing, QFontMetricsF(large).lineSpacing() / 2048 * em, 0.002 * em);
    EXPECT_NEAR((blockTop + blockBottom) / 2, 0.0, 0.2 * em);
}

TEST_P(MessageMesh, FrontFacesLeaveTheCountersOpen) {
    const TextMesh mesh = BuildTextMesh(text(), SaverFont());
    for (const MeshLine& line : mesh.lines) {
        SCOPED_TRACE(line.text.toStdString());
        int expected = 0;
        for (QChar c : line.text) expected += Counters(c);
        int holes = 0;
        double netArea = 0;
        for (const Contour& c : line.contours) {
            const double a = SignedArea(c);
            netArea += a;
            if (a > 0) continue;
            ++holes;
            const QPointF inside = InsidePoint(c);
            EXPECT_FALSE(Covered(mesh.vertices, line.first, line.frontCount, inside))
                << "counter filled at " << inside.x() << "," << inside.y();
        }
        EXPECT_EQ(holes, expected);
        // The front face covers exactly the ink: outer outlines less their counters.
        double faceArea = 0;
        for (std::size_t k = line.first; k < line.first + line.frontCount; k += 3) {
            const double a =
                TriangleArea(mesh.vertices[k], mesh.vertices[k + 1], mesh.vertices[k + 2]);
            EXPECT_GE(a, 0) << "front triangle turned away";
            faceArea += a;
        }
        EXPECT_NEAR(faceArea, netArea, 1e-3 * netArea);
    }
}

TEST_P(MessageMesh, SideWallsCloseTheSolid) {
    const TextMesh mesh = BuildTextMesh(text(), SaverFont());
    const float front = static_cast<float>(mesh.thickness / 2);
    for (const MeshLine& line : mesh.lines) {
        SCOPED_TRACE(line.text.toStdString());
        // Directed edges of every triangle of the line: in a closed, consistently turned
        // surface each edge appears once each way.
        std::map<std::pair<Key, Key>, int> edges;
        for (std::size_t k = line.first; k < line.first + line.vertexCount(); k += 3) {
            for (int e = 0; e < 3; ++e) {
                const Key a = KeyOf(mesh.vertices[k + e]);
                const Key b = KeyOf(mesh.vertices[k + (e + 1) % 3]);
                if (a != b) ++edges[{a, b}];
            }
        }
        int open = 0;
        for (const auto& [edge, n] : edges) {
            auto back = edges.find({edge.second, edge.first});
            if (n != 1 || back == edges.end() || back->second != 1) ++open;
        }
        EXPECT_EQ(open, 0) << "edges without exactly one opposite";
        // Every outline edge has its wall: the wall's edge along the front face runs back
        // against the outline's direction, as it meets the front face there.
        int missing = 0;
        for (const Contour& c : line.contours) {
            for (std::size_t i = 0, n = c.size(); i < n; ++i) {
                const Key p{float(c[i].x()), float(c[i].y()), front};
                const Key q{float(c[(i + 1) % n].x()), float(c[(i + 1) % n].y()), front};
                if (!edges.count({p, q}) || !edges.count({q, p})) ++missing;
            }
        }
        EXPECT_EQ(missing, 0);
    }
}

TEST_P(MessageMesh, NormalsAreUnitAndPointOutwards) {
    const TextMesh mesh = BuildTextMesh(text(), SaverFont());
    for (const MeshLine& line : mesh.lines) {
        SCOPED_TRACE(line.text.toStdString());
        const QPainterPath filled = Filled(line.contours);
        int bad = 0;
        for (std::size_t k = line.first; k < line.first + line.vertexCount(); k += 3) {
            const Vertex &a = mesh.vertices[k], &b = mesh.vertices[k + 1],
                         &c = mesh.vertices[k + 2];
            Vec g = Cross(Sub(b, a), Sub(c, a));
            const double len = Length(g);
            if (len < 1e-12) continue;
            g = {g.x / len, g.y / len, g.z / len};
            for (const Vertex* v : {&a, &b, &c}) {
                const Vec n{v->nx, v->ny, v->nz};
                if (std::abs(Length(n) - 1) > 1e-5) ++bad;
                // A smoothed normal leans at most half the smoothing angle off its face.
                if (n.x * g.x + n.y * g.y + n.z * g.z < std::cos(21.0 * M_PI / 180)) ++bad;
            }
            if (std::abs(g.z) > 0.999) {
                // Faces: the front one looks to +z, the back one to -z.
                if ((g.z > 0) != (a.z > 0)) ++bad;
                continue;
            }
            // Walls: a step along the normal leaves the letter, a step against it enters.
            const double step = 1e-4;
            const QPointF mid((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
            const QPointF out = mid + QPointF(g.x, g.y) * step;
            const QPointF in = mid - QPointF(g.x, g.y) * step;
            if (filled.contains(out) || !filled.contains(in)) ++bad;
        }
        EXPECT_EQ(bad, 0);
    }
}

// What OutlinePoints counts is what the mesh is built from, at each chord length.
TEST_P(MessageMesh, OutlinePointsAreTheMeshsOutlines) {
    const QFont font = SaverFont();
    for (const double flatness : {kFinestFlatnessEm, kCoarsestFlatnessEm}) {
        const TextMesh mesh = BuildTextMesh(text(), font, flatness);
        std::size_t points = 0;
        for (const MeshLine& line : mesh.lines)
            for (const Contour& c : line.contours) points += c.size();
        EXPECT_EQ(OutlinePoints(text(), font, flatness), points) << flatness;
        EXPECT_GT(points, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(AllMessages, MessageMesh, testing::Range(1, theme::kMessageCount + 1),
                         [](const testing::TestParamInfo<int>& p) {
                             return "Message" + std::to_string(p.param);
                         });

TEST(TextMesh, CounterOfAnOIsAHole) {
    const TextMesh mesh = BuildTextMesh(QStringLiteral("o"), SaverFont());
    ASSERT_EQ(mesh.lines.size(), 1u);
    const MeshLine& line = mesh.lines[0];
    ASSERT_EQ(line.contours.size(), 2u);
    const double outer = std::max(SignedArea(line.contours[0]), SignedArea(line.contours[1]));
    const double inner = std::min(SignedArea(line.contours[0]), SignedArea(line.contours[1]));
    double face = 0;
    for (std::size_t k = line.first; k < line.first + line.frontCount; k += 3) {
        face += TriangleArea(mesh.vertices[k], mesh.vertices[k + 1], mesh.vertices[k + 2]);
    }
    EXPECT_LT(inner, 0);
    EXPECT_LT(face, 0.8 * outer);
    EXPECT_NEAR(face, outer + inner, 1e-3 * outer);
}

TEST(TextMesh, CurvesAreFlattenedFinely) {
    // Neighbouring points of the outline of an "o" turn by only a few degrees each.
    const TextMesh mesh = BuildTextMesh(QStringLiteral("o"), SaverFont());
    for (const Contour& c : mesh.lines.at(0).contours) {
        ASSERT_GT(c.size(), 48u);
        double worst = 0;
        for (std::size_t i = 0, n = c.size(); i < n; ++i) {
            const QPointF a = c[(i + n - 1) % n], b = c[i], d = c[(i + 1) % n];
            const double turn =
                std::abs(std::atan2((b - a).x() * (d - b).y() - (b - a).y() * (d - b).x(),
                                    QPointF::dotProduct(b - a, d - b)));
            worst = std::max(worst, turn);
        }
        EXPECT_LT(worst * 180 / M_PI, 8.0);
    }
}

TEST(TextMesh, LinesSplitAtCarriageReturnsOnly) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"Be\rContent", {"Be", "Content"}},
        {"Be\r\nContent", {"Be", "Content"}},  // a line feed has no glyph
        {"One\nLine", {"OneLine"}},
        {"Ends\r", {"Ends", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(QString::fromLatin1(c.text)), c.lines) << c.text;
    }
}

TEST(TextMesh, EmptyLinesKeepTheirPlace) {
    const QFont font = SaverFont();
    const TextMesh empty = BuildTextMesh(QString(), font);
    EXPECT_TRUE(empty.empty());
    ASSERT_EQ(empty.lines.size(), 1u);

    // A blank middle line still pushes the last line down by two line spacings.
    const TextMesh gap = BuildTextMesh(QStringLiteral("Be\r\rHonest"), font);
    ASSERT_EQ(gap.lines.size(), 3u);
    EXPECT_EQ(gap.lines[1].vertexCount(), 0u);
    EXPECT_NEAR(gap.lines[0].baseline - gap.lines[2].baseline, 2 * gap.lineSpacing, 1e-9);
    EXPECT_NEAR((gap.lines[0].baseline + gap.lines[2].baseline) / 2, (gap.descent - gap.ascent) / 2,
                1e-9);
}

TEST(DesignFonts, SaverFaceIsHeavierAndLarger) {
    const QFont saver = SaverFont();
    const QFont preview = MakeFont(DesignFont(RendererKind::Preview));
    EXPECT_GE(QFontInfo(saver).weight(), int(QFont::Bold));
    EXPECT_LT(QFontInfo(preview).weight(), int(QFont::DemiBold));
    // Same letters, the saver's at 8.4 points and heavy, the preview's at 7.8 points.
    const TextMesh a = BuildTextMesh(QStringLiteral("Morvane"), saver);
    const TextMesh b = BuildTextMesh(QStringLiteral("Morvane"), preview);
    EXPECT_NEAR(a.lineSpacing / b.lineSpacing, 8.4 / 7.8, 0.1);
    EXPECT_GT(a.lines[0].maxX - a.lines[0].minX, b.lines[0].maxX - b.lines[0].minX);
}

}  // namespace
}  // namespace vexa::gltext
