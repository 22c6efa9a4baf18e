// The saver natively on a headless sway of the test's own (no X display at all), the dialog on
// Qt's wayland platform, and the fallbacks: what a user of a wlroots desktop sees.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Named.h"
#include "tests/support/Poll.h"
#include "tests/wayland/Compositor.h"
#include "tests/wayland/SaverRun.h"

namespace vexa::wayland_test {
namespace {

using namespace std::chrono_literals;

const std::string kPointer = VEXA_POINTER_PATH;
constexpr const char* kLostLine = "vexascr: the connection to the Wayland compositor was lost\n";

struct Layout {
    const char* name;
    std::vector<OutputSpec> outputs;
};

void PrintTo(const Layout& l, std::ostream* out) { *out << l.name; }

const Layout kLayouts[] = {
    {"OneOutput", {{1024, 768, 0, 0, 1}}},
    {"TwoOutputsSideBySide", {{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}}},
    {"ThreeOutputsOneAtScaleTwo",
     {{800, 600, 0, 0, 1}, {1280, 960, 800, 0, 2}, {640, 480, 0, 600, 1}}},
};

class LayoutTest : public ::testing::TestWithParam<Layout> {};

// A white background, a top-layer panel (swaybar, red on every output) and an ordinary window (the
// settings dialog) are on the outputs first; during the run no pixel of any of them shows anywhere,
// and the text is on the first output only.
TEST_P(LayoutTest, EveryOutputIsBlackAbovePanelsAndWindowsWithTextOnTheFirst) {
    Compositor c(GetParam().outputs);
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(test::PollUntil([&] { return c.screenshot(c.outputNames()[0]).red() > 1000; }, 10s))
        << "the panel did not show";
    Client dialog = c.start({kVexascr, "/C"});
    ASSERT_TRUE(
        test::PollUntil([&] { return c.screenshot(c.outputNames()[0]).white() < 1024 * 700; }, 10s))
        << "the dialog did not show";
    SaverRun run(c);
    EXPECT_TRUE(run.covers(c.outputNames()[0])) << run.looks();
    EXPECT_FALSE(run.client().waitFor(0ms)) << run.client().output();
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(kLayouts), test::Named());

// VEXA_OUTPUT names the output the text goes on.
TEST(WaylandSaverTest, TheTextGoesOnTheOutputNamed) {
    Compositor c({{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c, {"VEXA_OUTPUT=HEADLESS-2"});
    EXPECT_TRUE(run.covers("HEADLESS-2")) << run.looks();
}

// The user's messages natively too: a messages file of the title alone draws the theme's first
// picture on the output, another word another picture, and --text takes the file's place.
TEST(WaylandSaverTest, OwnMessagesAreDrawnAsOnX11) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    // A second between two pictures: the first stays long enough to be looked at.
    c.writeSettings({{"Settings - Advanced", {{"Speed", "1"}, {"Reduce", "0"}}}});
    const std::string output = c.outputNames()[0];
    const auto firstPicture = [&](const std::vector<std::string>& args, std::string& said) {
        Client saver = c.start(args);
        Shot first;
        test::PollUntil(
            [&] {
                Shot s = c.screenshot(output);
                if (!s.ok() || s.white() > 0 || s.red() > 0 || s.lit() < 200) return false;
                first = std::move(s);
                return true;
            },
            10s, 0ms);
        saver.signal(SIGTERM);
        EXPECT_EQ(saver.waitFor(5s), std::optional<int>(128 + SIGTERM)) << saver.output();
        said = saver.output();
        return first;
    };
    std::string said;
    const Shot today = firstPicture({kVexascr, "/S"}, said);
    ASSERT_TRUE(today.ok()) << said;
    c.writeMessages("Morvane\n");
    const Shot title = firstPicture({kVexascr, "/S"}, said);
    ASSERT_TRUE(title.ok()) << said;
    EXPECT_EQ(said, "");
    EXPECT_TRUE(title.rgb == today.rgb) << "the file's \"Morvane\" is drawn otherwise";
    c.writeMessages("Ostrel\n");
    const Shot other = firstPicture({kVexascr, "/S"}, said);
    ASSERT_TRUE(other.ok()) << said;
    EXPECT_EQ(said, "");
    EXPECT_FALSE(other.rgb == today.rgb) << "the file's word is not on the output";
    const Shot text = firstPicture({kVexascr, "/S", "--text", "Morvane"}, said);
    ASSERT_TRUE(text.ok()) << said;
    EXPECT_TRUE(text.rgb == today.rgb) << "--text is drawn otherwise than the title";
}

struct Input {
    const char* name;
    std::vector<std::string> pointer;  // commands for the virtual pointer; empty: a key
};

void PrintTo(const Input& i, std::ostream* out) { *out << i.name; }

const Input kInputs[] = {
    {"Key", {}},
    {"Click", {"click"}},
    {"Wheel", {"wheel"}},
    {"Movement", {"move 5 5", "move 5 5"}},
};

class InputTest : public ::testing::TestWithParam<Input> {};

// Waits for the saver's next picture: the output's pictures until one differs from the one
// before (the text turns each frame). It is then at most one look old, about 30 ms.
bool NextPicture(Compositor& c, const std::string& output, Ms within) {
    Shot last = c.screenshot(output);
    return test::PollUntil(
        [&] {
            Shot now = c.screenshot(output);
            const bool changed = now.ok() && last.ok() && now.rgb != last.rgb;
            last = std::move(now);
            return changed;
        },
        within, 0ms);
}

// At the slowest speed the saver pauses a second after each frame: input cuts the pause short
// and ends the run at once, with status 0. The compositor's own pointer enter, when the
// surfaces appear under the pointer, ends nothing.
TEST_P(InputTest, EndsTheRunAtOnceButTheFirstEnterDoesNot) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    c.writeSettings({{"Settings - Advanced", {{"Speed", "1"}}}});
    Client pointer = c.start({kPointer});
    ASSERT_EQ(pointer.ask("move 300 200"), "ready");  // the first line is its greeting
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(run.client().waitFor(0ms)) << "ended before any input: " << run.client().output();

    // The input goes out early in a pause, so that a run that waited the pause out would end
    // long after it.
    ASSERT_TRUE(NextPicture(c, "HEADLESS-1", 3000ms)) << "no new picture: " << run.looks();
    Clock::time_point sent;
    if (GetParam().pointer.empty()) {
        // wtype loses a key without a pause after it; the key goes out after the first pause,
        // some 300 ms into the saver's.
        Client key = c.start({"wtype", "-s", "300", "-k", "a", "-s", "300"});
        sent = Clock::now() + 300ms;
        ASSERT_TRUE(run.client().waitFor(3000ms)) << "the key did not end the run";
    } else {
        for (const std::string& command : GetParam().pointer) {
            sent = Clock::now();
            ASSERT_EQ(pointer.ask(command), "ok");
        }
        ASSERT_TRUE(run.client().waitFor(3000ms)) << "the input did not end the run";
    }
    // Within the pause, not after it. The input came at most 350 ms into the pause (a key;
    // movements, clicks and the wheel within 50 ms), so a run that waited the pause out would
    // end 650 ms and more after it. The run takes 15 to 25 ms here to end, process exit
    // included; 250 ms is ten times that, and far from the fault.
    EXPECT_LT(Since(sent).count(), 250) << "the run ended only after the pause";
    EXPECT_EQ(run.client().waitFor(0ms), 0) << run.client().output();
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputTest, ::testing::ValuesIn(kInputs), test::Named());

struct Ending {
    const char* name;
    int signal;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

const Ending kEndings[] = {{"Sigterm", SIGTERM}, {"Sigint", SIGINT}, {"Sighup", SIGHUP}};

class SignalTest : public ::testing::TestWithParam<Ending> {};

TEST_P(SignalTest, EndsTheRunTheOrderlyWay) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    run.client().signal(GetParam().signal);
    const auto code = run.client().waitFor(3000ms);
    ASSERT_TRUE(code) << "the signal did not end the run";
    // Cleaned up, the process ends by the signal it was asked to end by.
    EXPECT_EQ(*code, 128 + GetParam().signal) << run.client().output();
    EXPECT_EQ(run.client().output(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(kEndings), test::Named());

// Wayland lets no saver find another's surfaces by a title, so of two savers started in the
// same instant the run lock alone lets one on: the other shows nothing and ends at once with its
// line, and one key ends the run that goes on.
TEST(WaylandSaverTest, OfTwoSaversStartedInTheSameInstantOneRuns) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SaverRun a(c), b(c);
        SaverRun* ended = nullptr;
        test::PollUntil(
            [&] {
                if (a.client().waitFor(0ms)) ended = &a;
                else if (b.client().waitFor(0ms)) ended = &b;
                return ended != nullptr;
            },
            10s);
        ASSERT_NE(ended, nullptr) << "both savers run";
        SaverRun& runs = ended == &a ? b : a;
        EXPECT_EQ(ended->client().waitFor(0ms), 0);
        // The holder is named by the number it wrote into the lock, or, where the other
        // looked in the instant between its lock and its write, as another process.
        const std::string said = ended->client().output();
        const std::string head = "vexascr: a saver is already running (";
        const std::string tail = "); this one ends\n";
        EXPECT_TRUE(said == head + "process " + std::to_string(runs.client().pid()) + tail ||
                    said == head + "another process" + tail)
            << said;
        ASSERT_TRUE(runs.covers("HEADLESS-1")) << runs.looks();
        EXPECT_FALSE(runs.client().waitFor(0ms)) << runs.client().output();
        Client key = c.start({"wtype", "-s", "300", "-k", "a", "-s", "300"});
        const auto code = runs.client().waitFor(5000ms);
        ASSERT_TRUE(code) << "the key did not end the run";
        EXPECT_EQ(*code, 0) << runs.client().output();
        EXPECT_EQ(runs.client().output(), "");
        key.waitFor(2000ms);
    }
}

// The compositor goes away under the run: one line, status 1, at once.
TEST(WaylandSaverTest, ALostCompositorEndsTheRunWithOneLine) {
    auto c = std::make_unique<Compositor>(std::vector<OutputSpec>{{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c->ok()) << c->error();
    SaverRun run(*c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    kill(c->pid(), SIGKILL);
    const auto code = run.client().waitFor(3000ms);
    ASSERT_TRUE(code) << "the run outlived its compositor";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(run.client().output(), kLostLine);
}

// An output plugged in during the run is black within a second and the run goes on, the text
// staying where it was. (sway 1.7's headless outputs cannot be switched off or unplugged: the
// commit fails; RemovalTest unplugs the outputs of a nested sway instead.)
TEST(WaylandSaverTest, AnOutputPluggedInIsCoveredWithinASecond) {
    Compositor c({{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();

    const auto start = Clock::now();
    const std::string added = c.addOutput({640, 480, 1824, 0, 1});
    EXPECT_TRUE(test::PollUntil(
        [&] {
            const Shot s = c.screenshot(added);
            return s.ok() && s.white() == 0 && s.red() == 0;
        },
        1000ms, 50ms))
        << "the new output was not covered within a second";
    EXPECT_LT(Since(start).count(), 1500);
    EXPECT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    run.client().signal(SIGTERM);
    EXPECT_EQ(run.client().waitFor(3000ms), 128 + SIGTERM) << run.client().output();
}

// Auto Res on Wayland draws the picture at the lowered size and lets the compositor scale it:
// the outputs' modes are the same before, during and after the run, and the run says nothing.
TEST(WaylandSaverTest, AutoResLeavesTheOutputsModesAlone) {
    Compositor c({{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    c.writeSettings({{"Settings - Advanced", {{"Auto Res", "2"}}}});
    const std::string before = c.modes();
    ASSERT_NE(before.find("1024x768"), std::string::npos) << before;
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    EXPECT_EQ(c.modes(), before);
    run.client().signal(SIGTERM);
    EXPECT_EQ(run.client().waitFor(3000ms), 128 + SIGTERM);
    EXPECT_EQ(c.modes(), before);
    EXPECT_EQ(run.client().output(), "");
}

// What a run of pictures of one output shows: how many of its neighbouring lit lines repeat,
// the box the text swings in, and the mean of the pictures' lit centres: the point the text
// turns about (the box's middle is not: the pictures are too far apart to catch the swing's
// ends each time).
struct Seen {
    Shot::Pairs columns, rows;
    std::optional<Shot::Box> swing;
    double centreX = 0, centreY = 0;
    int centres = 0;
};

// Pictures of output 100 ms apart for `span` at least, and with lines enough to count (1500
// pairs of columns and of rows) unless `within` has passed. The text turns and zooms: at the
// default speed a whole turn and zoom swing take 72 frames, 1.2 s at 60 a second: 3 s of
// pictures see it at every part of its swing.
Seen Watch(Compositor& c, const std::string& output, Ms span, Ms within = 10s) {
    Seen seen;
    const auto start = Clock::now();
    const auto end = start + std::max(span, within);
    while (Clock::now() < start + span ||
           ((seen.columns.pairs < 1500 || seen.rows.pairs < 1500) && Clock::now() < end)) {
        const Shot s = c.screenshot(output);
        for (auto [sum, add] :
             {std::pair{&seen.columns, s.columnPairs()}, {&seen.rows, s.rowPairs()}}) {
            sum->pairs += add.pairs;
            sum->differ += add.differ;
        }
        if (const auto centre = s.litCentre()) {
            seen.centreX += centre->first;
            seen.centreY += centre->second;
            ++seen.centres;
        }
        if (const auto box = s.litBox()) {
            auto& all = seen.swing;
            if (!all) all = box;
            all->x0 = std::min(all->x0, box->x0), all->y0 = std::min(all->y0, box->y0);
            all->x1 = std::max(all->x1, box->x1), all->y1 = std::max(all->y1, box->y1);
        }
        std::this_thread::sleep_for(100ms);
    }
    return seen;
}

double Share(const Shot::Pairs& p) { return p.pairs > 0 ? double(p.differ) / p.pairs : 0; }

// The text turns about the middle of a width by height output, within a twentieth of its size.
::testing::AssertionResult AboutTheMiddle(const Seen& seen, int width, int height) {
    if (seen.centres == 0) return ::testing::AssertionFailure() << "no text";
    const double dx = seen.centreX / seen.centres - width / 2.0;
    const double dy = seen.centreY / seen.centres - height / 2.0;
    if (std::abs(dx) > width / 20.0 || std::abs(dy) > height / 20.0)
        return ::testing::AssertionFailure()
               << "the text turns about a point " << std::lround(dx) << "," << std::lround(dy)
               << " off the middle of " << width << "x" << height;
    return ::testing::AssertionSuccess();
}

struct Resize {
    const char* name;
    int width, height;
};

void PrintTo(const Resize& r, std::ostream* out) { *out << r.name; }

const Resize kResizes[] = {{"Smaller", 800, 600}, {"Larger", 1280, 960}};

class ResizeTest : public ::testing::TestWithParam<Resize> {};

// The text's output gets another mode during the run: within a second its whole new size is
// black with the text on it, and the text is placed again for it, about its middle.
TEST_P(ResizeTest, TheResizedOutputIsCoveredWithinASecondAndTheTextFollows) {
    const Resize& to = GetParam();
    Compositor c({{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    ASSERT_TRUE(AboutTheMiddle(Watch(c, "HEADLESS-1", 3s), 1024, 768));

    const std::string mode = std::to_string(to.width) + "x" + std::to_string(to.height);
    ASSERT_TRUE(c.swaymsg({"output", "HEADLESS-1", "resolution", mode}));
    const auto start = Clock::now();
    EXPECT_TRUE(test::PollUntil(
        [&] {
            const Shot s = c.screenshot("HEADLESS-1");
            return s.width == to.width && s.height == to.height && s.white() == 0 && s.lit() > 200;
        },
        1000ms, 50ms))
        << "the output was not covered at its new size within a second: " << run.looks();
    EXPECT_LT(Since(start).count(), 1500);
    // For its first 150 ms or so at the new size sway shows the output's last picture from
    // before, cut to the new size, although the saver's pictures of the new size are there
    // (within 25 ms): the text's place is looked at after that.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(AboutTheMiddle(Watch(c, "HEADLESS-1", 3s), to.width, to.height));
    EXPECT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    run.client().signal(SIGTERM);
    EXPECT_EQ(run.client().waitFor(3000ms), 128 + SIGTERM) << run.client().output();
    EXPECT_EQ(run.client().output(), "");
}

INSTANTIATE_TEST_SUITE_P(Resizes, ResizeTest, ::testing::ValuesIn(kResizes), test::Named());

struct Removal {
    const char* name;
    const char* removed;
    const char* textAfter;
    int width, height;  // of textAfter
};

void PrintTo(const Removal& r, std::ostream* out) { *out << r.name; }

const Removal kRemovals[] = {
    {"AnotherOutput", "WL-2", "WL-1", 800, 600},
    // The text goes to the first output left, and is placed again for its size.
    {"TheTextsOutput", "WL-1", "WL-2", 640, 480},
};

class RemovalTest : public ::testing::TestWithParam<Removal> {};

// An output unplugged during the run (a nested sway's window closed): within a second every
// output left is black with the text on the one the rule gives now, about its middle, and the
// run goes on.
TEST_P(RemovalTest, TheOutputsLeftStayCoveredAndTheTextFollows) {
    const Removal& r = GetParam();
    Compositor c({{800, 600, 0, 0, 1}, {640, 480, 800, 0, 1}}, Compositor::Kind::NestedSway);
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c);
    ASSERT_TRUE(run.covers("WL-1")) << run.looks();

    const auto start = Clock::now();
    ASSERT_TRUE(c.removeOutput(r.removed));
    EXPECT_TRUE(run.covers(r.textAfter, 1000ms)) << "not within a second: " << run.looks();
    EXPECT_LT(Since(start).count(), 1500);
    EXPECT_TRUE(run.covers(r.textAfter)) << run.looks();
    EXPECT_TRUE(AboutTheMiddle(Watch(c, r.textAfter, 3s), r.width, r.height));
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    run.client().signal(SIGTERM);
    EXPECT_EQ(run.client().waitFor(3000ms), 128 + SIGTERM) << run.client().output();
    EXPECT_EQ(run.client().output(), "");
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovalTest, ::testing::ValuesIn(kRemovals), test::Named());

struct HiDpi {
    const char* name;
    std::vector<OutputSpec> outputs;
    std::vector<std::string> env;
    const char* textOn;
};

void PrintTo(const HiDpi& h, std::ostream* out) { *out << h.name; }

const HiDpi kHiDpis[] = {
    {"Scale1", {{1600, 1200, 0, 0, 1}}, {}, "HEADLESS-1"},
    {"Scale2", {{1600, 1200, 0, 0, 2}}, {}, "HEADLESS-1"},
    {"Scale2BesideScale1",
     {{1024, 768, 0, 0, 1}, {1600, 1200, 1024, 0, 2}},
     {"VEXA_OUTPUT=HEADLESS-2"},
     "HEADLESS-2"},
    // sway 1.7 scales outputs by fractions but offers no wp_fractional_scale_v1: the output
    // says 2, and sway scales the picture drawn at 2 down to its 1.5.
    {"Fractional1_5", {{1536, 1152, 0, 0, 1.5}}, {}, "HEADLESS-1"},
};

class HiDpiTest : public ::testing::TestWithParam<HiDpi> {};

// At any output scale every device pixel is black but for the text, which is drawn at the
// output's device pixels (not at its logical ones, scaled up: then half of all neighbouring
// columns would repeat), about its middle, and sized by its share of the output as at scale 1.
TEST_P(HiDpiTest, EveryDevicePixelIsCoveredAndTheTextIsDrawnInDevicePixels) {
    const HiDpi& h = GetParam();
    Compositor c(h.outputs);
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c, h.env);
    ASSERT_TRUE(run.covers(h.textOn)) << run.looks();
    const auto& names = c.outputNames();
    const OutputSpec& o =
        h.outputs[std::find(names.begin(), names.end(), h.textOn) - names.begin()];
    const Shot shot = c.screenshot(h.textOn);
    EXPECT_EQ(shot.width, o.width);
    EXPECT_EQ(shot.height, o.height);

    const Seen seen = Watch(c, h.textOn, 3s);
    ASSERT_GE(seen.columns.pairs, 1500);
    ASSERT_GE(seen.rows.pairs, 1500);
    EXPECT_GT(Share(seen.columns), 0.95)
        << seen.columns.differ << " of " << seen.columns.pairs << " column pairs differ";
    EXPECT_GT(Share(seen.rows), 0.95)
        << seen.rows.differ << " of " << seen.rows.pairs << " row pairs differ";
    EXPECT_TRUE(AboutTheMiddle(seen, o.width, o.height));
    // The text's share of the screen is six tenths of it: it swings over at least half that.
    ASSERT_TRUE(seen.swing);
    EXPECT_GE(seen.swing->x1 - seen.swing->x0 + 1, o.width * 3 / 10);
}

INSTANTIATE_TEST_SUITE_P(Scales, HiDpiTest, ::testing::ValuesIn(kHiDpis), test::Named());

struct Lowering {
    const char* name;
    const char* autoRes;
    int width, height;  // what the picture is drawn at on a 1024x768 output
};

void PrintTo(const Lowering& l, std::ostream* out) { *out << l.name; }

const Lowering kLowerings[] = {
    {"Off", "0", 1024, 768},
    {"To800x600", "1", 800, 600},
    {"To640x480", "2", 640, 480},
};

class AutoResPictureTest : public ::testing::TestWithParam<Lowering> {};

// What the compositor shows is the picture at the lowered size, scaled up to the output: its
// columns and rows repeat as many times as the scaling needs, where a picture of the output's
// own size repeats none. The output's mode stays as it was, during the run and after it.
TEST_P(AutoResPictureTest, ThePictureIsDrawnAtTheLoweredSizeAndScaledUp) {
    const Lowering& lowering = GetParam();
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    c.writeSettings({{"Settings - Advanced", {{"Auto Res", lowering.autoRes}}}});
    const std::string before = c.modes();
    SaverRun run(c);
    ASSERT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    const Seen seen = Watch(c, "HEADLESS-1", 0ms, 15s);
    const Shot::Pairs& columns = seen.columns;
    const Shot::Pairs& rows = seen.rows;
    ASSERT_GE(columns.pairs, 1500) << run.looks();
    ASSERT_GE(rows.pairs, 1500) << run.looks();
    // Measured within 0.01 here; the three sizes' shares are 0.16 and more apart.
    EXPECT_NEAR(Share(columns), lowering.width / 1024.0, 0.04)
        << columns.differ << " of " << columns.pairs << " column pairs differ";
    EXPECT_NEAR(Share(rows), lowering.height / 768.0, 0.04)
        << rows.differ << " of " << rows.pairs << " row pairs differ";
    EXPECT_EQ(c.modes(), before);
    run.client().signal(SIGTERM);
    EXPECT_EQ(run.client().waitFor(3000ms), 128 + SIGTERM);
    EXPECT_EQ(c.modes(), before);
    EXPECT_EQ(run.client().output(), "");
}

INSTANTIATE_TEST_SUITE_P(Lowerings, AutoResPictureTest, ::testing::ValuesIn(kLowerings),
                         test::Named());

// The dialog natively: it opens with no X display, and Escape closes it.
TEST(WaylandDialogTest, OpensWithoutAnXDisplayAndEscapeClosesIt) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    Client dialog = c.start({kVexascr, "/C"});
    ASSERT_TRUE(
        test::PollUntil([&] { return c.screenshot("HEADLESS-1").white() < 1024 * 700; }, 10s))
        << "the dialog did not show: " << dialog.output();
    EXPECT_FALSE(dialog.waitFor(0ms));
    ASSERT_EQ(c.run({"wtype", "-s", "300", "-k", "Escape", "-s", "300"}), 0);
    const auto code = dialog.waitFor(5000ms);
    ASSERT_TRUE(code) << "Escape did not close the dialog";
    EXPECT_EQ(*code, 0) << dialog.output();
}

// The dialog natively, on the keyboard alone: the text's interval stepped up changes nothing
// stored until Apply, which writes it and leaves the dialog open; Escape then closes it.
TEST(WaylandDialogTest, ApplyOnTheKeyboardWritesTheStore) {
    Compositor c({{1024, 768, 0, 0, 1}});
    ASSERT_TRUE(c.ok()) << c.error();
    Client dialog = c.start({kVexascr, "/C"});
    ASSERT_TRUE(
        test::PollUntil([&] { return c.screenshot("HEADLESS-1").white() < 1024 * 700; }, 10s))
        << "the dialog did not show: " << dialog.output();
    const auto stored = [&] {
        const std::string file = c.readSettings();
        return file.find("Text%20TotSec=35\n") != std::string::npos &&
               file.find("Text%20Sec=35\n") != std::string::npos;
    };
    // The focus starts on the tabs; Tab goes to the interval's number (30 seconds), whose box
    // takes no typing: Up steps it to 35.
    ASSERT_EQ(c.run({"wtype", "-s", "300", "-k", "Tab", "-s", "200", "-k", "Up", "-s", "300"}), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(stored()) << "written before Apply:\n" << c.readSettings();
    // Back past the tabs to the last two of the keyboard order, Help and then Apply (enabled
    // by the change; a disabled one is passed over, which would land on Cancel).
    ASSERT_EQ(
        c.run({"wtype", "-s", "300", "-M", "shift", "-k", "Tab", "-s", "100",   "-k", "Tab", "-s",
               "100",   "-k", "Tab", "-m", "shift", "-s", "200", "-k", "space", "-s", "300"}),
        0);
    EXPECT_TRUE(test::PollUntil(stored, 3s)) << "Apply did not write the store:\n"
                                             << c.readSettings() << dialog.output();
    EXPECT_FALSE(dialog.waitFor(0ms)) << "the dialog closed: " << dialog.output();
    ASSERT_EQ(c.run({"wtype", "-s", "300", "-k", "Escape", "-s", "300"}), 0);
    const auto code = dialog.waitFor(5000ms);
    ASSERT_TRUE(code) << "Escape did not close the dialog";
    EXPECT_EQ(*code, 0) << dialog.output();
    EXPECT_TRUE(stored()) << c.readSettings();
}

struct InfoCase {
    const char* name;
    std::vector<OutputSpec> outputs;
    const char* line;  // of the System Info frame
};

void PrintTo(const InfoCase& i, std::ostream* out) { *out << i.name; }

const InfoCase kInfoCases[] = {
    {"OneOutput", {{1280, 1024, 0, 0, 1}}, "1280x1024 resolution"},
    // Device pixels, as on X11's HiDPI screens.
    {"AtScaleTwo", {{1600, 1200, 0, 0, 2}}, "1600x1200 resolution"},
    // The screen Qt calls primary: the output the compositor announced first.
    {"TwoOutputs", {{1152, 864, 0, 0, 1}, {800, 600, 1152, 0, 1}}, "1152x864 resolution"},
};

class DialogInfoTest : public ::testing::TestWithParam<InfoCase> {};

// With no X display to ask, the dialog's System Info frame (on the Advanced page) reports the
// screen Qt learns from the compositor: the size of its first output in device pixels, and its
// colour.
TEST_P(DialogInfoTest, SystemInfoReportsTheOutputsSize) {
    Compositor c(GetParam().outputs);
    ASSERT_TRUE(c.ok()) << c.error();
    // The dialog shows where the background was white.
    const int white = c.screenshot(c.outputNames()[0]).white();
    ASSERT_GT(white, 0);
    Client dialog = c.start({VEXA_DIALOG_INFO_PATH});
    ASSERT_TRUE(test::PollUntil(
        [&] { return c.screenshot(c.outputNames()[0]).white() < white - 20000; }, 10s))
        << "the dialog did not show: " << dialog.output();
    // Its frame is on the Advanced page: Ctrl+Tab goes there.
    ASSERT_EQ(c.run({"wtype", "-s", "300", "-M", "ctrl", "-k", "Tab", "-m", "ctrl", "-s", "300"}),
              0);
    const std::string info = dialog.readAll(10s);
    const auto code = dialog.waitFor(5000ms);
    ASSERT_TRUE(code) << "the dialog did not close: " << info << dialog.output();
    EXPECT_EQ(*code, 0) << dialog.output();
    EXPECT_NE(info.find(std::string("\n") + GetParam().line + "\n"), std::string::npos)
        << "the System Info frame says:\n"
        << info << dialog.output();
    // Its colour as X11 gives it for the same screen (Qt counts the alpha channel too).
    EXPECT_NE(info.find("\n24 bit color\n"), std::string::npos) << "the System Info frame says:\n"
                                                                << info;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DialogInfoTest, ::testing::ValuesIn(kInfoCases), test::Named());

struct Fallback {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* line;
};

void PrintTo(const Fallback& f, std::ostream* out) { *out << f.name; }

const Fallback kFallbacks[] = {
    // weston has no layer shell: the saver goes to X11, and there is no X display here.
    {"SaverWithoutLayerShellNeedsX", {"/S"}, {}, "vexascr: no X display: DISPLAY is not set\n"},
    {"SaverForcedOntoWaylandWithoutLayerShell",
     {"/S"},
     {"VEXA_BACKEND=wayland"},
     "vexascr: the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)\n"},
    // The preview embeds into an X window: only X11 has them.
    {"PreviewNeedsX", {"/P", "1234"}, {}, "vexascr: no X display: DISPLAY is not set\n"},
    {"UnknownBackend",
     {"/S"},
     {"VEXA_BACKEND=mir"},
     "vexascr: VEXA_BACKEND is \"mir\"; it can be x11 or wayland\n"},
};

class FallbackTest : public ::testing::TestWithParam<Fallback> {};

TEST_P(FallbackTest, SaysWhyInOneLineWithStatusOne) {
    Compositor c({{1024, 768, 0, 0, 1}}, Compositor::Kind::Weston);
    ASSERT_TRUE(c.ok()) << c.error();
    std::vector<std::string> args = {kVexascr};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    Client run = c.start(args, GetParam().env);
    const auto code = run.waitFor(5000ms);
    ASSERT_TRUE(code) << "it did not end";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(run.output(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, FallbackTest, ::testing::ValuesIn(kFallbacks), test::Named());

}  // namespace
}  // namespace vexa::wayland_test
