// The user's own messages on the screen: the real vexascr /S on a private Xvfb. A messages file
// that holds only the theme's first message draws today's first picture, pixel for pixel; any
// other word draws another; --text takes the file's place; a file that cannot be shown leaves
// the theme's picture and one line on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

class OwnMessagesOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_TRUE(look.ok());
        screen = look.screen();
        // A second between two pictures: the first stays long enough to be looked at.
        WriteSettings(config.path(), {{"Settings - Advanced", "Speed", "1"},
                                      {"Settings - Advanced", "Reduce", "0"}});
    }

    void WriteMessages(const std::string& text) {
        std::ofstream(std::filesystem::path(config.path()) / "vexascr" / "messages.txt") << text;
    }

    struct Run {
        std::optional<Picture> first;
        std::string errors;
    };

    // The first picture with text of a run with these arguments; the run is ended by a key.
    Run FirstPicture(const std::vector<std::string>& args = {"/S"}) {
        Run run;
        Vexascr saver(server.name(), config.path(), args);
        EXPECT_TRUE(saver.started());
        test::PollUntil(
            [&] {
                Picture p = look.picture();
                if (p.dominantColor(Centre(screen, 0.4)) == 0) return false;
                run.first = std::move(p);
                return true;
            },
            20000ms, 0ms);
        EXPECT_TRUE(Xdotool(server.name(), {"key", "a"}));
        const std::optional<int> code = saver.waitFor(10000ms);
        EXPECT_TRUE(code && *code == 0) << saver.errors();
        run.errors = saver.errors();
        return run;
    }

    test::XServer server;
    test::TempFolder config{"vexa-e2e"};
    XClient look{server.name()};
    Box screen;
};

TEST_F(OwnMessagesOnXvfb, TheTitleAloneDrawsTodaysFirstPictureAndAnotherWordDoesNot) {
    const Run today = FirstPicture();
    ASSERT_TRUE(today.first) << "no text came: " << today.errors;
    EXPECT_EQ(today.errors, "");
    SaveShot(*today.first, "own-messages-theme");

    WriteMessages("Morvane\n");
    const Run title = FirstPicture();
    ASSERT_TRUE(title.first) << title.errors;
    EXPECT_EQ(title.errors, "");
    EXPECT_TRUE(*title.first == *today.first) << "the file's \"Morvane\" is drawn otherwise";

    WriteMessages("Ostrel\n");
    const Run other = FirstPicture();
    ASSERT_TRUE(other.first) << other.errors;
    EXPECT_EQ(other.errors, "");
    SaveShot(*other.first, "own-messages-file");
    EXPECT_FALSE(*other.first == *today.first) << "the file's word is not on the screen";

    // --text takes the file's place, and the shell's one word arrives whole.
    const Run text = FirstPicture({"/S", "--text", "Morvane"});
    ASSERT_TRUE(text.first) << text.errors;
    EXPECT_EQ(text.errors, "");
    EXPECT_TRUE(*text.first == *today.first) << "--text is drawn otherwise than the title";
}

TEST_F(OwnMessagesOnXvfb, AFileThatCannotBeShownLeavesTheThemeAndOneLine) {
    const Run today = FirstPicture();
    ASSERT_TRUE(today.first) << today.errors;
    WriteMessages("Caf\xE9\n");
    const Run bad = FirstPicture();
    ASSERT_TRUE(bad.first) << bad.errors;
    EXPECT_TRUE(*bad.first == *today.first) << "the theme's first picture did not come";
    const std::string file = config.path().string() + "/vexascr/messages.txt";
    EXPECT_EQ(bad.errors,
              "vexascr: " + file + ": line 1 is not UTF-8 text; the theme is shown instead\n");
}

}  // namespace
}  // namespace vexa::e2e
