// "Lower resolution" as a user sees it: the real vexascr /S on a private Xvnc, whose RandR has
// real modes, lowers the screen for the run, shows its text in the middle of the lowered
// screen, and puts the screen back when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/support/Named.h"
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

// Without a guardian to put it back should the saver die, the display is not lowered: the run
// goes on at the full size, with one line that says why.
struct UnguardedCase {
    const char* name;
    const char* script;  // the guardian program the saver is given; null: a path to nothing
    const char* reason;
};

void PrintTo(const UnguardedCase& c, std::ostream* out) { *out << c.name; }

class UnguardedTest : public ::testing::TestWithParam<UnguardedCase> {};

TEST_P(UnguardedTest, TheRunGoesOnAtTheFullSizeAndSaysWhy) {
    const UnguardedCase& c = GetParam();
    test::XServer server(test::XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    test::TempFolder config{"vexa-e2e"};
    WriteSettings(config.path(), {{"Settings - Advanced", "Auto Res", "1"}});
    const std::string guardian = config.path().string() + "/guardian";
    if (c.script) {
        std::ofstream(guardian) << c.script;
        std::filesystem::permissions(guardian, std::filesystem::perms::owner_all);
    }
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    const Box full{0, 0, 1024, 768};

    Vexascr saver(server.name(), config.path(), {"/S"}, {"VEXASCR_RESTORE=" + guardian});
    bool lowered = false;
    unsigned long window = 0;
    const bool covered = test::PollUntil(
        [&] {
            if (look.screen() != full) lowered = true;
            for (unsigned long w : look.topLevelsTitled(kSaverTitle))
                if (look.viewable(w) && look.rootGeometry(w) == full) window = w;
            return window != 0 && look.picture().litBox().has_value();
        },
        20000ms);
    ASSERT_TRUE(covered) << "no text on the whole screen; the saver said: " << saver.errors();
    EXPECT_FALSE(lowered);
    EXPECT_EQ(look.screen(), full);

    ASSERT_TRUE(Xdotool(server.name(), {"key", "space"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
    EXPECT_EQ(look.screen(), full);
    // The notice is held with the libraries' words of the start (a failure's own line for the
    // same cause would stand alone), and shown once the start is over, at the latest at the end.
    EXPECT_EQ(saver.errors(), std::string("vexascr: cannot start vexascr-restore (") + c.reason +
                                  "); the screen stays at 1024x768, since nothing would put a "
                                  "lowered resolution back if vexascr ended abnormally\n");
}

INSTANTIATE_TEST_SUITE_P(
    Guardians, UnguardedTest,
    ::testing::Values(UnguardedCase{"Missing", nullptr, "No such file or directory"},
                      UnguardedCase{"EndsAtOnce", "#!/bin/sh\nexit 3\n", "it ended with status 3"},
                      UnguardedCase{"KilledBeforeItIsReady", "#!/bin/sh\nkill -9 $$\n",
                                    "it was killed by signal 9 (SIGKILL)"}),
    test::Named{});

}  // namespace
}  // namespace vexa::e2e
