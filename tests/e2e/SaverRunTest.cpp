// The screen saver as a user sees it: the real vexascr /S on a private Xvfb, watched through a
// second X client and driven by xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/support/Named.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

constexpr const char* kSaverTitle = "Palomir Vexa Main";
constexpr const char* kGeneral = "Settings - General";
constexpr const char* kAdvanced = "Settings - Advanced";
// A grey that is none of the text colours and far from black.
constexpr std::uint32_t kOtherWindowGrey = 0x808080;
// Share of the screen given to the text at the default "Viewport".
constexpr double kDefaultTextShare = 0.6;
// The pause after each frame at speed 1. A key that the run does not hand on in the event pass
// after the pause it came in waits out the next pause too: the screen then stays at least a
// whole pause after the key. A key handled at once takes the screen away in a few
// milliseconds, and in well under this even on a loaded machine.
constexpr Ms kSlowPause = 1000ms;
constexpr Ms kAtOnce = kSlowPause * 3 / 4;

std::string Hex(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

class SaverOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_FALSE(config.path().empty());
        ASSERT_TRUE(look.ok());
        screen = look.screen();
    }

    // The saver's window once it is on the screen; 0 if none comes.
    unsigned long waitForSaverWindow(Ms deadline = 20000ms) {
        unsigned long found = 0;
        test::PollUntil(
            [&] {
                for (unsigned long w : look.topLevelsTitled(kSaverTitle))
                    if (look.viewable(w)) found = w;
                return found != 0;
            },
            deadline);
        return found;
    }

    // The first picture whose middle shows text, with nothing of another window left over;
    // nullopt when none does before the deadline.
    std::optional<Picture> waitForText(Ms deadline = 20000ms) {
        std::optional<Picture> seen;
        test::PollUntil(
            [&] {
                Picture p = look.picture();
                if (p.dominantColor(Centre(screen, 0.4)) == 0) return false;
                if (std::count(p.pixels.begin(), p.pixels.end(), kOtherWindowGrey) > 0)
                    return false;
                seen = std::move(p);
                return true;
            },
            deadline);
        return seen;
    }

    // How long after `since` window left the screen; nullopt while it is still there after
    // `within`. The screen is the user's again then, whatever the process still has to do.
    std::optional<Ms> goneAfter(unsigned long window, SteadyClock::time_point since,
                                Ms within = 10000ms) {
        if (!test::PollUntil([&] { return !look.viewable(window); }, within, 1ms))
            return std::nullopt;
        return Since(since);
    }

    // Waits for the text, then for the picture after it: the next step has been drawn and its
    // pause has just begun. Whether that came within a few seconds.
    bool waitForNextPicture() {
        std::optional<Picture> frame = waitForText();
        if (!frame) return false;
        return test::PollUntil([&] { return look.picture() != *frame; }, 5000ms, 0ms);
    }

    test::XServer server;
    test::TempFolder config{"vexa-e2e"};
    XClient look{server.name()};
    Box screen;
};

TEST_F(SaverOnXvfb, CoversTheScreenAboveOtherWindowsWithMovingBlueText) {
    const unsigned long other =
        MapWindow(look, "An ordinary window", {100, 100, 824, 568}, kOtherWindowGrey);
    ASSERT_TRUE(look.viewable(other));
    SaveShot(look.picture(), "desktop-before");

    Vexascr saver(server.name(), config.path());
    ASSERT_TRUE(saver.started());
    const unsigned long window = waitForSaverWindow();
    ASSERT_NE(window, 0u) << "no saver window came; it said: " << saver.errors();
    EXPECT_EQ(look.wmName(window), kSaverTitle);
    EXPECT_EQ(look.netWmName(window), kSaverTitle);
    EXPECT_EQ(look.rootGeometry(window), screen);
    EXPECT_GT(look.stackIndex(window), look.stackIndex(other));

    const std::optional<Picture> first = waitForText();
    ASSERT_TRUE(first) << "no text in the middle of the screen";
    SaveShot(*first, "saver-first-text");
    // With the store empty the first colour is Blue, and it stays for the first 30 s.
    EXPECT_STREQ(kColorNames[static_cast<std::size_t>(first->dominantColor(screen))], "Blue");
    // Nothing of the other window shows: all that is lit is the text, in its place.
    const std::optional<Box> lit = first->litBox();
    ASSERT_TRUE(lit);
    const Box textArea = Centre(screen, kDefaultTextShare);
    EXPECT_GE(lit->x, textArea.x - 1);
    EXPECT_GE(lit->y, textArea.y - 1);
    EXPECT_LE(lit->right(), textArea.right() + 1);
    EXPECT_LE(lit->bottom(), textArea.bottom() + 1);

    std::this_thread::sleep_for(300ms);
    const Picture later = look.picture();
    SaveShot(later, "saver-300ms-later");
    EXPECT_NE(*first, later) << "the text does not move";
    EXPECT_TRUE(saver.running()) << saver.errors();
}

// The picture of each step is on the screen during the pause after it: the first comes as
// soon as the window does, not a pause later.
struct FirstPictureCase {
    const char* name;
    const char* speed;
    bool slow;  // a pause of a second: the next picture comes a second after the first
};

std::ostream& operator<<(std::ostream& out, const FirstPictureCase& c) { return out << c.name; }

class FirstPictureTest : public SaverOnXvfb,
                         public ::testing::WithParamInterface<FirstPictureCase> {};

TEST_P(FirstPictureTest, ComesWithTheWindowBeforeTheFirstPause) {
    const FirstPictureCase& c = GetParam();
    WriteSettings(config.path(), {{kAdvanced, "Speed", c.speed}, {kAdvanced, "Reduce", "0"}});
    Vexascr saver(server.name(), config.path());
    ASSERT_NE(waitForSaverWindow(), 0u) << saver.errors();
    const auto windowSeen = SteadyClock::now();
    const std::optional<Picture> first = waitForText();
    ASSERT_TRUE(first) << "no text in the middle of the screen";
    const Ms toFirst = Since(windowSeen);
    EXPECT_LT(toFirst.count(), 500)
        << "the first picture came " << toFirst.count() << " ms after the window";
    if (c.slow) {
        // The next step's picture comes after the first pause: a second later, not at once.
        const auto firstSeen = SteadyClock::now();
        ASSERT_TRUE(test::PollUntil([&] { return look.picture() != *first; }, 5000ms));
        const Ms toNext = Since(firstSeen);
        EXPECT_GT(toNext.count(), 600) << "one picture a step";
        EXPECT_LT(2 * toFirst.count(), toNext.count())
            << "the window waited " << toFirst.count() << " ms for its first picture, the next "
            << "came " << toNext.count() << " ms later";
    }
    ASSERT_TRUE(Xdotool(server.name(), {"key", "a"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
}

INSTANTIATE_TEST_SUITE_P(Speeds, FirstPictureTest,
                         ::testing::Values(FirstPictureCase{"Speed1", "1", true},
                                           FirstPictureCase{"Speed9", "9", false}),
                         test::Named());

struct InputCase {
    const char* name;
    std::vector<std::string> xdotool;
};

std::ostream& operator<<(std::ostream& out, const InputCase& c) { return out << c.name; }

class SaverInputTest : public SaverOnXvfb, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SaverInputTest, EndsTheRunAtOnce) {
    Vexascr saver(server.name(), config.path());
    const unsigned long window = waitForSaverWindow();
    ASSERT_NE(window, 0u) << saver.errors();
    ASSERT_TRUE(waitForText()) << "no text in the middle of the screen";

    ASSERT_TRUE(Xdotool(server.name(), GetParam().xdotool));
    const auto sent = SteadyClock::now();
    // What the user waits for is the screen; the process's own teardown comes after it.
    const std::optional<Ms> gone = goneAfter(window, sent);
    ASSERT_TRUE(gone) << "still on the screen 10 s after the input";
    EXPECT_LT(*gone, 800ms) << "the screen stayed " << gone->count() << " ms after the input";
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the input";
    EXPECT_EQ(*code, 0) << saver.errors();
    EXPECT_TRUE(look.topLevelsTitled(kSaverTitle).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SaverInputTest,
    ::testing::Values(InputCase{"Key", {"key", "a"}}, InputCase{"ShiftAlone", {"key", "Shift_L"}},
                      InputCase{"Click", {"click", "1"}},
                      InputCase{"OnePixelMove", {"mousemove_relative", "--", "1", "0"}}),
    test::Named());

TEST_F(SaverOnXvfb, AKeyEndsASlowRunAtOnceToo) {
    // Speed 1 pauses a second after each frame; the key comes right at the start of a pause.
    WriteSettings(config.path(), {{kAdvanced, "Speed", "1"}, {kAdvanced, "Reduce", "0"}});
    Vexascr saver(server.name(), config.path());
    const unsigned long window = waitForSaverWindow();
    ASSERT_NE(window, 0u) << saver.errors();
    ASSERT_TRUE(waitForNextPicture()) << "the picture does not change";

    ASSERT_TRUE(Xdotool(server.name(), {"key", "a"}));
    const auto sent = SteadyClock::now();
    const std::optional<Ms> gone = goneAfter(window, sent);
    ASSERT_TRUE(gone) << "still on the screen 10 s after the key";
    // Well before the pause would have ended.
    EXPECT_LT(*gone, kAtOnce) << "the screen stayed " << gone->count() << " ms after the key";
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
}

// Keys at the moments where a slow run once saw them only a pause late, each tried several
// times with the saver on a processor that two busy loops share: the program's threads (Qt reads
// the display on one of its own) then take turns, and the unlucky order between them, rare on
// an idle machine, comes often.
enum class KeyMoment {
    AsTheWindowAppears,  // as soon as the server has mapped the window
    RightAfterAPause,    // as the picture of the next step shows, at the start of a pause
};

struct SlowKeyCase {
    const char* name;
    KeyMoment moment;
};

std::ostream& operator<<(std::ostream& out, const SlowKeyCase& c) { return out << c.name; }

class SlowRunKeyTest : public SaverOnXvfb, public ::testing::WithParamInterface<SlowKeyCase> {};

TEST_P(SlowRunKeyTest, EndsTheRunAtOnceOnABusyProcessor) {
    WriteSettings(config.path(), {{kAdvanced, "Speed", "1"}, {kAdvanced, "Reduce", "0"}});
    test::BusyProcessor busy(2);
    ASSERT_GE(busy.processor(), 0);
    constexpr int kTries = 10;
    std::vector<Ms> late;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE("try " + std::to_string(i + 1));
        Vexascr saver(server.name(), config.path(), {"/S"}, {}, &busy);
        unsigned long window = 0;
        if (GetParam().moment == KeyMoment::AsTheWindowAppears) {
            ASSERT_TRUE(test::PollUntil(
                [&] {
                    const std::vector<unsigned long> shown = look.viewableTitled(kSaverTitle);
                    if (!shown.empty()) window = shown.front();
                    return window != 0;
                },
                20000ms, 0ms))
                << "no saver window came; it said: " << saver.errors();
        } else {
            window = waitForSaverWindow();
            ASSERT_NE(window, 0u) << saver.errors();
            ASSERT_TRUE(waitForNextPicture()) << "the picture does not change";
        }
        ASSERT_TRUE(Xdotool(server.name(), {"key", "a"}));
        const auto sent = SteadyClock::now();
        const std::optional<Ms> gone = goneAfter(window, sent);
        ASSERT_TRUE(gone) << "still on the screen 10 s after the key";
        if (*gone >= kAtOnce) late.push_back(*gone);
        const std::optional<int> code = saver.waitFor(10000ms);
        ASSERT_TRUE(code) << "still running 10 s after the key";
        EXPECT_EQ(*code, 0) << saver.errors();
    }
    std::string times;
    for (Ms t : late) times += " " + std::to_string(t.count()) + " ms";
    EXPECT_TRUE(late.empty()) << late.size() << " of " << kTries
                              << " keys left the screen on for a pause:" << times;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SlowRunKeyTest,
    ::testing::Values(SlowKeyCase{"AsTheWindowAppears", KeyMoment::AsTheWindowAppears},
                      SlowKeyCase{"RightAfterAPause", KeyMoment::RightAfterAPause}),
    test::Named());

TEST_F(SaverOnXvfb, ASecondSaverShowsNothingAndEndsAtOnce) {
    Vexascr first(server.name(), config.path());
    const unsigned long window = waitForSaverWindow();
    ASSERT_NE(window, 0u) << first.errors();
    ASSERT_TRUE(waitForText());

    look.watchMaps();
    test::TempFolder secondConfig{"vexa-e2e"};
    Vexascr second(server.name(), secondConfig.path(), {"/S"},
                   {"XDG_RUNTIME_DIR=" + config.path().string() + "/runtime"});
    const std::optional<int> code = second.waitFor(10000ms);
    ASSERT_TRUE(code) << "the second saver still runs after 10 s";
    EXPECT_EQ(*code, 0) << second.errors();
    EXPECT_EQ(look.takeMaps().size(), 0u) << "the second saver put a window on the screen";
    EXPECT_EQ(look.topLevelsTitled(kSaverTitle), std::vector<unsigned long>{window});
    // It says where the first one is.
    EXPECT_EQ(second.errors(), "vexascr: a saver is already running (window " + Hex(window) +
                                   " \"Palomir Vexa Main\"); this one ends\n");

    // The first run goes on undisturbed.
    EXPECT_TRUE(first.running()) << first.errors();
    const Picture a = look.picture();
    std::this_thread::sleep_for(200ms);
    EXPECT_NE(a, look.picture());
}

// Any program can make a window of the saver's title, shown or not: the saver then shows
// nothing, and the user is told which window made it end.
TEST_F(SaverOnXvfb, AWindowOfTheSaversTitleThatAnotherProgramMadeIsNamed) {
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "unmapped");
        test::NewWindow planted;
        planted.where = {10, 10, 50, 50};
        planted.title = kSaverTitle;
        planted.mapped = mapped;
        const unsigned long window = look.makeWindow(planted);
        look.watchMaps();
        Vexascr saver(server.name(), config.path());
        const std::optional<int> code = saver.waitFor(10000ms);
        ASSERT_TRUE(code) << "still running 10 s after it started";
        EXPECT_EQ(*code, 0);
        EXPECT_EQ(saver.errors(), "vexascr: a saver is already running (window " + Hex(window) +
                                      " \"Palomir Vexa Main\"); this one ends\n");
        EXPECT_EQ(look.takeMaps().size(), 0u) << "it put a window on the screen";
        look.destroy(window);
    }
}

// Two savers started in the same instant both find no saver window; only one of them runs, the
// other ends at once with its line, and one key ends the run.
TEST_F(SaverOnXvfb, OfTwoSaversStartedInTheSameInstantOneRuns) {
    const std::string runtime = config.path().string() + "/runtime";
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TempFolder one{"vexa-e2e"}, other{"vexa-e2e"};
        Vexascr a(server.name(), one.path(), {"/S"}, {"XDG_RUNTIME_DIR=" + runtime});
        Vexascr b(server.name(), other.path(), {"/S"}, {"XDG_RUNTIME_DIR=" + runtime});
        Vexascr* ended = nullptr;
        test::PollUntil(
            [&] {
                if (!a.running()) ended = &a;
                else if (!b.running()) ended = &b;
                return ended != nullptr;
            },
            10000ms);
        ASSERT_NE(ended, nullptr) << "both savers run";
        Vexascr& runs = ended == &a ? b : a;
        EXPECT_EQ(ended->waitFor(0ms), 0);
        const std::string said = ended->errors();
        EXPECT_TRUE(said.starts_with("vexascr: a saver is already running (") &&
                    said.ends_with("); this one ends\n") &&
                    std::count(said.begin(), said.end(), '\n') == 1)
            << said;
        ASSERT_NE(waitForSaverWindow(), 0u) << runs.errors();
        ASSERT_TRUE(waitForText()) << runs.errors();
        EXPECT_EQ(look.topLevelsTitled(kSaverTitle).size(), 1u);
        EXPECT_TRUE(runs.running()) << runs.errors();
        ASSERT_TRUE(Xdotool(server.name(), {"key", "a"}));
        const std::optional<int> code = runs.waitFor(10000ms);
        ASSERT_TRUE(code) << "still running 10 s after the key";
        EXPECT_EQ(*code, 0) << runs.errors();
        EXPECT_EQ(runs.errors(), "");
        ASSERT_TRUE(
            test::PollUntil([&] { return look.topLevelsTitled(kSaverTitle).empty(); }, 5000ms));
    }
}

TEST_F(SaverOnXvfb, UnreadableSettingsEndTheRunWithNothingLeftOnTheScreen) {
    // 40000 does not fit the 16 bits of the speed: the settings cannot be loaded.
    WriteSettings(config.path(), {{kAdvanced, "Speed", "40000"}});
    MapWindow(look, "An ordinary window", {100, 100, 824, 568}, kOtherWindowGrey);
    const Picture before = look.picture();

    Vexascr saver(server.name(), config.path());
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after it started";
    EXPECT_EQ(*code, 0) << saver.errors();
    EXPECT_TRUE(look.topLevelsTitled(kSaverTitle).empty());
    const Picture after = look.picture();
    SaveShot(after, "unreadable-settings-after");
    EXPECT_TRUE(after == before) << "the screen differs from what it showed before the run";
}

// Lit width of the text, which turning about the X axis leaves alone: "Morvane" is several
// times as wide as "#1" at any distance the zoom gives it.
std::optional<int> TextWidth(const Picture& p) {
    const std::optional<Box> box = p.litBox();
    if (!box) return std::nullopt;
    return box->width;
}

TEST_F(SaverOnXvfb, TheSecondMessageFollowsAfterTheTextInterval) {
    WriteSettings(config.path(), {{kGeneral, "Text TotSec", "5"}, {kAdvanced, "3D Effect", "0"}});
    Vexascr saver(server.name(), config.path());
    const std::optional<Picture> shown = waitForText();
    ASSERT_TRUE(shown) << saver.errors();
    const auto firstSeen = SteadyClock::now();
    SaveShot(*shown, "message-1");

    const int wide = static_cast<int>(screen.width * 0.21);
    int wideShots = 0;
    Ms change{0};
    std::optional<Picture> second;
    ASSERT_TRUE(test::PollUntil(
        [&] {
            Picture p = look.picture();
            const std::optional<int> width = TextWidth(p);
            if (!width) return false;  // edge-on or far away for a moment
            if (*width >= wide) {
                ++wideShots;
                return false;
            }
            change = Since(saver.startTime());
            second = std::move(p);
            return true;
        },
        20000ms, 0ms))
        << "the message did not change";
    SaveShot(*second, "message-2");
    EXPECT_GE(wideShots, 10) << "message 1 was hardly seen";
    // The interval counts from the set-up, which comes after the start of the process.
    EXPECT_GE(change.count(), 5000) << "message 2 came too early";
    EXPECT_LE(std::chrono::duration_cast<Ms>(SteadyClock::now() - firstSeen).count(), 9000)
        << "message 2 came too late";
    // And it stays: the next change is another interval away.
    const auto end = SteadyClock::now() + 1500ms;
    while (SteadyClock::now() < end) {
        const std::optional<int> width = TextWidth(look.picture());
        if (width) {
            ASSERT_LT(*width, wide) << "message 1 came back";
        }
    }
}

TEST_F(SaverOnXvfb, TheColourChangesOnTimeAmongTheAllowedColours) {
    WriteSettings(config.path(), {{kGeneral, "Blue", "0"},
                                  {kGeneral, "Green", "1"},
                                  {kGeneral, "Red", "1"},
                                  {kGeneral, "White", "0"},
                                  {kGeneral, "Yellow", "0"},
                                  {kGeneral, "Cyan", "0"},
                                  {kGeneral, "Magenta", "0"},
                                  {kGeneral, "Text TotSec", "30"},
                                  {kGeneral, "Color TotSec", "2"}});
    Vexascr saver(server.name(), config.path());
    ASSERT_TRUE(waitForText()) << saver.errors();

    int colour = 0;
    std::vector<Ms> changes;  // since the start of the process
    const auto end = SteadyClock::now() + 15000ms;
    while (SteadyClock::now() < end && changes.size() < 2) {
        const Picture p = look.picture();
        // Enough lit pixels that the hue is not a few edge pixels' guess.
        const int now = p.dominantColor(screen, 200);
        if (now == 0) continue;
        ASSERT_TRUE(now == 2 || now == 3)
            << "the text is " << kColorNames[static_cast<std::size_t>(now)];
        if (colour != 0 && now != colour) {
            changes.push_back(Since(saver.startTime()));
            SaveShot(p, "colour-change-" + std::to_string(changes.size()));
        }
        colour = now;
    }
    // Two colours: every change goes to the other one, 2 s after the last at the soonest (less
    // the time between two looks).
    ASSERT_EQ(changes.size(), 2u) << "the colour hardly changed";
    EXPECT_GE(changes[0].count(), 2000);
    EXPECT_GE((changes[1] - changes[0]).count(), 1600);
}

}  // namespace
}  // namespace vexa::e2e
