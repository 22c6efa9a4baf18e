// "Lower resolution" as a user sees it: the real vexascr /S on a private Xvnc, whose RandR has
// real modes, lowers the screen for the run, shows its text in the middle of the lowered
// screen, and puts the screen back when it ends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

constexpr const char* kSaverTitle = "Palomir Vexa Main";

struct ResolutionCase {
    int width, height;        // the screen before the run
    const char* autoRes;      // "Auto Res" in the store
    int runWidth, runHeight;  // the screen during the run
};

std::ostream& operator<<(std::ostream& out, const ResolutionCase& c) {
    return out << c.width << "x" << c.height << " with Auto Res " << c.autoRes;
}

class ResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionTest, TheRunShowsItsSizeAndTheScreenComesBack) {
    const ResolutionCase& c = GetParam();
    test::XServer server(test::XServer::Kind::Xvnc, c.width, c.height);
    ASSERT_TRUE(server.started()) << server.error();
    test::TempFolder config{"vexa-e2e"};
    WriteSettings(config.path(), {{"Settings - Advanced", "Auto Res", c.autoRes}});
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    const Box before{0, 0, c.width, c.height};
    ASSERT_EQ(look.screen(), before);

    Vexascr saver(server.name(), config.path());
    const Box during{0, 0, c.runWidth, c.runHeight};
    unsigned long window = 0;
    const bool covered = test::PollUntil(
        [&] {
            if (look.screen() != during) return false;
            for (unsigned long w : look.topLevelsTitled(kSaverTitle))
                if (look.viewable(w) && look.rootGeometry(w) == during) window = w;
            return window != 0;
        },
        20000ms);
    ASSERT_TRUE(covered) << "the screen is " << look.screen().width << "x" << look.screen().height
                         << "; the saver said: " << saver.errors();

    // The text keeps to the middle of the screen it runs on: over a whole turn, the box around
    // everything it lit is centred there, sized by the text's share of the screen.
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text on the screen";
    Picture widest;
    const std::optional<Box> all = SwingBox(look, kFramesOfATurn, &widest);
    ASSERT_TRUE(all) << "fewer than a turn of frames in a minute";
    const std::string name = std::string("autores-") + c.autoRes + "-" + std::to_string(c.width) +
                             "x" + std::to_string(c.height);
    SaveShot(widest, name + "-during");
    EXPECT_TRUE(SwingsAboutTheMiddle(*all, during, 0.6));
    EXPECT_EQ(look.screen(), during);

    ASSERT_TRUE(Xdotool(server.name(), {"key", "space"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
    // Back before the program ended, not some time later.
    EXPECT_EQ(look.screen(), before);
    SaveShot(look.picture(), name + "-after");
}

INSTANTIATE_TEST_SUITE_P(Table, ResolutionTest,
                         ::testing::Values(ResolutionCase{1024, 768, "1", 800, 600},
                                           ResolutionCase{1024, 768, "2", 640, 480},
                                           ResolutionCase{800, 600, "1", 800, 600}),
                         [](const ::testing::TestParamInfo<ResolutionCase>& param) {
                             const ResolutionCase& c = param.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    "AutoRes" + c.autoRes;
                         });

}  // namespace
}  // namespace vexa::e2e
