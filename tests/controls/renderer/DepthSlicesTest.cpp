// Pictures drawn with depth slices (the depth buffer cleared every kDepthSlices pictures), and
// partial pictures (only where the text is and was), are the pictures drawn with a full clear
// each time, over several rounds of slices, while the text turns and swings through its whole
// range of depths.
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/Shaders.h"
#include "controls/renderer/TextPainterGL.h"
#include "core/Swing.h"
#include "settings/store/Effects.h"
#include "tests/controls/renderer/Pictures.h"
#include "theme/Messages.h"

namespace vexa::gltext {
namespace {

using test::Lit;

// One step of the saver's widest swing (four of its depth steps at once), with its turn about
// every axis.
void Swing(Pose& pose, double& zoom) {
    pose.angleX += kTurnStep;
    pose.angleY += kTurnStep;
    pose.angleZ += kTurnStep;
    if (pose.depth < settings::kHighZoom.low) zoom = kZoomStep;
    if (pose.depth > settings::kHighZoom.high) zoom = -kZoomStep;
    pose.depth += zoom * 4;
}

TEST(DepthSlices, PicturesEqualThoseOfAFullClearEachTime) {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    const int w = 320, h = 240;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject sliced(w, h, format), cleared(w, h, format);
    ASSERT_TRUE(sliced.isValid() && cleared.isValid());

    const TextMesh mesh = BuildTextMesh(QString::fromStdString(theme::MessageText(30)),
                                        MakeFont(DesignFont(RendererKind::Saver)));
    TextPainterGL withSlices, withClears;
    withSlices.initialize(kVertexShader, kFragmentShader);
    withClears.initialize(kVertexShader, kFragmentShader);
    withSlices.setDepthSlices(true);
    withSlices.upload(mesh);
    withClears.upload(mesh);

    Scene scene;
    scene.color = 0x00FFFF;
    double zoom = -kZoomStep;
    for (int frame = 0; frame < 3 * TextPainterGL::kDepthSlices + 5; ++frame) {
        Swing(scene.pose, zoom);
        ASSERT_TRUE(sliced.bind());
        withSlices.paint(scene, w, h);
        ASSERT_TRUE(cleared.bind());
        withClears.paint(scene, w, h);
        const QImage a = sliced.toImage(), b = cleared.toImage();
        SCOPED_TRACE(frame);
        ASSERT_GT(Lit(b), 200) << "the text is in the picture";
        // Rounding of the depth values may settle a tie at a silhouette the other way.
        EXPECT_LE(test::Differing(a, b), Lit(b) / 500 + 2);
    }
    withSlices.release();
    withClears.release();
}

// The saver's way on a software renderer: a surface larger than the control, each picture
// drawn only where the text is and was, its depth in slices. Pixel for pixel what a full clear
// of the colour gives with the same slices (which the test above compares with full clears), so
// that no trail of an earlier picture is left anywhere, nor any depth that hides the text.
TEST(PartialPictures, EqualThoseOfAFullClearEachTime) {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    const QSize size(400, 300);
    const QRect control(100, 75, 200, 150);  // y from the bottom, as OpenGL counts
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject partial(size, format), whole(size, format);
    ASSERT_TRUE(partial.isValid() && whole.isValid());

    const TextMesh mesh = BuildTextMesh(QString::fromStdString(theme::MessageText(1)),
                                        MakeFont(DesignFont(RendererKind::Saver)));
    TextPainterGL inParts, inFull;
    inParts.initialize(kVertexShader, kFragmentShader);
    inFull.initialize(kVertexShader, kFragmentShader);
    inParts.setDepthSlices(true);
    inParts.setPartialPictures(true);
    inFull.setDepthSlices(true);
    inParts.upload(mesh);
    inFull.upload(mesh);

    Scene scene;
    scene.color = 0x00FFFF;
    double zoom = -kZoomStep;
    int smaller = 0;
    for (int frame = 0; frame < 3 * TextPainterGL::kDepthSlices + 5; ++frame) {
        Swing(scene.pose, zoom);
        ASSERT_TRUE(partial.bind());
        inParts.paint(scene, size, control);
        ASSERT_TRUE(whole.bind());
        inFull.paint(scene, size, control);
        if (inParts.lastRegion() != QRect(QPoint(0, 0), size)) ++smaller;
        const QImage a = partial.toImage(), b = whole.toImage();
        SCOPED_TRACE(frame);
        ASSERT_GT(Lit(b), 20) << "the text is in the picture";
        EXPECT_EQ(test::Differing(a, b), 0);
    }
    EXPECT_GT(smaller, 40) << "pictures drawn in part";
    inParts.release();
    inFull.release();
}

}  // namespace
}  // namespace vexa::gltext
