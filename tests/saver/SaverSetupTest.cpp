// Set-up of a saver run: settings, first message and colour, delay, motion, size, resolution and
// timers, each seen through a whole run on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/TextColor.h"
#include "tests/saver/SaverTestSupport.h"

namespace vexa::test {
namespace {

using Resolution = std::pair<std::int32_t, std::int32_t>;

// Tests on this fixture start from an empty store and the fake's 1024x768 screen, which is 15360
// by 11520 twips at 15 twips a pixel. The default speed of 9 gives a frame each virtual
// millisecond, so the time passed to KeyAt is also roughly the number of frames drawn.
class SetupTest : public SaverRunTest {};

TEST_F(SetupTest, EmptyStoreRunsWithTheSaverDefaults) {
    // The initial values are the opposite of what is expected below, so the test also fails if the
    // callback that fills them never runs.
    struct Seen {
        int textInterval = 0;
        bool textOn = false, colorOn = true, reduceOn = false;
        int reduceInterval = 0;
    } seen;
    // The timers are sampled from inside the run, once set-up has armed them; the checks after Run
    // see just the state left at the end.
    At(0, [&] {
        seen.textInterval = fake.events.timer("tmrText")->interval();
        seen.textOn = fake.events.timer("tmrText")->enabled();
        seen.colorOn = fake.events.timer("tmrColor")->enabled();
        seen.reduceOn = fake.events.timer("trmReduce")->enabled();
        seen.reduceInterval = fake.events.timer("trmReduce")->interval();
    });
    KeyAt(10 * kSecond);
    Run();

    EXPECT_EQ(seen.textInterval, 4000);
    EXPECT_TRUE(seen.textOn);
    EXPECT_FALSE(seen.colorOn) << "equal intervals change the colour with the text";
    EXPECT_TRUE(seen.reduceOn);
    EXPECT_EQ(seen.reduceInterval, 60000);

    const SaverState& s = ctx.state;
    EXPECT_TRUE(ctx.settings.settingsLoaded);
    EXPECT_FALSE(s.aborted);
    EXPECT_TRUE(s.randomColors);
    EXPECT_TRUE(s.colorWithText);
    EXPECT_EQ(s.currentColor, kBlue);
    EXPECT_EQ(s.colorIndex, 1);
    EXPECT_EQ(s.baseDelayMs, 1);
    EXPECT_EQ(s.frameDelayMs, 1);
    EXPECT_TRUE(s.rotateX && s.rotateY && s.rotateZ);
    EXPECT_EQ(s.zoomLow, -10);
    EXPECT_EQ(s.zoomHigh, -1);
    EXPECT_EQ(s.sizeFraction, 0.6f);
    EXPECT_EQ(s.messageCount, 31);
    // Ten seconds is short of the first change of message at 32 s, so the index still stands where
    // showing the first message left it.
    EXPECT_EQ(s.messageIndex, 1);
    EXPECT_FALSE(s.resolutionLowered);
    EXPECT_EQ(fake.log.count("reschanger.CurrentWidth"), 0u) << "the resolution is left alone";
    EXPECT_TRUE(fake.controls.changes.empty());

    // Message 1 first, then its colour, then the placing of the control.
    const std::vector<std::string> setupPuts = {"Text",   "Color",  "Height",    "Width",
                                                "Left",   "Top",    "BackColor", "SetupFlag",
                                                "ZOrder", "Visible"};
    const auto names = PutNames();
    // This has to be an ASSERT: the next check takes ten names from the start, which would run
    // past the end of a shorter list. The puts of the animation follow those ten and are not
    // compared.
    ASSERT_GE(names.size(), setupPuts.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10), setupPuts);
    EXPECT_EQ(Puts<std::string>("Text").front(), "Morvane");
    EXPECT_EQ(Puts<std::int64_t>("Color").front(), kBlue);
    EXPECT_EQ(Puts<std::int64_t>("BackColor"), std::vector<std::int64_t>{0});
    EXPECT_EQ(Puts<bool>("SetupFlag"), std::vector<bool>{false});
    EXPECT_EQ(Puts<std::int64_t>("ZOrder"), std::vector<std::int64_t>{1});
    EXPECT_EQ(Puts<bool>("Visible"), std::vector<bool>{true});

    const auto sleeps = Sleeps();
    // 10 s at 1 ms a frame is 10000 pauses, so neither the start nor the end of the loop may add
    // or drop one.
    EXPECT_EQ(sleeps.size(), 10000u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](auto v) { return v == 1; }));
    const auto depths = NumberPuts("Depth");
    // The depth may pass the lower zoom limit of -10, by no more than 0.3. The 1e-9 allows for
    // rounding error in the doubles.
    EXPECT_GE(*std::min_element(depths.begin(), depths.end()), -10.3 - 1e-9);
    EXPECT_LT(*std::min_element(depths.begin(), depths.end()), -10);
    EXPECT_EQ(loopEndedAt, 10 * kSecond);
    EXPECT_TRUE(Unloaded());
}

TEST_F(SetupTest, SettingsAreReadInOrderWithTheirKeys) {
    KeyAt(0);
    Run();
    const std::vector<std::string> expected = {
        "store.get(Settings - General/Text TotSec)",  "store.get(Settings - General/Blue)",
        "store.get(Settings - General/Green)",        "store.get(Settings - General/Red)",
        "store.get(Settings - General/White)",        "store.get(Settings - General/Yellow)",
        "store.get(Settings - General/Cyan)",         "store.get(Settings - General/Magenta)",
        "store.get(Settings - General/Color TotSec)", "store.get(Settings - Advanced/Speed)",
        "store.get(Settings - Advanced/Viewport)",    "store.get(Settings - Advanced/3D Effect)",
        "store.get(Settings - Advanced/Reduce)",      "store.get(Settings - Advanced/Auto Res)"};
    // The whole list is compared, so a read that is added, dropped, repeated or moved fails here.
    // The order matters to the tests further down, where a failed read leaves the later entries
    // untouched.
    EXPECT_EQ(fake.log.matching("store.get("), expected);
    EXPECT_EQ(ctx.settings.textIntervalSec, 30);
    // Slot 0 belongs to no colour. Slots 1 to 7 follow the order of the reads above, Blue first
    // and Magenta last, so the 0 in slot 4 is White, which is off unless the store turns it on.
    EXPECT_EQ(ctx.settings.colorEnabled, (std::array<std::int16_t, 8>{0, 1, 1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(ctx.settings.speed, 9);
    EXPECT_EQ(ctx.settings.viewport, 1);
    EXPECT_EQ(ctx.settings.effect, 7);
    EXPECT_EQ(ctx.settings.reduce, 1);
    EXPECT_EQ(ctx.settings.autoRes, 0);
}

// ---- first colour ----------------------------------------------------------------------------

struct ColorCase {
    const char* name;
    std::vector<std::string> allowed;
    std::vector<float> draws;  // scripted random numbers
    std::int32_t firstColor;
    std::int16_t colorIndex;
    bool randomColors;
    // True in the cases where the first colour had to be drawn: several colours are allowed and
    // Blue is not among them. When Blue is allowed the run starts with it and draws nothing.
    bool firstColorPending;
    bool colorWithText;
    // Draws that hit a colour which is not allowed count too. With Red and Green allowed, 0.0
    // gives Blue and 0.9 gives Magenta, both rejected, and 0.35 gives Red: three calls.
    std::size_t randomCalls;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it must stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

class FirstColorTest : public SaverRunTest, public ::testing::WithParamInterface<ColorCase> {};

// The scripted numbers are queued before the run and used up in order. The colours they stand for
// agree with the whole part of 7 times the draw, plus 1: 0.2 gives 1.4, so 2, and 0.35 gives 2.45,
// so 3.
TEST_P(FirstColorTest, ComesFromTheAllowedColours) {
    const ColorCase& c = GetParam();
    AllowOnly(c.allowed);
    for (float d : c.draws) fake.random.scripted.push_back(d);
    // Starts as true so that a callback that never ran would fail the check below. The timer is
    // off in all these cases: either there is one colour and nothing to change, or the colour
    // changes together with the text.
    bool colorTimerOn = true;
    At(0, [&] { colorTimerOn = fake.events.timer("tmrColor")->enabled(); });
    KeyAt(0);
    Run();
    EXPECT_EQ(Puts<std::int64_t>("Color").front(), c.firstColor);
    EXPECT_EQ(ctx.state.currentColor, c.firstColor);
    EXPECT_EQ(ctx.state.colorIndex, c.colorIndex);
    EXPECT_EQ(ctx.state.randomColors, c.randomColors);
    EXPECT_EQ(ctx.state.firstColorPending, c.firstColorPending);
    EXPECT_EQ(ctx.state.colorWithText, c.colorWithText);
    EXPECT_FALSE(colorTimerOn);
    EXPECT_EQ(fake.log.count("random.next"), c.randomCalls);
    EXPECT_EQ(fake.log.count("random.reseed"), c.randomCalls) << "a reseed before every draw";
    EXPECT_FALSE(ctx.state.aborted);
}

// 0.2 draws Green (2), 0.35 Red (3), 0.0 Blue (1), 0.9 Magenta (7).
INSTANTIATE_TEST_SUITE_P(
    Colors, FirstColorTest,
    ::testing::Values(
        ColorCase{"OnlyRed", {"Red"}, {}, kRed, 3, false, false, false, 0},
        ColorCase{"BlueAndRedStartBlue", {"Blue", "Red"}, {}, kBlue, 1, true, false, true, 0},
        ColorCase{"RedAndGreenDrawGreen", {"Red", "Green"}, {0.2f}, kGreen, 2, true, true, true, 1},
        ColorCase{"RedAndGreenDrawAgainUntilAllowed",
                  {"Red", "Green"},
                  {0.0f, 0.9f, 0.35f},
                  kRed,
                  3,
                  true,
                  true,
                  true,
                  3},
        ColorCase{"NoneAllowedShowsBlue", {}, {}, kBlue, 1, false, false, false, 0}),
    Named());

// The text interval of 0 differs from the colour interval of 30, which would give the colours a
// timer of their own if there were several. With one colour allowed that timer must stay off, and
// the message changes must not put the colour again.
TEST_F(SetupTest, OneColourStaysForTheWholeRun) {
    AllowOnly({"Red"});
    General("Text TotSec", "0");  // a message change every second
    KeyAt(5 * kSecond);
    Run();
    EXPECT_GE(Puts<std::string>("Text").size(), 5u);
    EXPECT_EQ(Puts<std::int64_t>("Color"), std::vector<std::int64_t>{kRed});
    EXPECT_FALSE(EverEnabled("tmrColor"));
}

// ---- timer periods ---------------------------------------------------------------------------

struct PeriodCase {
    // The timer period follows from the interval as its tenth, rounded down, plus 1, in seconds
    // and held to 60 s at most. So 9 gives 0 + 1 = 1 s, 10 gives 2 s and 320 gives 33 s.
    std::int32_t seconds;
    int intervalMs;
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class PeriodTest : public SaverRunTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodTest, TextTimer) {
    General("Text TotSec", std::to_string(GetParam().seconds));
    KeyAt(0);
    Run();
    EXPECT_FALSE(ctx.state.aborted);
    EXPECT_EQ(LastInterval("tmrText"), GetParam().intervalMs);
    EXPECT_TRUE(EverEnabled("tmrText"));
}

// The text interval keeps its default of 30 here, and the colours get their own timer because the
// two intervals differ. A case of 30 seconds would make them equal and fail this test, though it
// would suit TextTimer.
TEST_P(PeriodTest, ColourTimerWithColoursOfTheirOwn) {
    General("Color TotSec", std::to_string(GetParam().seconds));
    KeyAt(0);
    Run();
    EXPECT_EQ(LastInterval("tmrColor"), GetParam().intervalMs);
    EXPECT_TRUE(EverEnabled("tmrColor"));
    EXPECT_FALSE(ctx.state.colorWithText);
    EXPECT_EQ(LastInterval("tmrText"), 4000);
}

// 590 is the first multiple of ten to reach the ceiling by itself, 59 + 1 = 60 s; 1800 would give
// 181 s and is cut to 60. 40000 gives 4001 s, which still fits 16 bits before the cut. The case
// names come from the seconds, so a negative number would put a minus sign into a test name, which
// GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(Intervals, PeriodTest,
                         ::testing::Values(PeriodCase{5, 1000}, PeriodCase{9, 1000},
                                           PeriodCase{10, 2000}, PeriodCase{60, 7000},
                                           PeriodCase{320, 33000}, PeriodCase{590, 60000},
                                           PeriodCase{1800, 60000}, PeriodCase{40000, 60000}),
                         [](const auto& p) { return std::to_string(p.param.seconds) + "s"; });

// Both intervals are kept as the strings that go into the store, and aborted says whether the run
// must fail on them.
struct BadPeriodCase {
    const char* name;
    const char* text;
    const char* color;
    bool aborted;
};
void PrintTo(const BadPeriodCase& c, std::ostream* os) { *os << c.name; }

class BadPeriodTest : public SaverRunTest, public ::testing::WithParamInterface<BadPeriodCase> {};

// The settings load in all these cases, as the intervals themselves may exceed 16 bits; the
// failure comes later, when the timer periods are worked out. A bad colour period must keep the
// text timer off as well, even though the text's own period is good.
TEST_P(BadPeriodTest, FailsBeforeAnyTimerIsTouched) {
    const BadPeriodCase& c = GetParam();
    General("Text TotSec", c.text);
    General("Color TotSec", c.color);
    KeyAt(0);
    Run();
    EXPECT_TRUE(ctx.settings.settingsLoaded);
    EXPECT_EQ(ctx.state.aborted, c.aborted);
    EXPECT_EQ(EverEnabled("tmrText"), !c.aborted);
    // A key at time 0 still lets one frame through, so 1 means that the loop was entered and 0
    // that set-up stopped before it.
    EXPECT_EQ(Frames(), c.aborted ? 0u : 1u);
    EXPECT_TRUE(Unloaded());
}

// 400000 / 10 + 1 is 40001, above the 16-bit limit of 32767. -100 gives -10 + 1 = -9, so the timer
// is handed a negative interval. -5 is rounded down to -1, not towards zero, which makes the
// period 0.
INSTANTIATE_TEST_SUITE_P(Overflow, BadPeriodTest,
                         ::testing::Values(
                             // 40001 s periods do not fit 16 bits, whichever timer they are for.
                             BadPeriodCase{"ColourPeriodOverflows", "30", "400000", true},
                             BadPeriodCase{"TextPeriodOverflows", "400000", "30", true},
                             // A negative interval is refused by the timer.
                             BadPeriodCase{"NegativeInterval", "-100", "30", true},
                             // Int(-0.5) + 1 is 0: a timer that never ticks, but no failure.
                             BadPeriodCase{"ZeroPeriod", "-5", "30", false}),
                         Named());

// ---- settings that cannot be read --------------------------------------------------------------

TEST_F(SetupTest, SpeedOverflowClosesTheWindowAtOnceWithNothingAnimated) {
    // No key is scheduled, so the run has to end by itself. 40000 is above 32767, the largest
    // value a signed 16-bit setting can hold.
    Advanced("Speed", "40000");
    std::vector<std::string> told;
    ctx.tell = [&](const std::string& line) { told.push_back(line); };
    Run();
    const std::string file = fake.store.location(settings::kAppName);
    // The path becomes part of the expected line, so an empty one would make the comparison below
    // say nothing about the file being named.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(told,
              std::vector<std::string>{"overflow: \"Speed\" in [Settings - Advanced] of " + file +
                                       " is 40000, beyond 16 bits; the saver did not start"});
    EXPECT_FALSE(ctx.settings.settingsLoaded);
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_EQ(ctx.settings.textIntervalSec, 30)
        << "entries read before the failure keep their values";
    EXPECT_EQ(ctx.settings.colorIntervalSec, 30);
    EXPECT_EQ(ctx.settings.speed, 0);
    // Viewport is read after Speed, so it keeps the 0 it was created with and not its default of
    // 1, which is filled in by the read itself.
    EXPECT_EQ(ctx.settings.viewport, 0);
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(PutNames().empty()) << "nothing of the set-up ran";
    EXPECT_EQ(loopEndedAt, 0u);
    EXPECT_FALSE(EverEnabled("tmrText"));
    EXPECT_TRUE(Unloaded());
    EXPECT_EQ(fake.cursor.count, 1) << "hidden at load, shown after set-up and at unload";
}

TEST_F(SetupTest, FailingStoreEndsTheRunLikeAnOverflow) {
    // The first three reads succeed and the next one fails. Green, the third entry, therefore has
    // its default of 1 in slot 2, while Red in slot 3 stays at its initial 0.
    fake.log.failOn("store.get", 1, 3);  // the fourth entry, "Red"
    Run();
    EXPECT_FALSE(ctx.settings.settingsLoaded);
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_EQ(ctx.settings.colorEnabled[2], 1);
    EXPECT_EQ(ctx.settings.colorEnabled[3], 0);
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(Unloaded());
}

// Unlike Speed, the text interval is held in more than 16 bits. Its timer period, 40000 / 10 + 1 =
// 4001 s, is within range too, so nothing later in set-up fails either.
TEST_F(SetupTest, TextTotalBeyondSixteenBitsIsNoOverflow) {
    General("Text TotSec", "40000");
    KeyAt(0);
    Run();
    EXPECT_TRUE(ctx.settings.settingsLoaded);
    EXPECT_EQ(ctx.settings.textIntervalSec, 40000);
}

// ---- speed -----------------------------------------------------------------------------------

struct SpeedCase {
    const char* speed;
    int delayMs;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class SpeedTest : public SaverRunTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, EveryFrameSleepsTheSpeedsDelay) {
    const SpeedCase& c = GetParam();
    Advanced("Speed", c.speed);
    // Three frames, the key arriving during the third pause; a 0 ms pause never moves the
    // clock, so that key is already there for the first pass.
    const std::uint64_t frames = c.delayMs == 0 ? 1 : 3;
    // The extra millisecond puts the key inside the third pause. At speed 6 the pauses end at 100,
    // 200 and 300 ms and the key comes at 201; at exactly 200 it would already be there when the
    // second pause ends. With a delay of 0 a later key would never come, because the clock stands
    // still.
    KeyAt(c.delayMs == 0 ? 0 : 2 * static_cast<std::uint64_t>(c.delayMs) + 1);
    Run();
    EXPECT_EQ(ctx.state.baseDelayMs, c.delayMs);
    EXPECT_EQ(Sleeps(), std::vector<std::int64_t>(frames, c.delayMs));
    EXPECT_EQ(Frames(), frames);
    // A key does not cut a pause short, so the loop ends on a whole number of delays: 300 ms at
    // speed 6, not 201.
    EXPECT_EQ(loopEndedAt, frames * static_cast<std::uint64_t>(c.delayMs));
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedTest,
    ::testing::Values(SpeedCase{"1", 1000}, SpeedCase{"2", 700}, SpeedCase{"3", 400},
                      SpeedCase{"4", 200}, SpeedCase{"5", 150}, SpeedCase{"6", 100},
                      SpeedCase{"7", 50}, SpeedCase{"8", 25}, SpeedCase{"9", 1},
                      // Outside 1..9 (a hand-edited store) the fresh delay of 0 stays.
                      SpeedCase{"0", 0}, SpeedCase{"10", 0}),
    [](const auto& p) { return "Speed" + std::string(p.param.speed); });

// ---- size and place of the text --------------------------------------------------------------

struct PlaceCase {
    const char* name;
    // The screen is given in pixels, the expected size and place of the control in twips.
    std::int32_t widthPx, heightPx;
    const char* viewport;
    float fraction;
    double height, width, left, top;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceTest : public SaverRunTest, public ::testing::WithParamInterface<PlaceCase> {};

// The size is the fraction of the screen, rounded down to whole twips, and the place is half of
// what is left, not rounded. For viewport 2 on 1024x768 the width is 15360 times 0.7f, just under
// 10752, so 10751, and the left edge is (15360 - 10751) / 2 = 2304.5.
TEST_P(PlaceTest, CentresTheTextControl) {
    const PlaceCase& c = GetParam();
    fake.display.widthPixels = c.widthPx;
    fake.display.heightPixels = c.heightPx;
    Advanced("Viewport", c.viewport);
    KeyAt(5);
    Run();
    EXPECT_FALSE(ctx.state.aborted);
    // The comparison is exact and works because both sides are the float value; 0.7 as a double is
    // slightly larger than 0.7f and would also change the rounded sizes.
    EXPECT_EQ(ctx.state.sizeFraction, c.fraction);
    EXPECT_EQ(NumberPuts("Height"), std::vector<double>{c.height});
    EXPECT_EQ(NumberPuts("Width"), std::vector<double>{c.width});
    EXPECT_EQ(NumberPuts("Left"), std::vector<double>{c.left});
    EXPECT_EQ(NumberPuts("Top"), std::vector<double>{c.top});
    EXPECT_EQ(Frames(), 5u) << "the run animates";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceTest,
    ::testing::Values(PlaceCase{"Viewport0", 1024, 768, "0", 0.5f, 5760, 7680, 3840, 2880},
                      PlaceCase{"Viewport1", 1024, 768, "1", 0.6f, 6912, 9216, 3072, 2304},
                      PlaceCase{"Viewport2", 1024, 768, "2", 0.7f, 8063, 10751, 2304.5, 1728.5},
                      PlaceCase{"Viewport3", 1024, 768, "3", 0.8f, 9216, 12288, 1536, 1152},
                      PlaceCase{"Viewport4", 1024, 768, "4", 0.9f, 10367, 13823, 768.5, 576.5},
                      // Outside 0..4 the fresh fraction of 0 stays: an empty control in the middle.
                      PlaceCase{"Viewport5", 1024, 768, "5", 0.0f, 0, 0, 7680, 5760},
                      // 9000 twips times 0.7f is 6299.99989..., rounded down.
                      PlaceCase{"SixHundredHigh", 800, 600, "2", 0.7f, 6299, 8399, 1800.5, 1350.5},
                      // Beyond 16 bits: 34 559 twips wide.
                      PlaceCase{"Wide2560At90", 2560, 1440, "4", 0.9f, 19439, 34559, 1920.5,
                                1080.5},
                      PlaceCase{"FourKAt60", 3840, 2160, "1", 0.6f, 19440, 34560, 11520, 6480},
                      PlaceCase{"FourKAt90", 3840, 2160, "4", 0.9f, 29159, 51839, 2880.5, 1620.5}),
    Named());

TEST_F(SetupTest, FailingPlacementEndsTheRunBeforeTheTimers) {
    fake.log.failOn("renderer.putLeft");
    KeyAt(0);
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    // The failing put is logged as well, so Left is the last name in the list, and Top, which
    // comes next in a normal set-up, is never tried.
    EXPECT_EQ(PutNames(), (std::vector<std::string>{"Text", "Color", "Height", "Width", "Left"}))
        << "nothing after the failing put";
    EXPECT_FALSE(EverEnabled("tmrText"));
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(Unloaded());
}

// ---- several monitors --------------------------------------------------------------------------

// The window covers every monitor; "the screen" is the primary one, here 1920x1080 pixels with
// a 1280-pixel monitor to its left, so 19 200 twips into the window.
TEST_F(SetupTest, TheTextIsCentredOnThePrimaryMonitor) {
    // The pixel size and the area in twips describe the same monitor and must agree: 1920 x 15 =
    // 28800 and 1080 x 15 = 16200. The area holds left, top, width and height.
    fake.display.widthPixels = 1920;
    fake.display.heightPixels = 1080;
    fake.windows.primaryArea = TwipsRect{19200, 0, 28800, 16200};
    KeyAt(5);
    Run();
    EXPECT_FALSE(ctx.state.aborted);
    // Sizes as for that monitor alone (0.6 of 28 800 by 16 200), its place added.
    EXPECT_EQ(NumberPuts("Height"), std::vector<double>{9720});
    EXPECT_EQ(NumberPuts("Width"), std::vector<double>{17280});
    EXPECT_EQ(NumberPuts("Left"), std::vector<double>{19200 + 5760});
    EXPECT_EQ(NumberPuts("Top"), std::vector<double>{3240});
}

// A monitor plugged in, or the primary one changed, while the run animates: the control follows
// the new primary monitor at once, and the run goes on.
TEST_F(SetupTest, TheTextFollowsThePrimaryMonitorWhenTheMonitorsChange) {
    // The new sizes are set before the change is announced, so that the placement it triggers
    // finds them. The monitor is 1280 x 15 = 19200 by 1024 x 15 = 15360 twips, and its top lies
    // 1500 twips down, so both offsets have to be added.
    At(2 * kSecond, [&] {
        fake.display.widthPixels = 1280;
        fake.display.heightPixels = 1024;
        fake.windows.primaryArea = TwipsRect{15360, 1500, 19200, 15360};
        fake.windows.monitorsChanged();
    });
    std::size_t framesAtChange = 0;
    At(2 * kSecond, [&] { framesAtChange = Frames(); });
    KeyAt(4 * kSecond);
    Run();
    EXPECT_FALSE(ctx.state.aborted);
    // Two values mean one placement at set-up and one for the change: 0.6 of 11520 is 6912, then
    // 0.6 of 15360 is 9216.
    EXPECT_EQ(NumberPuts("Height"), (std::vector<double>{6912, 9216}));
    EXPECT_EQ(NumberPuts("Width"), (std::vector<double>{9216, 11520}));
    EXPECT_EQ(NumberPuts("Left"), (std::vector<double>{3072, 15360 + 3840}));
    EXPECT_EQ(NumberPuts("Top"), (std::vector<double>{2304, 1500 + 3072}));
    // About 2000 frames of 1 ms fit between the change and the key, so a margin of 100 tells a
    // running animation from one that stopped after a frame or two.
    EXPECT_GT(Frames(), framesAtChange + 100) << "the run stopped animating after the change";
    EXPECT_TRUE(Unloaded());
}

// After the loop the control is not drawn any more, and a change of monitors touches nothing.
TEST_F(SetupTest, AChangeOfMonitorsAfterTheLoopPlacesNothing) {
    KeyAt(kSecond);
    ShowSaverForm(ctx);  // the loop has ended; the window waits for its exit timer
    // The window must still exist at this point, otherwise the change of monitors would have
    // nobody to reach and the check below would prove nothing.
    ASSERT_NE(fake.windows.saverWindow(), nullptr);
    const auto puts = PutNames().size();
    fake.windows.monitorsChanged();
    EXPECT_EQ(PutNames().size(), puts);
    // Lets the waiting exit timer fire, so that the window is unloaded before the test ends.
    fake.events.run();
    EXPECT_TRUE(Unloaded());
}

// A put that fails while the control follows the monitors ends the run as a failing frame does.
TEST_F(SetupTest, AFailingPlacementAfterAChangeOfMonitorsEndsTheRun) {
    At(kSecond, [&] {
        // Armed from inside the run, after set-up has placed the control once, so the failure hits
        // the second placement. No key is scheduled: the failure alone has to end the loop.
        fake.log.failOn("renderer.putLeft");
        fake.windows.monitorsChanged();
    });
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_LT(loopEndedAt, 2 * kSecond);
    EXPECT_TRUE(Unloaded());
}

// ---- resolution ------------------------------------------------------------------------------

struct ResCase {
    const char* name;
    const char* autoRes;
    Resolution screen;
    std::vector<Resolution> changes;  // lowering and restoring, in order
    // The height shows which screen was in force when the text was placed: 0.7f of 600 pixels is
    // 6299 twips, of 768 pixels 8063. A text placed before the resolution was lowered would give
    // the larger number.
    double heightAtPlacement;         // viewport 2 of the screen the text is placed on
};
void PrintTo(const ResCase& c, std::ostream* os) { *os << c.name; }

class ResolutionTest : public SaverRunTest, public ::testing::WithParamInterface<ResCase> {};

TEST_P(ResolutionTest, LowersWhenWiderAndRestoresAtTheEnd) {
    const ResCase& c = GetParam();
    fake.display.widthPixels = c.screen.first;
    fake.display.heightPixels = c.screen.second;
    Advanced("Auto Res", c.autoRes);
    Advanced("Viewport", "2");
    KeyAt(3);
    Run();
    EXPECT_FALSE(ctx.state.aborted);
    EXPECT_EQ(fake.controls.changes, c.changes);
    // The flag stays set after the old resolution is back; it records that the run lowered it, not
    // the present state of the display.
    EXPECT_EQ(ctx.state.resolutionLowered, !c.changes.empty());
    EXPECT_EQ(NumberPuts("Height"), std::vector<double>{c.heightAtPlacement});
    EXPECT_EQ(fake.display.widthPixels, c.screen.first);
    EXPECT_EQ(fake.display.heightPixels, c.screen.second);
    const bool asked = std::string(c.autoRes) == "1" || std::string(c.autoRes) == "2";
    EXPECT_EQ(fake.log.count("reschanger.CurrentWidth"), asked ? 1u : 0u);
    EXPECT_EQ(fake.log.count("reschanger.CurrentHeight"), asked ? 1u : 0u);
    // The old size is saved as soon as the option is on, even when the screen is already small
    // enough and no change follows.
    if (asked) {
        EXPECT_EQ(ctx.state.savedScreenWidth, c.screen.first);
        EXPECT_EQ(ctx.state.savedScreenHeight, c.screen.second);
    }
    EXPECT_TRUE(Unloaded());
}

// Option 1 aims at 800x600 and option 2 at 640x480, and a change is made just when the screen is
// wider than the target. So 800x1200 is left alone under option 1, and 640x480 is not raised to
// 800x600.
INSTANTIATE_TEST_SUITE_P(
    AutoRes, ResolutionTest,
    ::testing::Values(ResCase{"To800From1024", "1", {1024, 768}, {{800, 600}, {1024, 768}}, 6299},
                      ResCase{"To800From800", "1", {800, 600}, {}, 6299},
                      ResCase{"To800From640", "1", {640, 480}, {}, 5039},
                      ResCase{"To640From1024", "2", {1024, 768}, {{640, 480}, {1024, 768}}, 5039},
                      ResCase{"To640From800", "2", {800, 600}, {{640, 480}, {800, 600}}, 5039},
                      ResCase{"To640From640", "2", {640, 480}, {}, 5039},
                      // Only the width decides.
                      ResCase{"To800FromNarrowButTall", "1", {800, 1200}, {}, 12599},
                      ResCase{"Off", "0", {1024, 768}, {}, 8063},
                      ResCase{"Unknown", "3", {1024, 768}, {}, 8063}),
    Named());

TEST_F(SetupTest, RestoreComesAfterTheLoopBeforeTheCursorShows) {
    Advanced("Auto Res", "1");
    KeyAt(3);
    Run();
    const auto& log = fake.log.entries();
    // Gives the position of the first matching entry, or the size of the log if there is none,
    // which is why the position of the restore is checked against the size before it is used.
    auto first = [&](const std::string& e) {
        return std::find(log.begin(), log.end(), e) - log.begin();
    };
    // Ends up as the log position of the last depth put, and so of the last frame drawn, to be
    // compared with the positions found by the search above.
    long lastFrame = -1;
    for (const auto& c : fake.log.calls())
        if (c.name == "renderer.putDepth") lastFrame = static_cast<long>(c.index);
    const long restore = first("reschanger.ChangeResolution(1024x768)");
    ASSERT_LT(restore, static_cast<long>(log.size()));
    EXPECT_LT(first("reschanger.ChangeResolution(800x600)"), first("window.show"));
    EXPECT_GT(restore, lastFrame);
    EXPECT_LT(restore, first("cursor.show(true)"));
}

TEST_F(SetupTest, ResolutionIsRestoredWhenSetUpFailsAfterLowering) {
    Advanced("Auto Res", "1");
    // The height is the first put of the placement, which comes after the resolution is lowered.
    // The run thus fails with the display already changed, and the old size must be restored
    // although the loop was never entered.
    fake.log.failOn("renderer.putHeight");
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_TRUE(ctx.state.resolutionLowered);
    EXPECT_EQ(fake.controls.changes, (std::vector<Resolution>{{800, 600}, {1024, 768}}));
    EXPECT_EQ(fake.display.widthPixels, 1024);
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(Unloaded());
}

TEST_F(SetupTest, ResolutionTheDisplayCannotShowEndsTheRunWithNothingToRestore) {
    Advanced("Auto Res", "1");
    // The fake display now lists just its present size, so 800x600 is not on offer at all. This
    // ends the run, unlike a listed mode that is refused when it is asked for.
    fake.controls.modes = {{1024, 768}};
    std::vector<std::string> told;
    ctx.tell = [&](const std::string& line) { told.push_back(line); };
    Run();
    EXPECT_EQ(told,
              std::vector<std::string>{"the display cannot show 800x600; the saver did not start"});
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_FALSE(ctx.state.resolutionLowered);
    // The one call is the failed attempt to lower. A second would be a restore, which must not
    // happen because the flag was never set.
    EXPECT_EQ(fake.log.count("reschanger.ChangeResolution"), 1u);
    EXPECT_TRUE(fake.controls.changes.empty());
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(Unloaded());
}

// Xwayland lists 800x600 and refuses it: the run goes on at the size the display has, says so
// in one line, and has nothing to put back at its end.
TEST_F(SetupTest, ModeTheDisplayRefusesLeavesTheRunGoingAtFullSize) {
    Advanced("Auto Res", "1");
    // The mode stays listed but the change to it fails. The flag must remain false, or the end of
    // the run would restore a size that was never left.
    fake.controls.refusedModes = {{800, 600}};
    std::vector<std::string> told;
    ctx.tell = [&](const std::string& line) { told.push_back(line); };
    KeyAt(3000);
    Run();
    EXPECT_EQ(told, std::vector<std::string>{"the screen cannot become 800x600 (X error 8); the "
                                             "saver goes on at 1024x768"});
    EXPECT_FALSE(ctx.state.aborted);
    EXPECT_FALSE(ctx.state.resolutionLowered);
    EXPECT_EQ(fake.log.count("reschanger.ChangeResolution"), 1u);
    EXPECT_EQ(fake.display.widthPixels, 1024);
    // Shows that the loop really ran after the refusal; the missing abort flag alone would not
    // prove that anything was animated.
    EXPECT_GT(Frames(), 0u);
    EXPECT_TRUE(Unloaded());
}

}  // namespace
}  // namespace vexa::test
