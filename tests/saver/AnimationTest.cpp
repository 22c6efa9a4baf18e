// Frames of the saver loop: which angles turn, how Depth swings, the reduced-speed period and a
// failing frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/saver/SaverTestSupport.h"

namespace vexa::test {
namespace {

// Angles and depths are sums of many steps of 5.1 or 0.3, which a double cannot hold exactly, so
// they are compared with a tolerance.
constexpr double kEps = 1e-9;

// One stored "3D Effect" value with what it must lead to: the axes that turn and the two bounds
// between which Depth swings.
struct EffectCase {
    const char* name;
    const char* effect;
    bool x, y, z;
    double low, high;
};
// GoogleTest finds this overload by argument type and prints the case's name in a failure instead
// of the struct's raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class EffectTest : public SaverRunTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectTest, TurnsItsAxesAndSwingsBetweenItsBounds) {
    const EffectCase& c = GetParam();
    Advanced("3D Effect", c.effect);
    constexpr std::size_t kFrames = 400;
    frmSaver(ctx);  // the form and its control exist before the run
    const double madeFor = fake.controls.renderer->nearestDepth;
    KeyAt(kFrames);
    Run();
    ASSERT_EQ(Frames(), kFrames);
    EXPECT_EQ(ctx.state.zoomLow, c.low);
    EXPECT_EQ(ctx.state.zoomHigh, c.high);

    // A turning axis is read and put once a frame and grows by 5.1 each time; the others are
    // never touched.
    const std::vector<std::pair<const char*, bool>> axes = {
        {"AngleX", c.x}, {"AngleY", c.y}, {"AngleZ", c.z}};
    for (const auto& [axis, on] : axes) {
        const auto puts = NumberPuts(axis);
        EXPECT_EQ(fake.log.count(std::string("renderer.get") + axis), on ? kFrames : 0u) << axis;
        ASSERT_EQ(puts.size(), on ? kFrames : 0u) << axis;
        if (on) {
            EXPECT_NEAR(puts.front(), 5.1, kEps);
            EXPECT_NEAR(puts.back(), 5.1 * kFrames, 1e-6) << "never wrapped";
        }
    }

    // Depth moves by one step of 0.3 per frame and turns just beyond each bound.
    const auto depths = NumberPuts("Depth");
    for (std::size_t i = 1; i < depths.size(); ++i)
        ASSERT_NEAR(std::fabs(depths[i] - depths[i - 1]), 0.3, kEps) << "frame " << i;
    const auto lowest = std::min_element(depths.begin(), depths.end());
    EXPECT_LT(*lowest, c.low);
    EXPECT_GE(*lowest, c.low - 0.3 - kEps);
    const double highest = *std::max_element(lowest, depths.end());
    EXPECT_GT(highest, c.high);
    EXPECT_LE(highest, c.high + 0.3 + kEps);
    // The control was told a nearest Depth that the swing never passes, so its curves are
    // fine enough all the way: the nearest of the widest swing, +1.3, since the control is made
    // before the effect is read.
    EXPECT_LE(*std::max_element(depths.begin(), depths.end()), madeFor + kEps);
    EXPECT_NEAR(madeFor, 1.3, kEps);
    // It swings, rather than stopping at one bound.
    const auto turns = std::count_if(depths.begin() + 1, depths.end() - 1, [&](const double& d) {
        const std::size_t i = static_cast<std::size_t>(&d - depths.data());
        return (d - depths[i - 1]) * (depths[i + 1] - d) < 0;
    });
    EXPECT_GE(turns, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectTest,
    ::testing::Values(EffectCase{"XAxis", "0", true, false, false, -8, -4},
                      EffectCase{"YAxis", "1", false, true, false, -8, -4},
                      EffectCase{"ZAxis", "2", false, false, true, -8, -4},
                      EffectCase{"XAndY", "3", true, true, false, -8, -4},
                      EffectCase{"XAndZ", "4", true, false, true, -8, -4},
                      EffectCase{"YAndZ", "5", false, true, true, -8, -4},
                      EffectCase{"XYZLowZoom", "6", true, true, true, -8, -4},
                      EffectCase{"XYZMediumZoom", "7", true, true, true, -10, -1},
                      EffectCase{"XYZHighZoom", "8", true, true, true, -20, 1},
                      // Unknown effects keep the fresh bounds of 0 and 0: Depth swings round 0.
                      EffectCase{"Unknown", "9", true, true, true, 0, 0}),
    Named());

TEST_F(SaverRunTest, DepthStartingFarOutsideFallsIntoTheRangeFirst) {
    Advanced("3D Effect", "0");
    frmSaver(ctx);  // the form and its control exist before the run
    // 5 lies above the upper bound of -4 for effect 0, so the run has to bring Depth down before
    // it can swing.
    fake.controls.renderer->depth = 5;
    KeyAt(100);
    Run();
    const auto depths = NumberPuts("Depth");
    ASSERT_EQ(depths.size(), 100u);
    EXPECT_NEAR(depths[0], 4.7, kEps);
    // Straight down until below -8 (44 frames from 5), then inside the swing for good.
    for (std::size_t i = 1; i < 44; ++i) EXPECT_LT(depths[i], depths[i - 1]) << i;
    // Index 43 is the 44th step: 5 - 44 * 0.3 = -8.2, the first value below -8. The step before it
    // is still at -7.9.
    EXPECT_LT(depths[43], -8);
    for (std::size_t i = 44; i < depths.size(); ++i) {
        EXPECT_GE(depths[i], -8.3 - kEps) << i;
        EXPECT_LE(depths[i], -3.7 + kEps) << i;
    }
}

// ---- reduced speed ---------------------------------------------------------------------------

struct ReduceCase {
    const char* reduce;
    int h, m, s;  // time of day at the first check, 60 s into the run
    // Whether the check must find that time inside the period and so slow the loop to 1000 ms.
    bool inside;
};
void PrintTo(const ReduceCase& c, std::ostream* os) {
    *os << "period " << c.reduce << " at " << c.h << ":" << c.m << ":" << c.s;
}

class ReduceTest : public SaverRunTest, public ::testing::WithParamInterface<ReduceCase> {};

// The delay is sampled one second before and one second after the first check, so the pair shows
// both the starting speed and what the check made of it.
TEST_P(ReduceTest, FirstCheckSetsTheDelayForTheTimeOfDay) {
    const ReduceCase& c = GetParam();
    Advanced("Speed", "3");  // 400 ms: the first check falls on a frame's pass
    Advanced("Reduce", c.reduce);
    // The clock starts a minute early so that it shows the wanted time at the check. Adding a day
    // before the remainder keeps the result from going negative: 0:00:00 becomes 86340, which is
    // 23:59:00.
    const int start = ((c.h * 60 + c.m) * 60 + c.s - 60 + 86400) % 86400;
    fake.clock.setTimeOfDay(start / 3600, start / 60 % 60, start % 60);
    std::vector<std::int16_t> delays;
    At(59 * kSecond, [&] { delays.push_back(ctx.state.frameDelayMs); });
    At(61 * kSecond, [&] { delays.push_back(ctx.state.frameDelayMs); });
    KeyAt(61 * kSecond);
    Run();
    EXPECT_EQ(delays,
              (std::vector<std::int16_t>{400, static_cast<std::int16_t>(c.inside ? 1000 : 400)}));
}

// The periods are probed at their ends and one second inside them. Both ends are excluded, so a
// shared end such as 6:00:00 belongs neither to period 1 nor to period 2.
INSTANTIATE_TEST_SUITE_P(
    Periods, ReduceTest,
    ::testing::Values(ReduceCase{"1", 3, 0, 0, true}, ReduceCase{"1", 0, 0, 0, false},
                      ReduceCase{"1", 0, 0, 1, true}, ReduceCase{"1", 5, 59, 59, true},
                      ReduceCase{"1", 6, 0, 0, false}, ReduceCase{"1", 12, 0, 0, false},
                      ReduceCase{"2", 6, 0, 0, false}, ReduceCase{"2", 6, 0, 1, true},
                      ReduceCase{"2", 11, 59, 59, true}, ReduceCase{"2", 12, 0, 0, false},
                      ReduceCase{"3", 12, 0, 0, false}, ReduceCase{"3", 12, 0, 1, true},
                      ReduceCase{"3", 17, 59, 59, true}, ReduceCase{"3", 18, 0, 0, false},
                      // 6 PM to midnight, both ends excluded.
                      ReduceCase{"4", 18, 0, 0, false}, ReduceCase{"4", 18, 0, 1, true},
                      ReduceCase{"4", 23, 59, 59, true}, ReduceCase{"4", 0, 0, 0, false},
                      ReduceCase{"4", 3, 0, 0, false}, ReduceCase{"4", 12, 0, 0, false},
                      // 11 PM to 7 AM, across midnight.
                      ReduceCase{"5", 23, 0, 0, false}, ReduceCase{"5", 23, 0, 1, true},
                      ReduceCase{"5", 0, 0, 0, true}, ReduceCase{"5", 3, 0, 0, true},
                      ReduceCase{"5", 6, 59, 59, true}, ReduceCase{"5", 7, 0, 0, false},
                      ReduceCase{"5", 12, 0, 0, false}, ReduceCase{"5", 22, 59, 59, false},
                      ReduceCase{"6", 7, 0, 0, false}, ReduceCase{"6", 7, 0, 1, true},
                      ReduceCase{"6", 14, 59, 59, true}, ReduceCase{"6", 15, 0, 0, false},
                      ReduceCase{"7", 15, 0, 0, false}, ReduceCase{"7", 15, 0, 1, true},
                      ReduceCase{"7", 22, 59, 59, true}, ReduceCase{"7", 23, 0, 0, false},
                      // Unknown periods (a hand-edited store): the timer runs, the delay stays.
                      ReduceCase{"8", 3, 0, 0, false}, ReduceCase{"-1", 3, 0, 0, false}),
    [](const auto& p) {
        std::string name = "Period" + std::string(p.param.reduce) + "At" +
                           std::to_string(p.param.h) + "h" + std::to_string(p.param.m) + "m" +
                           std::to_string(p.param.s) + "s";
        // GoogleTest allows no minus sign in a test name, so period -1 becomes PeriodM1. Period
        // and time together keep the names unique, as they must be.
        std::replace(name.begin(), name.end(), '-', 'M');
        return name;
    });

// Reduce is not set here, so the test counts on a default period that covers three o'clock. The
// slower pauses begin right after the check: 150 * 400 ms is one minute, and ten pauses of a
// second reach the key at 70 s.
TEST_F(SaverRunTest, RunStartedAtThreeSlowsDownAfterTheFirstMinute) {
    Advanced("Speed", "3");
    fake.clock.setTimeOfDay(3, 0, 0);
    KeyAt(70 * kSecond);
    Run();
    const auto sleeps = Sleeps();
    ASSERT_EQ(sleeps.size(), 160u);  // 150 frames of 400 ms, then 10 of a second
    EXPECT_EQ(std::vector<std::int64_t>(sleeps.begin(), sleeps.begin() + 150),
              std::vector<std::int64_t>(150, 400));
    EXPECT_EQ(std::vector<std::int64_t>(sleeps.begin() + 150, sleeps.end()),
              std::vector<std::int64_t>(10, 1000));
}

TEST_F(SaverRunTest, FirstCheckAfterSixRestoresTheSpeedsDelay) {
    Advanced("Speed", "3");
    // The check at 60 s sees 5:59:30, still inside the period, and sets 1000. By the sample at 130
    // s the clock shows 6:00:40, and a check after six must have put back the 400 of Speed 3.
    fake.clock.setTimeOfDay(5, 58, 30);
    std::vector<std::int16_t> delays;
    for (std::uint64_t t : {90 * kSecond, 130 * kSecond})
        At(t, [&] { delays.push_back(ctx.state.frameDelayMs); });
    KeyAt(130 * kSecond);
    Run();
    EXPECT_EQ(delays, (std::vector<std::int16_t>{1000, 400}));
}

TEST_F(SaverRunTest, NoReducedPeriodNeverStartsTheCheck) {
    Advanced("Speed", "3");
    Advanced("Reduce", "0");
    // Three o'clock is a time at which other tests see the loop slow down, so an unchanged delay
    // here comes from the setting and not from the hour.
    fake.clock.setTimeOfDay(3, 0, 0);
    KeyAt(130 * kSecond);
    Run();
    EXPECT_FALSE(EverEnabled("trmReduce"));
    EXPECT_EQ(fake.log.count("clock.secondsOfDay"), 0u);
    const auto sleeps = Sleeps();
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](auto v) { return v == 400; }));
}

// ---- a failing frame -------------------------------------------------------------------------

TEST_F(SaverRunTest, FailingDepthReadEndsTheRunAfterThatFramesPauseAndPass) {
    Advanced("Speed", "6");
    // Depth is read three times a frame, so letting 12 reads pass makes the 13th fail, the first
    // one of the fifth frame.
    fake.log.failOn("renderer.getDepth", 1, 4 * 3);  // the first read of the fifth frame
    bool passAfterFailure = false;
    // At 100 ms a frame, 450 falls within the fifth pause, so this runs in the pass that follows
    // it and must already find the run aborted.
    At(450, [&] { passAfterFailure = ctx.state.aborted; });
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_TRUE(passAfterFailure) << "the fifth frame's pass still ran";
    EXPECT_EQ(loopEndedAt, 500u) << "after the fifth frame's pause";
    EXPECT_EQ(Frames(), 4u) << "no Depth put in the failing frame";
    // The angles are put before Depth is read, so the failing frame leaves five angle puts but
    // only four Depth puts.
    EXPECT_EQ(NumberPuts("AngleX").size(), 5u) << "the angles turned in it stay turned";
    EXPECT_EQ(Sleeps().size(), 5u);
    EXPECT_TRUE(Unloaded());
}

TEST_F(SaverRunTest, KeyDuringAPauseIsHandledInThatFramesPass) {
    Advanced("Speed", "1");
    // With pauses of 1000 ms the key falls in the third one, from 2000 to 3000. It does not cut
    // the pause short: the loop ends at 3000, after three frames.
    KeyAt(2500);
    Run();
    EXPECT_EQ(loopEndedAt, 3000u);
    EXPECT_EQ(Frames(), 3u);
}

// Each step's picture is on the screen during the pause after it: the first at once, not a
// pause late, and one picture a step.
struct PictureCase {
    const char* name;
    const char* speed;
    // Must be the pause that the speed above leads to, as the test works out its times from it.
    std::uint64_t pauseMs;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class FirstPictureTest : public SaverRunTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(FirstPictureTest, EachStepShowsBeforeThePauseAfterIt) {
    const PictureCase& c = GetParam();
    Advanced("Speed", c.speed);
    constexpr std::size_t kSteps = 5;
    std::vector<fake::FakeTextRenderer::Picture> shown;
    // Inside the pass of the fifth frame, after its pause.
    const std::uint64_t t = kSteps * c.pauseMs;
    // The pictures are copied in the same pass that handles the key, so at 150 ms a pause the copy
    // is made at 750 and must hold the five steps and no sixth.
    At(t, [&] { shown = fake.controls.renderer->pictures; });
    KeyAt(t);
    Run();
    ASSERT_EQ(Frames(), kSteps);
    const std::vector<double> depths = NumberPuts("Depth");
    ASSERT_EQ(shown.size(), kSteps) << "one picture a step";
    for (std::size_t i = 0; i < kSteps; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].pausesBefore, i) << "shown before the pause after its step";
        // For a pause of 150 ms the pictures are due at 0, 150, 300, 450 and 600. A picture drawn
        // after its pause would be late by one pause, and the last would come at 750.
        EXPECT_EQ(shown[i].atMs, i * c.pauseMs);
        EXPECT_EQ(shown[i].depth, depths[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, FirstPictureTest,
                         ::testing::Values(PictureCase{"Speed1", "1", 1000},
                                           PictureCase{"Speed5", "5", 150},
                                           PictureCase{"Speed9", "9", 1}),
                         Named());

TEST_F(SaverRunTest, WithATextIntervalOfZeroTheFirstMessageIsSeen) {
    General("Text TotSec", "0");
    Advanced("Speed", "1");
    std::vector<fake::FakeTextRenderer::Picture> shown;
    // 500 ms lies within the first pause of 1000 ms, so the copy is made in the first pass after
    // it.
    At(500, [&] { shown = fake.controls.renderer->pictures; });
    KeyAt(500);
    Run();
    const std::vector<std::string> texts = Puts<std::string>("Text");
    ASSERT_FALSE(texts.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().atMs, 0u);
    EXPECT_EQ(shown.front().pausesBefore, 0u);
    // Comparing with the first text put shows that no later message replaced it before it was
    // drawn, even though the interval of zero makes a change due at once.
    EXPECT_EQ(shown.front().text, texts.front()) << "the set-up's message, before the first pause";
}

}  // namespace
}  // namespace vexa::test
