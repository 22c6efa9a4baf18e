// The saver's text drawn beyond its control's rectangle: over the whole swing of the nearest
// effects, every picture on the screen is the same pose drawn without any clip, on a canvas as
// large as the window, with the projection made for the control (what render-text --control
// draws); and a picture that stays inside the control is the picture of the control alone.
// The swing is stepped through whole, and the screen is compared where the reach matters: at
// every pose whose unclipped picture leaves the control, and at the swing's ends.
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "controls/renderer/DesignFont.h"
#include "core/Swing.h"
#include "tests/controls/renderer/OffscreenReference.h"
#include "tests/controls/renderer/Pictures.h"
#include "tests/controls/renderer/RendererFixture.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

// Lit pixels of image (RGB32) outside inner. Read by the line: every pose of the swing is asked.
int LitOutside(const QImage& image, const QRect& inner) {
    if (image.format() != QImage::Format_RGB32)
        return LitOutside(image.convertToFormat(QImage::Format_RGB32), inner);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool crossing = y >= inner.top() && y <= inner.bottom();
        for (int x = 0; x < image.width(); ++x) {
            if (crossing && x >= inner.left() && x <= inner.right()) {
                x = inner.right();
                continue;
            }
            // Most of the window is black: that is told apart without the grey's sums.
            if ((line[x] & 0xFFFFFFu) != 0 && qGray(line[x]) > 8) ++n;
        }
    }
    return n;
}

struct Swing {
    const char* name;
    double low, high;  // the effect's zoom bounds
};

class Reach : public RendererFixture {
protected:
    // The saver's window at 1024x768 is the host; its text control takes 60 % of it, in the
    // middle, as at the default settings.
    void SetUp() override {
        RendererFixture::SetUp();
        host->setGeometry(window);
        QCoreApplication::processEvents();
    }
    const QRect window{0, 0, 1024, 768};
    const QRect controlRect{205, 154, 614, 460};
};

TEST_F(Reach, EveryPictureOfTheSwingIsTheUnclippedPoseAndSomeReachBeyondTheControl) {
    auto saver = std::make_unique<GLTextRenderer>(
        RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver),
        static_cast<WindowId>(host->winId()), RendererOptions{}, [this] {
            const auto tpp = static_cast<float>(TwipsPerPixel());
            return TwipsRect{window.left() * tpp, window.top() * tpp, window.width() * tpp,
                             window.height() * tpp};
        });
    place(*saver, controlRect);
    saver->putBackColor(0);
    saver->putSetupFlag(false);
    saver->ZOrder(1);
    saver->putVisible(true);
    ASSERT_TRUE(waitForPaint(*saver));
    EXPECT_EQ(saver->window()->geometry(), window) << "the surface is the whole window";

    OffscreenReference reference(window.size());
    ASSERT_TRUE(reference.ok());

    // "Morvane", the widest line, and three-line messages, the tallest.
    int beyond[2] = {0, 0};
    for (int message : {1, 4, 7, 10, 30}) {
        saver->putText(theme::MessageText(static_cast<std::int16_t>(message)));
        reference.upload(*saver->mesh());
        for (int effect = 0; effect < 2; ++effect) {
            const Swing swing =
                effect == 0 ? Swing{"effect 7", -10, -1} : Swing{"effect 8", -20, 1};
            SCOPED_TRACE(testing::Message() << "message " << message << ", " << swing.name);
            // The saver's steps: every axis turns 5.1 degrees, the depth moves 0.3 and turns
            // back past a bound; one swing out and in, from -4, the control's start.
            // A pose inside the control is the control's own picture (ReachProjection below),
            // so the screen is read where the text leaves it, and at the turns and the last
            // step, where the swing is nearest, farthest and back at its start.
            Scene scene;
            scene.color = 0x00FFFF;
            scene.pose.depth = -4;
            double zoom = -kZoomStep;
            int turns = 0;
            double nearest = -100;
            int inside = 0;
            while (turns < 2 || scene.pose.depth < -4) {
                scene.pose.angleX += kTurnStep;
                scene.pose.angleY += kTurnStep;
                scene.pose.angleZ += kTurnStep;
                bool end = false;
                if (scene.pose.depth < swing.low && zoom < 0) zoom = kZoomStep, ++turns, end = true;
                if (scene.pose.depth > swing.high && zoom > 0)
                    zoom = -kZoomStep, ++turns, end = true;
                scene.pose.depth += zoom;
                nearest = std::max(nearest, scene.pose.depth);
                if (turns == 2 && scene.pose.depth >= -4) end = true;
                const QImage expected = reference.draw(scene, controlRect);
                const int outside = LitOutside(expected, controlRect);
                if (outside > 0) ++beyond[effect];
                else if (end) ++inside;
                else continue;
                saver->putAngleX(scene.pose.angleX);
                saver->putAngleY(scene.pose.angleY);
                saver->putAngleZ(scene.pose.angleZ);
                saver->putColor(scene.color);
                saver->putDepth(scene.pose.depth);
                const QImage shown = frame().copy(window);
                const int differing = Differing(shown, expected);
                // Depth rounding may settle a tie at a silhouette the other way.
                if (differing > 20) {
                    SavePicture(shown, QStringLiteral("reach-shown"));
                    SavePicture(expected, QStringLiteral("reach-expected"));
                    ADD_FAILURE() << "depth " << scene.pose.depth << ": " << differing
                                  << " pixels differ from the unclipped pose (" << outside
                                  << " lit beyond the control)";
                    break;
                }
            }
            EXPECT_GT(nearest, swing.high) << "the swing reached its near end";
            // The far end at least stays inside: the screen was read there too.
            EXPECT_GT(inside, 0) << "poses read inside the control";
        }
    }
    // Otherwise the test could pass with text drawn too small to leave the control.
    EXPECT_GT(beyond[0], 0) << "pictures of effect 7 beyond the control";
    EXPECT_GT(beyond[1], 0) << "pictures of effect 8 beyond the control";
    std::printf("pictures beyond the control: effect 7 %d, effect 8 %d\n", beyond[0], beyond[1]);
}

// A picture inside the control is the one the control alone draws, pixel for pixel: the
// projection is the control's.
TEST(ReachProjection, InsideTheControlThePictureIsTheControlsOwn) {
    const QSize canvas(640, 480);
    const QRect control(128, 96, 384, 288);
    OffscreenReference whole(canvas), alone(control.size());
    ASSERT_TRUE(whole.ok() && alone.ok());
    const TextMesh mesh = BuildTextMesh(QString::fromStdString(theme::MessageText(30)),
                                        MakeFont(DesignFont(RendererKind::Saver)));
    whole.upload(mesh);
    alone.upload(mesh);
    Scene scene;
    scene.color = 0xFFFFFF;
    int compared = 0;
    for (double depth : {-20.3, -10.0, -6.0, -4.0}) {
        for (double angle : {0.0, 33.0, 171.7}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", angle " << angle);
            scene.pose.depth = depth;
            scene.pose.angleX = angle / 3;
            scene.pose.angleY = angle;
            scene.pose.angleZ = angle / 2;
            const QImage big = whole.draw(scene, control);
            const QImage own = alone.draw(scene, QRect(QPoint(0, 0), control.size()));
            if (LitOutside(big, control) > 0) continue;  // a pose that does not fit
            ++compared;
            EXPECT_LE(Differing(big.copy(control), own), 2);
        }
    }
    EXPECT_GE(compared, 8);
}

}  // namespace
}  // namespace vexa::gltext::test
