// Message and colour changes during a run, driven by tmrText and tmrColor in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextColor.h"
#include "saver/Saver.h"
#include "tests/saver/SaverTestSupport.h"
#include "theme/Messages.h"

namespace vexa::test {
namespace {

class CyclingTest : public SaverRunTest {
protected:
    // 100 ms frames all run long: every timer due on a whole 100 ms is handled on time.
    void SetUp() override {
        Advanced("Speed", "6");
        // With a reduced-speed period in force, the check after the first minute could stretch the
        // frames to 1000 ms depending on the time of day, and timers would then be handled late.
        // "0" keeps the delay at 100 ms throughout.
        Advanced("Reduce", "0");
    }
};

// A change falls on a timer tick, not on the end of the interval itself, so `first` and `second`
// are multiples of the tick that goes with `textSec`.
struct ChangeCase {
    const char* name;
    const char* textSec;
    std::uint64_t first, second;  // virtual times of the first two message changes
};
// Makes gtest name the case in its output instead of dumping the bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class MessageScheduleTest : public CyclingTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(MessageScheduleTest, ChangesAtTheFirstTickOnceTheIntervalHasPassed) {
    const ChangeCase& c = GetParam();
    General("Text TotSec", c.textSec);
    // A copy of the state at one moment; the state itself moves on during the run, so it can't be
    // compared afterwards.
    struct Probe {
        std::int16_t index;
        std::uint32_t last;
    };
    std::vector<Probe> seen;
    auto probe = [&] { seen.push_back({ctx.state.messageIndex, ctx.state.lastTextChangeMs}); };
    // Probes run before the timers of their pass: the one at the change time still sees the
    // message before.
    At(c.first, probe);
    // With 100 ms frames this runs in the pass at first + 100, one pass after the change, and so
    // is the earliest look at the new message.
    At(c.first + 50, probe);
    At(c.second, probe);
    At(c.second + 50, probe);
    // Due in the same pass as the last probe, so the run ends before a third change could add
    // another text.
    KeyAt(c.second + 50);
    Run();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].index, 1);
    EXPECT_EQ(seen[0].last, 0u);
    EXPECT_EQ(seen[1].index, 2);
    EXPECT_EQ(seen[1].last, c.first);
    EXPECT_EQ(seen[2].index, 2);
    // The interval counts anew from the change that was made, not from the start of the run: with
    // 30 s the second change comes at 64 s (32 s after the first), while the tick at 60 s is only
    // 28 s after it and passes without one.
    EXPECT_EQ(seen[3].index, 3);
    EXPECT_EQ(seen[3].last, c.second);
    EXPECT_EQ(Puts<std::string>("Text"),
              (std::vector<std::string>{theme::MessageText(1), theme::MessageText(2),
                                        theme::MessageText(3)}));
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, MessageScheduleTest,
    ::testing::Values(
        // Ticks every 4 s: 28 s is too early, 32 s is the first tick past 30 s.
        ChangeCase{"Thirty", "30", 32000, 64000},
        // Ticks every 5 s: exactly 40 s is enough.
        ChangeCase{"FortyExactly", "40", 40000, 80000},
        // Ticks every 31 s.
        ChangeCase{"ThreeHundred", "300", 310000, 620000},
        // A tick every second and a change at every tick.
        ChangeCase{"Zero", "0", 1000, 2000}),
    Named());

TEST_F(CyclingTest, MessagesRunThroughTheTableAndStartAgain) {
    // One-second frames match the one-second tick, so the change at k seconds shows message k + 1,
    // starting again after 31.
    Advanced("Speed", "1");
    General("Text TotSec", "0");
    std::vector<std::pair<std::int16_t, std::string>> seen;
    auto probe = [&] { seen.emplace_back(ctx.state.messageIndex, ctx.state.currentText); };
    // Handled in the pass at 31 s, before that pass's timers, so the change made at 30 s is still
    // the latest.
    At(30500, probe);  // after the change to message 31
    At(31500, probe);  // after the change back to message 1
    KeyAt(32500);
    Run();
    std::vector<std::string> expected;
    // Message 1 from the set-up plus one change at each second from 1 to 33: the key is handled in
    // the pass at 33 s, whose text tick still counts. The last entry, k = 33, is message 3.
    for (int k = 0; k < 34; ++k)
        expected.push_back(theme::MessageText(static_cast<std::int16_t>(k % 31 + 1)));
    EXPECT_EQ(Puts<std::string>("Text"), expected);
    ASSERT_EQ(seen.size(), 2u);
    // The index goes back to 0 as soon as message 31 is shown, so that the next change arrives at
    // 1; the text, not the index, tells which message is on the screen.
    EXPECT_EQ(seen[0], (std::pair<std::int16_t, std::string>{0, theme::MessageText(31)}));
    EXPECT_EQ(seen[1], (std::pair<std::int16_t, std::string>{1, theme::MessageText(1)}));
}

TEST_F(CyclingTest, ColourChangesWithEachMessageAndIsPutFirst) {
    KeyAt(130 * kSecond);
    Run();
    // After the first text, every text put is preceded by its colour.
    const auto names = PutNames();
    std::size_t texts = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "Text") continue;
        // The set-up's text is exempt from the order; the check holds for the changes during the
        // run.
        if (texts++ > 0) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(names[i - 1], "Color") << "text put " << texts;
        }
    }
    EXPECT_EQ(texts, 5u);  // message 1 and the changes at 32, 64, 96 and 128 s
    EXPECT_EQ(Puts<std::int64_t>("Color").size(), 5u);
    // When the colour follows the message, the text's timer does both jobs and the colour's own
    // timer stays off.
    EXPECT_FALSE(EverEnabled("tmrColor"));
}

struct AlternateCase {
    const char* name;
    const char* textSec;
    const char* colorSec;
};
void PrintTo(const AlternateCase& c, std::ostream* os) { *os << c.name; }

class TwoColoursTest : public CyclingTest, public ::testing::WithParamInterface<AlternateCase> {};

// A pick leaves out the current colour, so with two allowed just one remains and the sequence must
// alternate, whatever the random numbers are.
TEST_P(TwoColoursTest, AlternateStrictly) {
    AllowOnly({"Red", "Green"});
    General("Text TotSec", GetParam().textSec);
    General("Color TotSec", GetParam().colorSec);
    KeyAt(20 * kSecond);
    Run();
    const auto colors = Puts<std::int64_t>("Color");
    ASSERT_GE(colors.size(), 15u);
    const std::int64_t red = kRed, green = kGreen;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        EXPECT_TRUE(colors[i] == red || colors[i] == green) << colors[i];
        if (i > 0) {
            EXPECT_NE(colors[i], colors[i - 1]) << "change " << i;
        }
    }
    EXPECT_TRUE(ctx.state.firstColorPending) << "set for the whole run without effect";
}

INSTANTIATE_TEST_SUITE_P(Timers, TwoColoursTest,
                         ::testing::Values(AlternateCase{"WithTheText", "0", "0"},
                                           AlternateCase{"OwnTimer", "30", "0"}),
                         Named());

// Ticks come every 7 s, so 56 s is too early for an interval of 60 s and 63 s is the first tick
// past it; the next change follows at 126 s. The probes sit on either side of both moments.
TEST_F(CyclingTest, OwnColourTimerChangesIndependentlyOfTheMessages) {
    AllowOnly({"Blue", "Red", "Green"});
    General("Color TotSec", "60");
    int colorInterval = 0;
    std::vector<std::uint32_t> lastColor;
    At(0, [&] { colorInterval = fake.events.timer("tmrColor")->interval(); });
    for (std::uint64_t t : {62900, 63050, 125900, 126050})
        At(t, [&] { lastColor.push_back(ctx.state.lastColorChangeMs); });
    KeyAt(130 * kSecond);
    Run();
    EXPECT_EQ(colorInterval, 7000);
    EXPECT_FALSE(ctx.state.colorWithText);
    EXPECT_EQ(lastColor, (std::vector<std::uint32_t>{0, 63000, 63000, 126000}));
    EXPECT_EQ(Puts<std::int64_t>("Color").size(), 3u)
        << "the first colour and the changes at 63 and 126 s";
    EXPECT_EQ(Puts<std::string>("Text").size(), 5u) << "messages at 0, 32, 64, 96 and 128 s";
    EXPECT_EQ(Puts<std::int64_t>("Color").front(), kBlue);
}

// `endsAt` is the time of the first change that makes `failingCall` again after the set-up.
struct FailingChangeCase {
    const char* name;
    const char* failingCall;
    const char* colorSec;
    std::uint64_t endsAt;
};
void PrintTo(const FailingChangeCase& c, std::ostream* os) { *os << c.name; }

class FailingChangeTest : public CyclingTest,
                          public ::testing::WithParamInterface<FailingChangeCase> {};

TEST_P(FailingChangeTest, EndsTheRunAfterThatFrameAndRestoresTheDisplay) {
    const FailingChangeCase& c = GetParam();
    // Makes the run switch the display's resolution, so that there is something to restore when
    // the failure ends it.
    Advanced("Auto Res", "1");
    General("Color TotSec", c.colorSec);
    fake.log.failOn(c.failingCall, 1, 1);  // the set-up's put goes through
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_EQ(loopEndedAt, c.endsAt);
    // The change runs in the pass after a frame's pause, so a failure at 32000 ms ends the run
    // with 320 frames done and no further one begun.
    EXPECT_EQ(Frames(), c.endsAt / 100);
    // The switch at the start and the way back, in that order and once each, although the run was
    // aborted.
    EXPECT_EQ(fake.controls.changes,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{800, 600}, {1024, 768}}));
    EXPECT_TRUE(Unloaded());
}

INSTANTIATE_TEST_SUITE_P(
    Puts, FailingChangeTest,
    ::testing::Values(FailingChangeCase{"MessageText", "renderer.putText", "30", 32000},
                      FailingChangeCase{"ColourWithTheMessage", "renderer.putColor", "30", 32000},
                      FailingChangeCase{"ColourOfItsOwn", "renderer.putColor", "60", 63000}),
    Named());

// ---- the colour procedures themselves ---------------------------------------------------------

TEST(ColorIndexTest, IndicesOutsideTheTableChangeNothing) {
    fake::FakePlatform fake;
    Context ctx(fake.platform());
    ctx.state.currentColor = kCyan;
    ctx.state.colorIndex = 6;
    // 0 and 8 lie just outside the two ends of the table; neither the colour nor the index may
    // move, or the two would no longer agree.
    for (std::int16_t index : {0, 8, -1}) {
        saver::ApplyColorIndex(ctx, index);
        EXPECT_EQ(ctx.state.currentColor, kCyan) << index;
        EXPECT_EQ(ctx.state.colorIndex, 6) << index;
    }
    const std::int16_t magenta = 7;
    saver::ApplyColorIndex(ctx, magenta);
    EXPECT_EQ(ctx.state.currentColor, kMagenta);
    EXPECT_EQ(ctx.state.colorIndex, 7);
}

// Colour 3 is both the current one and the only one allowed. Drawing until a different allowed
// colour turns up would never end, so the pick has to give up before its first draw, which the
// count of 0 shows.
TEST(PickNextColorTest, NeverDrawsForEverWhenNoOtherColourIsAllowed) {
    fake::FakePlatform fake;
    Context ctx(fake.platform());
    ctx.settings.colorEnabled[3] = 1;
    ctx.state.colorIndex = 3;
    ctx.state.currentColor = kRed;
    saver::PickNextColor(ctx);
    EXPECT_EQ(ctx.state.currentColor, kRed);
    EXPECT_EQ(fake.log.count("random.next"), 0u);
}

TEST(PickNextColorTest, DrawsEveryAllowedOtherColour) {
    fake::FakePlatform fake;
    Context ctx(fake.platform());
    for (int i : {2, 4, 6}) ctx.settings.colorEnabled[static_cast<std::size_t>(i)] = 1;
    // No allowed colour has this index, so the first pick can fall on any of the three.
    ctx.state.colorIndex = 8;
    std::vector<int> seen(8, 0);
    for (int k = 0; k < 600; ++k) {
        const std::int16_t before = ctx.state.colorIndex;
        saver::PickNextColor(ctx);
        ASSERT_NE(ctx.state.colorIndex, before);
        // Also guards the count below: an index that passes is 2, 4 or 6 and lies within `seen`.
        ASSERT_EQ(ctx.settings.colorEnabled[static_cast<std::size_t>(ctx.state.colorIndex)], 1);
        ++seen[static_cast<std::size_t>(ctx.state.colorIndex)];
    }
    // An even spread gives each colour about 200 of the 600 picks; 120 leaves room for chance but
    // still catches a colour that is rarely drawn.
    for (int i : {2, 4, 6}) EXPECT_GT(seen[static_cast<std::size_t>(i)], 120) << "colour " << i;
}

}  // namespace
}  // namespace vexa::test
