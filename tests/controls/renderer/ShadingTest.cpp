// The lighting itself, which the pictures compared with another painter of the same shaders
// cannot see: one point light fixed in eye space, above, left of and in front of the camera.
// Facing the camera the front is bright and the walls that show are darker, upper and left ones
// mid, right and lower ones near the ambient quarter; turned, the side that faces the light is
// the lit one whatever part of the text it is, and a wall turned to face the camera is as bright
// as the front was.
//
// The letter is a plain "I", a box: each face's middle is found through the projection, and its
// shade is read where the highlight cannot hide it. The colour is red alone, so the highlight,
// which is white, shows as much in green as in red: red less green is the colour times the shade
// (0.25 + 0.75 * diffuse), whatever the highlight adds.
#include <QImage>
#include <QMatrix4x4>
#include <QVector3D>

#include <gtest/gtest.h>

#include <string>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/Projection.h"
#include "controls/renderer/TextMesh.h"
#include "tests/controls/renderer/OffscreenReference.h"
#include "tests/controls/renderer/Pictures.h"

namespace vexa::gltext::test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr std::int32_t kRed = 0x000080;  // 0x00BBGGRR: red 128, no green, no blue
constexpr double kDepth = -2;

enum class Face { Front, Left, Right, Upper, Lower };

const char* Name(Face f) {
    switch (f) {
        case Face::Front:
            return "front";
        case Face::Left:
            return "left wall";
        case Face::Right:
            return "right wall";
        case Face::Upper:
            return "upper wall";
        case Face::Lower:
            return "lower wall";
    }
    return "";
}

class Shading : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ok());
        canvas.upload(mesh);
        ASSERT_EQ(mesh.lines.size(), 1u);
        ASSERT_GT(mesh.lines[0].maxX - mesh.lines[0].minX, 0.1) << "the letter has ink";
    }

    // The middle of a face in model units: the front at +thickness / 2, the walls halfway
    // through the letter.
    QVector3D middle(Face f) const {
        const MeshLine& l = mesh.lines[0];
        const double x = (l.minX + l.maxX) / 2, y = (l.minY + l.maxY) / 2;
        switch (f) {
            case Face::Front:
                return QVector3D(float(x), float(y), float(mesh.thickness / 2));
            case Face::Left:
                return QVector3D(float(l.minX), float(y), 0);
            case Face::Right:
                return QVector3D(float(l.maxX), float(y), 0);
            case Face::Upper:
                return QVector3D(float(x), float(l.maxY), 0);
            case Face::Lower:
                return QVector3D(float(x), float(l.minY), 0);
        }
        return {};
    }

    // The shade of face f turned by the angles, as a share of the colour: the mean over the few
    // pixels around where the middle of the face is drawn.
    double shade(Face f, double angleX, double angleY) {
        Scene scene;
        scene.color = kRed;
        scene.pose = Pose{kDepth, angleX, angleY, 0};
        const QImage picture = canvas.draw(scene);
        if (angleX == 0 && angleY == 0) SavePicture(picture, QStringLiteral("shading-face-on"));
        const QMatrix4x4 toClip =
            Projection(scene.pose, mesh.radius, kWidth, kHeight) * ModelView(scene.pose);
        const QVector3D ndc = toClip.map(middle(f));
        const int column = static_cast<int>((ndc.x() + 1) / 2 * kWidth);
        const int row = static_cast<int>((1 - ndc.y()) / 2 * kHeight);
        double sum = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb p = picture.pixel(column + dx, row + dy);
                EXPECT_GT(qRed(p), 0) << Name(f) << " is not drawn where its middle is";
                sum += (qRed(p) - qGreen(p)) / 128.0;
                ++n;
            }
        }
        return sum / n;
    }

    TextMesh mesh = BuildTextMesh(QStringLiteral("I"), MakeFont(DesignFont(RendererKind::Saver)));
    OffscreenReference canvas{QSize(kWidth, kHeight)};
};

TEST_F(Shading, FacingTheCameraTheFrontIsBrightAndTheWallsThatShowAreDarker) {
    const double front = shade(Face::Front, 0, 0);
    EXPECT_GT(front, 0.85) << "about 95 %";
    EXPECT_LE(front, 1.0);

    // Turned a little, one wall shows beside the front: upper and left walls are lit from the
    // light's side, right and lower ones only by the ambient quarter, none black.
    struct Glimpse {
        Face wall;
        double angleX, angleY;
        bool lit;
    };
    for (const Glimpse g :
         {Glimpse{Face::Left, 0, 20, true}, Glimpse{Face::Upper, 20, 0, true},
          Glimpse{Face::Right, 0, -20, false}, Glimpse{Face::Lower, -20, 0, false}}) {
        SCOPED_TRACE(Name(g.wall));
        const double wall = shade(g.wall, g.angleX, g.angleY);
        const double beside = shade(Face::Front, g.angleX, g.angleY);
        EXPECT_GT(beside, wall + 0.05) << "the front is brighter than the wall beside it";
        if (g.lit) {
            EXPECT_GT(wall, 0.5);
        } else {
            EXPECT_GE(wall, 0.2) << "never black";
            EXPECT_LT(wall, 0.35) << "near the ambient 25 %";
        }
    }
}

// The light stays where it is while the text turns: the front turned towards it is lit, turned
// away from it dark, though it is the same face.
TEST_F(Shading, TheFrontTurnedTowardsTheLightIsBrighterThanTurnedAway) {
    struct Turn {
        const char* towards;
        double angleX, angleY;
    };
    for (const Turn t : {Turn{"up and left", -45, -45}, Turn{"left", 0, -60}, Turn{"up", -60, 0}}) {
        SCOPED_TRACE(t.towards);
        const double towards = shade(Face::Front, t.angleX, t.angleY);
        const double away = shade(Face::Front, -t.angleX, -t.angleY);
        EXPECT_GT(towards, away + 0.25);
        EXPECT_LT(away, shade(Face::Front, 0, 0)) << "turned away it is darker than facing us";
    }
}

// After a quarter turn a wall faces the camera where the front did, and is shaded as the front
// was: the light does not turn with the text.
TEST_F(Shading, AfterAQuarterTurnTheWallFacingTheCameraIsAsBrightAsTheFrontWas) {
    const double front = shade(Face::Front, 0, 0);
    struct QuarterTurn {
        Face wall;
        double angleX, angleY;
    };
    for (const QuarterTurn q :
         {QuarterTurn{Face::Right, 0, -90}, QuarterTurn{Face::Left, 0, 90},
          QuarterTurn{Face::Upper, 90, 0}, QuarterTurn{Face::Lower, -90, 0}}) {
        SCOPED_TRACE(Name(q.wall));
        EXPECT_NEAR(shade(q.wall, q.angleX, q.angleY), front, 0.04);
    }
}

}  // namespace
}  // namespace vexa::gltext::test
