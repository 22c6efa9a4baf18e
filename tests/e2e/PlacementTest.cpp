// Every kind of 3D motion and every text size of the settings, as the user sees them: the
// text turns and zooms about the middle of the screen, sized by its share of the screen. Each
// run leaves a picture of its widest text in shots/ for a person to look at.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

struct PlacementCase {
    const char* effect;    // "3D Effect"
    const char* viewport;  // "Viewport"
    double share;          // of the screen's width and height given to the text
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) {
    return out << "3D Effect " << c.effect << ", Viewport " << c.viewport;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, TheTextSwingsAboutTheMiddleSizedByItsShare) {
    const PlacementCase& c = GetParam();
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    test::TempFolder config{"vexa-e2e"};
    WriteSettings(config.path(), {{"Settings - Advanced", "3D Effect", c.effect},
                                  {"Settings - Advanced", "Viewport", c.viewport},
                                  {"Settings - Advanced", "Reduce", "0"}});
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    const Box screen = look.screen();

    Vexascr saver(server.name(), config.path());
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text on the screen; the saver said: " << saver.errors();
    Picture widest;
    const std::optional<Box> swing = SwingBox(look, kFramesOfATurn, &widest);
    ASSERT_TRUE(swing) << "fewer than a turn of frames in a minute";
    SaveShot(widest, std::string("effect-") + c.effect + "-viewport-" + c.viewport);
    EXPECT_TRUE(SwingsAboutTheMiddle(*swing, screen, c.share));

    ASSERT_TRUE(Xdotool(server.name(), {"key", "Escape"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    ::testing::Values(PlacementCase{"0", "1", 0.6}, PlacementCase{"1", "1", 0.6},
                      PlacementCase{"2", "1", 0.6}, PlacementCase{"3", "1", 0.6},
                      PlacementCase{"4", "1", 0.6}, PlacementCase{"5", "1", 0.6},
                      PlacementCase{"6", "1", 0.6}, PlacementCase{"7", "1", 0.6},
                      PlacementCase{"8", "1", 0.6}, PlacementCase{"7", "0", 0.5},
                      PlacementCase{"7", "2", 0.7}, PlacementCase{"7", "3", 0.8},
                      PlacementCase{"7", "4", 0.9}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) {
        return std::string("Effect") + param.param.effect + "Viewport" + param.param.viewport;
    });

}  // namespace
}  // namespace vexa::e2e
