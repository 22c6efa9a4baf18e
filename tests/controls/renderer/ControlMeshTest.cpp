// The control builds its mesh as fine as its size needs, and builds it again only when the
// text or that need changes; where the text is far, a coarser one is drawn.
#include <gtest/gtest.h>

#include <memory>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/Projection.h"
#include "controls/renderer/TextMesh.h"
#include "core/Failure.h"
#include "tests/controls/renderer/OffscreenReference.h"
#include "tests/controls/renderer/Pictures.h"
#include "tests/controls/renderer/RendererFixture.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

using ControlMesh = RendererFixture;

TEST_F(ControlMesh, FollowsTheSizeOfTheControl) {
    const std::string text = theme::MessageText(30);
    // The preview's picture: an em of about 20 pixels at its nearest.
    control = makeControl(*host, QRect(11, 10, 103, 77), RendererKind::Preview);
    control->putText(text);
    const auto small = control->mesh();
    ASSERT_TRUE(small);
    const TextMesh finest = BuildTextMesh(QString::fromStdString(text), control->font());
    EXPECT_LT(small->vertices.size() * 2, finest.vertices.size());

    // The same text at the same size keeps its mesh.
    control->putText(text);
    EXPECT_EQ(control->mesh(), small);

    // Grown to the host's full size: finer chords, more triangles, built at the resize.
    place(*control, QRect(0, 0, 640, 480));
    const auto large = control->mesh();
    EXPECT_NE(large, small);
    EXPECT_GT(large->vertices.size(), small->vertices.size());
    EXPECT_LE(large->vertices.size(), finest.vertices.size());
    EXPECT_TRUE(waitForPaint(*control));
}

// The size of a mesh is measured from the font alone, at the finest chords whatever the
// control's size, before the control has made its window and after, and nothing is put.
TEST_F(ControlMesh, MeasuresAMeshWithoutBuildingOrPuttingIt) {
    const std::string text = theme::MessageText(6);
    const QString words = QString::fromStdString(text);
    GLTextRenderer fresh(RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver),
                         static_cast<WindowId>(host->winId()));
    const std::size_t points = fresh.meshPoints(text);
    EXPECT_EQ(points, OutlinePoints(words, MakeFont(DesignFont(RendererKind::Saver))));
    EXPECT_EQ(fresh.window(), nullptr) << "measuring made the window";
    EXPECT_EQ(fresh.getText(), "");
    EXPECT_FALSE(fresh.mesh());

    control = makeControl(*host, QRect(11, 10, 103, 77), RendererKind::Saver);
    control->putText(theme::MessageText(1));
    EXPECT_EQ(control->meshPoints(text), points) << "the control's size changes nothing";
    EXPECT_EQ(control->getText(), theme::MessageText(1));
    // The preview's control measures in the preview's own font.
    auto preview = makeControl(*host, QRect(11, 10, 103, 77), RendererKind::Preview);
    const std::size_t previewPoints = preview->meshPoints(text);
    EXPECT_EQ(previewPoints, OutlinePoints(words, MakeFont(DesignFont(RendererKind::Preview))));
    EXPECT_NE(previewPoints, points);
    // Refused as a put of it would be.
    EXPECT_THROW(fresh.meshPoints(std::string(1001, 'W')), Failure);
}

// The saver's control at 60 % of a 1024x768 screen. Its text swings from its nearest, Depth
// 1.3, out to -10 or -20: from some depth on, chords twice as long as its own still keep
// within a quarter pixel, and that mesh is drawn there. The preview's chords are as long as
// they go already.
TEST_F(ControlMesh, FarAwayTheSaverDrawsChordsTwiceAsLongThatLookTheSame) {
    const std::string text = theme::MessageText(30);
    control = makeControl(*host, QRect(13, 10, 614, 460), RendererKind::Saver);
    control->putText(text);
    const auto mesh = control->mesh();
    ASSERT_TRUE(mesh && mesh->farther);
    const TextMesh& far = *mesh->farther;
    EXPECT_LT(far.vertices.size(), mesh->vertices.size() * 9 / 10);
    // Inside the swing of effect 7 (Depth -10 to -1), which spends most of its time beyond.
    EXPECT_GT(mesh->fartherFrom, -10.0);
    EXPECT_LT(mesh->fartherFrom, ProgramNearestDepth(RendererKind::Saver));
    EXPECT_FALSE(far.farther);

    // The rule, through the projection itself: an em's height in pixels as the picture makes
    // it, times the chords' distance from the curves, at most a quarter pixel from the switch
    // on, and more just before it.
    const auto emPixels = [&](double depth) {
        Pose pose;
        pose.depth = depth;
        const double em = DesignFont(RendererKind::Saver).pointSize / kPointsPerUnit;
        const QMatrix4x4 m = Projection(pose, mesh->radius, 614, 460) * ModelView(pose);
        const QPointF low = m.map(QPointF(0, 0)), high = m.map(QPointF(0, em));
        return (high.y() - low.y()) / 2 * 460;
    };
    const double coarser = 2 * FlatnessForEm(emPixels(ProgramNearestDepth(RendererKind::Saver)));
    EXPECT_LE(coarser * emPixels(mesh->fartherFrom), kFlatnessPixels * 1.0001);
    EXPECT_GT(coarser * emPixels(mesh->fartherFrom + 0.05), kFlatnessPixels);

    auto preview = makeControl(*host, QRect(11, 10, 103, 77), RendererKind::Preview);
    preview->putText(text);
    ASSERT_TRUE(preview->mesh());
    EXPECT_FALSE(preview->mesh()->farther);

    // Where the coarser mesh begins, its picture is the finer one's but for pixels along the
    // curves, whose edges move by less than a quarter pixel.
    TextMesh nearOnly = *mesh;
    nearOnly.farther.reset();
    OffscreenReference canvas(QSize(614, 460));
    ASSERT_TRUE(canvas.ok());
    const auto draw = [&canvas](const TextMesh& m, const Scene& scene) {
        canvas.upload(m);
        return canvas.draw(scene);
    };
    for (const double turn : {0.0, 25.0, 50.0}) {
        SCOPED_TRACE(turn);
        Scene scene;
        scene.color = 0xFFFFFF;
        scene.pose.depth = mesh->fartherFrom;
        scene.pose.angleX = turn / 2;
        scene.pose.angleY = turn;
        const QImage fine = draw(nearOnly, scene);
        const QImage coarse = draw(far, scene);
        ASSERT_GT(Lit(fine), 2000) << "the text is in the picture";
        // Curved walls shade a shade apart here and there; what a person could tell apart, an
        // edge moved across a pixel's centre, is rare.
        const int lit = Lit(fine);
        EXPECT_LE(DifferingBy(fine, coarse, 8), lit / 50);
        EXPECT_LE(DifferingBy(fine, coarse, 40), lit / 100);
        // The control's own mesh draws the coarser one there, and its own just before.
        EXPECT_EQ(Differing(draw(*mesh, scene), coarse), 0);
        scene.pose.depth = mesh->fartherFrom + 0.01;
        EXPECT_EQ(Differing(draw(*mesh, scene), draw(nearOnly, scene)), 0);
    }
}

// The caller says how near its text comes; the chords are made for that depth, and a Depth put
// nearer still makes them finer at once instead of leaving them too coarse there.
TEST_F(ControlMesh, ItsChordsAreMadeForTheNearestDepthItIsTold) {
    const std::string text = theme::MessageText(30);
    const auto madeFor = [&](double nearest) {
        auto c = std::make_unique<GLTextRenderer>(RendererKind::Saver, nearest,
                                                  static_cast<WindowId>(host->winId()));
        place(*c, QRect(13, 10, 614, 460));
        c->putVisible(true);
        c->putText(text);
        return c;
    };
    const auto far = madeFor(-10);
    const auto near = madeFor(1.3);
    ASSERT_TRUE(far->mesh() && near->mesh());
    EXPECT_LT(far->mesh()->vertices.size(), near->mesh()->vertices.size());

    const auto coarse = far->mesh();
    far->putDepth(-10);
    EXPECT_EQ(far->mesh(), coarse) << "within what it was told, the mesh stays";
    far->putDepth(1.3);
    EXPECT_NE(far->mesh(), coarse);
    EXPECT_EQ(far->mesh()->vertices.size(), near->mesh()->vertices.size());
    // Once that near, it keeps the finer chords on the way back out.
    const auto fine = far->mesh();
    far->putDepth(-10);
    EXPECT_EQ(far->mesh(), fine);
    // A text at or behind the camera gets the finest chords, not the coarsest.
    const auto behind = madeFor(6.5);
    EXPECT_EQ(behind->mesh()->vertices.size(),
              BuildTextMesh(QString::fromStdString(text), behind->font(), kFinestFlatnessEm)
                  .vertices.size());
}

}  // namespace
}  // namespace vexa::gltext::test
