// The text control of a saver in a given window follows the window's size.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/FakePlatform.h"
#include "platform/x11/EmbeddedControls.h"

namespace vexa::x11 {
namespace {

class FollowingTextRendererTest : public ::testing::Test {
protected:
    fake::FakePlatform fake;
    std::pair<float, float> area{15360, 11520};  // 1024x768 at 15 twips per pixel
    FollowingTextRenderer control{fake.controls.createTextRenderer(RendererKind::Saver, 1.3, 1, {}),
                                  [this] { return area; }};
    fake::FakeTextRenderer& inner() { return *fake.controls.renderer; }

    // As the saver places it: 60 % of the area, in the middle.
    void Place() {
        control.putHeight(6912);
        control.putWidth(9216);
        control.putLeft(3072);
        control.putTop(2304);
    }
};

TEST_F(FollowingTextRendererTest, ANewSizeRescalesThePlaceBeforeTheNextPut) {
    Place();
    inner().puts.clear();
    area = {7680, 5760};
    control.putDepth(-2);

    const std::vector<std::string> order = {"Height", "Width", "Left", "Top", "Depth"};
    EXPECT_EQ(inner().putNames(), order);
    EXPECT_FLOAT_EQ(inner().height, 3456);
    EXPECT_FLOAT_EQ(inner().width, 4608);
    EXPECT_FLOAT_EQ(inner().left, 1536);
    EXPECT_FLOAT_EQ(inner().top, 1152);
    EXPECT_DOUBLE_EQ(inner().depth, -2);

    // Only once per change of size.
    inner().puts.clear();
    control.putAngleX(5.1);
    EXPECT_EQ(inner().putNames(), std::vector<std::string>{"AngleX"});
}

// Measuring a text is the inner control's, and puts nothing, however the window has changed.
TEST_F(FollowingTextRendererTest, MeasuresThroughTheInnerControlWithoutAPut) {
    Place();
    inner().puts.clear();
    area = {7680, 5760};
    inner().meshPointsOf["Morvane"] = 1234;
    EXPECT_EQ(control.meshPoints("Morvane"), 1234u);
    EXPECT_TRUE(inner().puts.empty());
}

TEST_F(FollowingTextRendererTest, APlacePutAfterAChangeIsTakenAsMeantForTheNewSize) {
    Place();
    area = {7680, 5760};
    control.putLeft(1000);  // the rest is rescaled first, then this put holds as given
    EXPECT_FLOAT_EQ(inner().left, 1000);
    EXPECT_FLOAT_EQ(inner().width, 4608);

    area = {15360, 11520};
    control.putDepth(-3);
    EXPECT_FLOAT_EQ(inner().left, 2000);
    EXPECT_FLOAT_EQ(inner().width, 9216);
}

TEST_F(FollowingTextRendererTest, NothingIsPlacedBeforeTheSaverPlacesIt) {
    area = {7680, 5760};
    control.putText("Morvane");
    EXPECT_EQ(inner().putNames(), std::vector<std::string>{"Text"});
}

}  // namespace
}  // namespace vexa::x11
