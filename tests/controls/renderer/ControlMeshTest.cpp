// The control builds its mesh as fine as its size needs, and builds it again only when the
// text or that need changes.
#include <gtest/gtest.h>

#include "controls/renderer/TextMesh.h"
#include "tests/controls/renderer/RendererFixture.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

using ControlMesh = RendererFixture;

TEST_F(ControlMesh, FollowsTheSizeOfTheControl) {
    const std::string text = Theme::MessageText(30);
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

}  // namespace
}  // namespace vexa::gltext::test
