// The camera: the text stays in front of it over the whole swing of both callers, and a
// three-line message at Depth -4 spans about the width of the control.
#include <QVector4D>

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/Projection.h"
#include "controls/renderer/TextMesh.h"
#include "core/Swing.h"
#include "settings/store/Effects.h"
#include "theme/Messages.h"

namespace vexa::gltext {
namespace {

// Bounds after the perspective division, where the control runs from -1 to 1 each way. They start
// inside out, so the first vertex inside the planes sets all four.
struct Extent {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    bool clipped = false;  // some vertex outside the near or far plane
};

// Takes each vertex through the same two matrices, with the projection made from the mesh's radius
// as well as the pose and the size of the control.
Extent Project(const TextMesh& mesh, const Pose& pose, int width, int height) {
    const QMatrix4x4 mvp = Projection(pose, mesh.radius, width, height) * ModelView(pose);
    Extent e;
    for (const Vertex& v : mesh.vertices) {
        const QVector4D c = mvp * QVector4D(v.x, v.y, v.z, 1);
        // A w of 0 or less lies at or behind the camera, where dividing would give infinite or
        // mirrored positions. Such vertices are flagged and left out of the bounds. Leaving the
        // control sideways, or over its top or bottom, is not clipping here.
        if (c.w() <= 0 || c.z() < -c.w() || c.z() > c.w()) {
            e.clipped = true;
            continue;
        }
        e.minX = std::min(e.minX, double(c.x() / c.w()));
        e.maxX = std::max(e.maxX, double(c.x() / c.w()));
        e.minY = std::min(e.minY, double(c.y() / c.w()));
        e.maxY = std::max(e.maxY, double(c.y() / c.w()));
    }
    return e;
}

// Messages are numbered from 1, so message n is at index n - 1. The font is made once for the kind
// and serves all of them.
std::vector<TextMesh> AllMessages(RendererKind kind) {
    const QFont font = MakeFont(DesignFont(kind));
    std::vector<TextMesh> meshes;
    for (int n = 1; n <= theme::kMessageCount; ++n) {
        meshes.push_back(BuildTextMesh(
            QString::fromStdString(theme::MessageText(static_cast<std::int16_t>(n))), font));
    }
    return meshes;
}

TEST(Projection, TextStaysInFrontOfTheCameraOverBothSwings) {
    struct Swing {
        RendererKind kind;
        double nearest, farthest;
    };
    // Each caller has its own font and its own range of depths, so each kind is tested with its
    // own messages and limits.
    for (const Swing& swing :
         {Swing{RendererKind::Saver, settings::NearestEffectDepth(),
                FarthestDepth(settings::kHighZoom)},
          Swing{RendererKind::Preview, NearestDepth(kPreviewZoom), FarthestDepth(kPreviewZoom)}}) {
        for (const TextMesh& mesh : AllMessages(swing.kind)) {
            // Both ends and the middle of the swing, since the near and far planes may move with
            // the depth.
            for (double depth :
                 {swing.nearest, (swing.nearest + swing.farthest) / 2, swing.farthest}) {
                // Turned so that its farthest corner comes nearest to the camera.
                for (const Pose pose : {Pose{depth, 0, 0, 0}, Pose{depth, 45, 60, 30},
                                        Pose{depth, 90, 35, 0}, Pose{depth, 10, 95, 170}}) {
                    const Extent e = Project(mesh, pose, 1024, 768);
                    EXPECT_FALSE(e.clipped) << mesh.lines[0].text.toStdString() << " at " << depth;
                }
            }
        }
    }
}

TEST(Projection, ThreeLinesAtDepthMinus4SpanAboutTheWidth) {
    const std::vector<TextMesh> meshes = AllMessages(RendererKind::Saver);
    struct Screen {
        int width, height;
        double minSpan;
    };
    // The last screen is wider for its height (1.78 against 1.33 and 1.25), so the text may fill a
    // smaller share of its width.
    for (const Screen& s :
         {Screen{1024, 768, 0.85}, Screen{1280, 1024, 0.85}, Screen{1920, 1080, 0.75}}) {
        SCOPED_TRACE(s.width);
        double widest = 0;
        for (const TextMesh& mesh : meshes) {
            // Only messages of three lines are measured. If there were none, widest would stay 0
            // and the lower bound below would fail, so the test cannot pass empty.
            if (mesh.lines.size() != 3) continue;
            const Extent e = Project(mesh, Pose{}, s.width, s.height);
            // The visible width is 2 units, so half the extent is the share of the control: from
            // -0.9 to 0.9 gives 0.9.
            widest = std::max(widest, (e.maxX - e.minX) / 2);
            // All three lines fit the height of the control.
            EXPECT_LT(e.maxY, 1.0);
            EXPECT_GT(e.minY, -1.0);
        }
        // Only the widest message has to reach the minimum; shorter ones may be narrower, but none
        // may be wider than the control.
        EXPECT_GT(widest, s.minSpan);
        EXPECT_LE(widest, 1.0);
    }
}

TEST(Projection, FartherIsSmallerAndTheShareDoesNotDependOnResolution) {
    const QFont font = MakeFont(DesignFont(RendererKind::Saver));
    const TextMesh mesh = BuildTextMesh(QStringLiteral("Morvane"), font);
    double last = 1e9;
    // The depths must run from near to far, because each width is compared with the one before.
    // The first is compared with 1e9 and passes.
    for (double depth : {1.3, -1.0, -4.0, -10.0, -20.3}) {
        const Extent e = Project(mesh, Pose{depth, 0, 0, 0}, 800, 600);
        EXPECT_LT(e.maxX - e.minX, last) << depth;
        last = e.maxX - e.minX;
        // Same aspect, four times the pixels: the same share of the control.
        const Extent big = Project(mesh, Pose{depth, 0, 0, 0}, 3200, 2400);
        // The matrices hold floats, so the two widths may differ by rounding and are not compared
        // exactly.
        EXPECT_NEAR(big.maxX - big.minX, e.maxX - e.minX, 1e-5);
    }
}

}  // namespace
}  // namespace vexa::gltext
