/*
 * Drives the preview form through its whole life on a fake platform: load, timer ticks, and the
 * end by a close message, a lost window or the end of its context. Nothing waits for real time:
 * the tests advance a fake clock, let the due events run, and then look at the platform's call
 * log, the values put into the fake text renderer and the state in the Context. That state carries
 * the host handle and the start flag into the load, and the zoom step from tick to tick.
 * Parameterised cases cover sizes in twips, overflowing loads, zoom bounds and failing renderer
 * calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/Context.h"
#include "core/Failure.h"
#include "platform/fake/FakePlatform.h"
#include "preview/FrmPreview.h"

namespace vexa {
namespace {

using fake::AsNumber;
using fake::CallValue;
using fake::FakePlatform;
using fake::FakeTextRenderer;

class PreviewTest : public ::testing::Test {
protected:
    // The host handle and the start flag are set before the load: the load reads the handle to
    // find its host, and the first tick uses the flag to set the zoom going.
    void Load(std::int32_t hostHandle) {
        ctx.state.hostWindow = hostHandle;
        ctx.state.preview.previewStarting = true;
        LoadPreviewForm(ctx);
    }
    void LoadIntoHost(std::int32_t width = 200, std::int32_t height = 150) {
        host = fake.hosts.addHost(width, height);
        Load(static_cast<std::int32_t>(host));
        // The picture box is known to the test just as the renderer's parent, so its id can be
        // read only after the load. A second LoadIntoHost replaces all three ids with those of the
        // new preview.
        picture = renderer().parent;
        form = FormWindow();
    }
    // The hidden form: the only window of ours without a parent.
    WindowId FormWindow() const {
        // The host has no parent either, so the own flag is what tells the form from it. The
        // result is 0 when no form is loaded.
        for (const auto& [id, n] : fake.hosts.windows)
            if (n.own && n.parent == 0) return id;
        return 0;
    }
    // Advances by exactly the timer's interval of 100 ms, so one call makes the timer fire once.
    void Tick() {
        fake.clock.advance(100);
        fake.events.processPendingEvents();
    }
    // After the first tick, with the control and the step where a test wants them.
    void Running(double depth, double zoomStep) {
        LoadIntoHost();
        // The first tick overwrites the zoom step with -0.3, so it has to pass before the test
        // puts in its own depth and step. Clearing the puts afterwards leaves just those of the
        // ticks under test.
        Tick();
        renderer().depth = depth;
        ctx.state.zoomStep = zoomStep;
        renderer().puts.clear();
    }
    FakeTextRenderer& renderer() { return *fake.controls.renderer; }
    std::size_t Puts(const std::string& name) {
        auto names = renderer().putNames();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    // Declared before ctx and so destroyed after it. A context that ends with a preview loaded
    // still calls the platform to take the form down.
    FakePlatform fake;
    Context ctx{fake.platform()};
    WindowId host = 0;
    WindowId picture = 0;
    WindowId form = 0;
};

// --- load ---

TEST_F(PreviewTest, CreatesTheFormThenLoadsInOrder) {
    LoadIntoHost(200, 150);
    const std::string pic = std::to_string(picture);
    const std::string hostId = std::to_string(host);
    ASSERT_NE(form, 0u);

    // The order matters as much as the calls: the picture box gets its new window procedure, then
    // its size from the host's client area, and moves into the host last. With 15 twips per pixel,
    // 200 by 150 pixels become 3000 by 2250.
    std::vector<std::string> expected = {
        "hosts.createHiddenFormWindow",
        "hosts.createPictureBox(" + std::to_string(form) + ")",
        "controls.createTextRenderer(preview)",
        "renderer.putLeft",
        "renderer.putTop",
        "renderer.putWidth",
        "renderer.putHeight",
        "renderer.putVisible",
        "events.createTimer(tmrPreview)",
        "timer.setInterval(tmrPreview,100)",
        "timer.setEnabled(tmrPreview,true)",
        "screen.twipsPerPixelX",
        "screen.twipsPerPixelY",
        "hosts.registerWindowProc",
        "hosts.setWindowProc(" + pic + ")",
        "hosts.clientRect(" + hostId + ")",
        "picture.moveTo(0,0,3000,2250)",
        "hosts.setParent(" + pic + "," + hostId + ")",
    };
    EXPECT_EQ(fake.log.names(), expected);
    // The values of those puts, in the same order.
    const auto& puts = renderer().puts;
    ASSERT_EQ(puts.size(), 5u);
    const double place[] = {165, 156, 1548, 1152};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(AsNumber(puts[i].value), place[i], 1e-3) << puts[i].name;
    EXPECT_EQ(puts[4].value, CallValue{true});
    // Its text stays inside its own rectangle: it is given nowhere else to reach.
    EXPECT_FALSE(renderer().reach);

    EXPECT_EQ(renderer().kind, RendererKind::Preview);
    EXPECT_EQ(fake.hosts.parentOf(picture), host);
    EXPECT_TRUE(ctx.state.preview.previewRunning);
    // The original procedure is kept in the state because messages are passed on to it and the
    // unload puts it back.
    EXPECT_EQ(ctx.state.preview.previousWindowProc, fake.hosts.windows.at(picture).defaultProc);
    EXPECT_NE(fake.hosts.procOf(picture), ctx.state.preview.previousWindowProc);
    EXPECT_EQ(ctx.loadedForms, 1);
    auto* timer = fake.events.timer("tmrPreview");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->enabled());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_EQ(Puts("Text"), 0u) << "nothing is drawn before the first tick";
}

// One display factor and one host size in pixels, with the picture box size they must give. The
// factor is rounded before it is multiplied: 7.5 becomes 8, so 100 pixels make 800 twips and not
// 750, and 1440/110, about 13.09, becomes 13, so 77 pixels make 1001.
struct SizeCase {
    float twipsPerPixel;
    std::int32_t width, height;
    float widthTwips, heightTwips;
};

// GoogleTest finds PrintTo by the type of its argument and uses it to describe the parameter when
// it prints a case.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.twipsPerPixel << " twips per pixel, " << c.width << "x" << c.height;
}

class PreviewSizeTest : public PreviewTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PreviewSizeTest, PictureBoxCoversTheHostsClientAreaInTwips) {
    const SizeCase c = GetParam();
    // Set before the load, which reads the factor once to size the picture box.
    fake.display.twipsPerPixel = c.twipsPerPixel;
    LoadIntoHost(c.width, c.height);
    const auto& place = fake.hosts.windows.at(picture).place;
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.width, c.widthTwips);
    EXPECT_EQ(place.height, c.heightTwips);
}

// The factors are 16-bit integers, halves to even: 7.5 makes 8, 8.5 makes 8, 1440/110 makes 13.
INSTANTIATE_TEST_SUITE_P(Factors, PreviewSizeTest,
                         ::testing::Values(SizeCase{15, 200, 150, 3000, 2250},
                                           SizeCase{12, 320, 240, 3840, 2880},
                                           SizeCase{7.5f, 100, 50, 800, 400},
                                           SizeCase{8.5f, 100, 50, 800, 400},
                                           SizeCase{1440.0f / 110, 100, 77, 1300, 1001},
                                           SizeCase{15, 65535, 1, 983025, 15}));

struct FailingLoadCase {
    float twipsPerPixel;
    std::int32_t width;
    const char* what;
};

void PrintTo(const FailingLoadCase& c, std::ostream* os) { *os << c.what; }

class PreviewFailingLoadTest : public PreviewTest,
                               public ::testing::WithParamInterface<FailingLoadCase> {};

TEST_P(PreviewFailingLoadTest, LeavesNothingBehind) {
    const FailingLoadCase c = GetParam();
    fake.display.twipsPerPixel = c.twipsPerPixel;
    // The host is set up by hand instead of through LoadIntoHost, because the load throws and
    // leaves no renderer from which to read the picture box.
    host = fake.hosts.addHost(c.width, 10);
    ctx.state.hostWindow = static_cast<std::int32_t>(host);
    try {
        LoadPreviewForm(ctx);
        // Records the failure without leaving the test, so the checks below still show what the
        // load left behind.
        ADD_FAILURE() << c.what << ": the load should have failed";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Overflow) << c.what;
    }
    // A failed load has to undo its own steps: no form counted, no saved procedure, no renderer,
    // no timer and no window besides the host. The context is then as it was before the call.
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(ctx.state.preview.previousWindowProc, 0u);
    EXPECT_EQ(fake.controls.renderer, nullptr);
    EXPECT_EQ(fake.events.timer("tmrPreview"), nullptr);
    EXPECT_EQ(fake.hosts.windows.size(), 1u) << "only the host is left";
    EXPECT_EQ(fake.hosts.parentOf(host), 0u);
}

// The two cases fail at different stages. 40000 is above the 16-bit limit of 32767 whatever the
// width, while 30000 fits and overflows only in the product: 30000 times 100000 is 3,000,000,000,
// above the 32-bit limit of 2,147,483,647.
INSTANTIATE_TEST_SUITE_P(Overflows, PreviewFailingLoadTest,
                         ::testing::Values(FailingLoadCase{40000, 100, "a factor beyond 16 bits"},
                                           FailingLoadCase{30000, 100000,
                                                           "a width beyond 32 bits of twips"}));

// --- the tick ---

struct FirstTickCase {
    double zoomStepBefore, depthBefore, zoomStepAfter, depthAfter;
};

void PrintTo(const FirstTickCase& c, std::ostream* os) {
    *os << "step " << c.zoomStepBefore << " at depth " << c.depthBefore;
}

class PreviewFirstTickTest : public PreviewTest,
                             public ::testing::WithParamInterface<FirstTickCase> {};

// The tick sets the step to -0.3, tests both bounds and then adds the step to the depth. From -20
// the far bound turns the step back at once, so the depth becomes -19.7. From 5 the near bound
// asks for -0.3 as well, which gives 4.7.
TEST_P(PreviewFirstTickTest, StartsTheZoomTowardsTheFarBound) {
    const FirstTickCase c = GetParam();
    LoadIntoHost();
    ctx.state.zoomStep = c.zoomStepBefore;
    // The renderer exists only once the form is loaded, so its depth cannot be set any earlier.
    renderer().depth = c.depthBefore;
    Tick();
    EXPECT_FALSE(ctx.state.preview.previewStarting);
    EXPECT_DOUBLE_EQ(ctx.state.zoomStep, c.zoomStepAfter);
    EXPECT_DOUBLE_EQ(renderer().depth, c.depthAfter);
}

// The start sets -0.3 whatever was there; the bounds that follow in the same tick still apply.
INSTANTIATE_TEST_SUITE_P(Depths, PreviewFirstTickTest,
                         ::testing::Values(FirstTickCase{0, 0, -0.3, -0.3},
                                           FirstTickCase{0.3, -5, -0.3, -5.3},
                                           FirstTickCase{0.3, -8, -0.3, -8.3},
                                           FirstTickCase{0, -20, 0.3, -19.7},
                                           FirstTickCase{-0.3, 5, -0.3, 4.7}));

TEST_F(PreviewTest, LaterTicksLeaveTheStartAlone) {
    // Running has already used up the start flag, so the step of 0.3 must survive this tick and
    // carry the depth from -5 to -4.7.
    Running(-5, 0.3);
    Tick();
    EXPECT_FALSE(ctx.state.preview.previewStarting);
    EXPECT_DOUBLE_EQ(ctx.state.zoomStep, 0.3);
    EXPECT_DOUBLE_EQ(renderer().depth, -4.7);
}

struct BoundCase {
    // The depth comes first here, while FirstTickCase starts with the step. With all four fields
    // of type double, a swapped pair would still compile.
    double depthBefore, zoomStepBefore, zoomStepAfter, depthAfter;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << "depth " << c.depthBefore << " step " << c.zoomStepBefore;
}

class PreviewBoundTest : public PreviewTest, public ::testing::WithParamInterface<BoundCase> {};

// The bounds are -8 and -2, and both comparisons are strict. At exactly -8 the step stays -0.3 and
// the depth goes on to -8.3; at -8.001 it turns to +0.3 before the zoom, so the same tick already
// moves back to -7.701.
TEST_P(PreviewBoundTest, TheStepTurnsOnlyPastABound) {
    const BoundCase c = GetParam();
    Running(c.depthBefore, c.zoomStepBefore);
    Tick();
    EXPECT_DOUBLE_EQ(ctx.state.zoomStep, c.zoomStepAfter);
    EXPECT_DOUBLE_EQ(renderer().depth, c.depthAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PreviewBoundTest,
    ::testing::Values(BoundCase{-8, -0.3, -0.3, -8.3}, BoundCase{-2, 0.3, 0.3, -1.7},
                      BoundCase{-8.001, -0.3, 0.3, -7.701}, BoundCase{-1.999, 0.3, -0.3, -2.299},
                      BoundCase{-5, 0.3, 0.3, -4.7}, BoundCase{-5, -0.3, -0.3, -5.3}));

TEST_F(PreviewTest, OneSwingDownAndUpTakes44Ticks) {
    LoadIntoHost();
    // Starting on the near bound, the first tick gives -2.3 and the 21st -8.3, the first depth
    // past -8. The next turn comes at -1.7, and the 6.6 between the two takes 22 steps of 0.3 each
    // way, 44 for a whole swing.
    renderer().depth = -2;
    std::vector<double> depths;
    // 200 ticks hold more than four swings, enough for the three lows and three highs asserted
    // below.
    for (int i = 0; i < 200; ++i) {
        Tick();
        depths.push_back(renderer().depth);
    }
    std::vector<std::size_t> lowest, highest;
    // The first and last depths are left out because a turning point is recognised by comparing it
    // with both neighbours.
    for (std::size_t i = 1; i + 1 < depths.size(); ++i) {
        if (depths[i] < depths[i - 1] && depths[i] < depths[i + 1]) lowest.push_back(i);
        if (depths[i] > depths[i - 1] && depths[i] > depths[i + 1]) highest.push_back(i);
    }
    ASSERT_GE(lowest.size(), 3u);
    ASSERT_GE(highest.size(), 3u);
    for (std::size_t i = 1; i < lowest.size(); ++i) EXPECT_EQ(lowest[i] - lowest[i - 1], 44u);
    for (std::size_t i = 1; i < highest.size(); ++i) EXPECT_EQ(highest[i] - highest[i - 1], 44u);
    for (std::size_t i : lowest) EXPECT_NEAR(depths[i], -8.3, 1e-9);
    for (std::size_t i : highest) EXPECT_NEAR(depths[i], -1.7, 1e-9);
    // The control was made for the nearest the swing comes.
    EXPECT_NEAR(renderer().nearestDepth, -1.7, 1e-9);
    // Meanwhile the text turns 5.1 degrees a tick about each axis, never wrapped.
    EXPECT_NEAR(renderer().angleX, 200 * 5.1, 1e-9);
    EXPECT_NEAR(renderer().angleY, 200 * 5.1, 1e-9);
    EXPECT_NEAR(renderer().angleZ, 200 * 5.1, 1e-9);
}

TEST_F(PreviewTest, EveryTickPutsTitleAndBlueThenTurnsAndZooms) {
    LoadIntoHost();
    // Drops what the load itself put and logged, so the counts below belong to the five ticks
    // alone. The first tick, with its start of the zoom, is one of them and must put the same six
    // properties.
    renderer().puts.clear();
    fake.log.clear();
    for (int i = 0; i < 5; ++i) Tick();
    std::vector<std::string> oneTick = {"Text", "Color", "AngleX", "AngleY", "AngleZ", "Depth"};
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), oneTick.begin(), oneTick.end());
    EXPECT_EQ(renderer().putNames(), expected);
    for (const auto& [name, value] : renderer().puts) {
        if (name == "Text") {
            EXPECT_EQ(value, CallValue{std::string("Morvane")});
        } else if (name == "Color") {
            EXPECT_EQ(value, CallValue{std::int64_t{0xFF0000}});
        }
    }
    // Three reads a tick: one for the far bound, one for the near bound and one for the zoom
    // itself.
    EXPECT_EQ(fake.log.count("renderer.getDepth"), 15u) << "each bound test reads Depth afresh";
    EXPECT_EQ(fake.log.count("hosts.isWindow"), 5u);
}

// The user's messages are the saver's: the preview shows its title whatever they say, and
// never looks for them.
TEST_F(PreviewTest, ShowsTheTitleWhateverTheUsersMessagesSay) {
    for (const MessageOptions& options :
         {MessageOptions{}, MessageOptions{MessageOptions::Source::Text, "Hello"},
          MessageOptions{MessageOptions::Source::File, "/srv/banner.txt"}}) {
        // A new platform and context for each option, so the counts of one round cannot hide in
        // those of another. The fixture's own pair stays unused.
        FakePlatform other;
        // The file has real content with a time pattern, so a preview that used it would show up
        // in the texts, in the file reads or in the clock.localTime count.
        other.files.put(other.files.messagesFile(), "My own\n\n%H:%M");
        Context preview{other.platform()};
        preview.messageOptions = options;
        preview.state.hostWindow = static_cast<std::int32_t>(other.hosts.addHost(200, 150));
        preview.state.preview.previewStarting = true;
        LoadPreviewForm(preview);
        for (int i = 0; i < 3; ++i) {
            other.clock.advance(100);
            other.events.processPendingEvents();
        }
        std::vector<std::string> texts;
        for (const auto& [name, value] : other.controls.renderer->puts)
            if (name == "Text") texts.push_back(std::get<std::string>(value));
        // One title for each of the three ticks, the first included.
        EXPECT_EQ(texts, std::vector<std::string>(3, "Morvane"));
        EXPECT_TRUE(other.files.reads.empty());
        EXPECT_EQ(other.log.count("clock.localTime"), 0u);
        EXPECT_EQ(other.log.count("renderer.meshPoints"), 0u);
    }
}

// Names the call to fail and how many calls of that name succeed first, then the depth and step
// before the tick, the puts that must still happen, and the step and depth after it.
struct FailureCase {
    const char* call;
    int skip;
    double depthBefore, zoomStepBefore;
    std::vector<std::string> puts;
    double zoomStepAfter, depthAfter;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.call << " after " << c.skip; }

class PreviewFailureTest : public PreviewTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewFailureTest, AFailingCallAbandonsOnlyItsOwnStep) {
    const FailureCase c = GetParam();
    // Most cases start at -8.1 with a step of -0.3, just past the far bound, so an undisturbed
    // tick turns the step to 0.3 and ends at -7.8. Both results therefore show whether a failure
    // reached the bound test or the zoom.
    Running(c.depthBefore, c.zoomStepBefore);
    renderer().angleX = renderer().angleY = renderer().angleZ = 10;
    // Fails once, after skip successful calls. As Depth is read three times a tick, a skip of 0, 1
    // or 2 hits the far bound, the near bound or the zoom.
    fake.log.failOn(c.call, 1, c.skip);
    Tick();
    EXPECT_EQ(renderer().putNames(), c.puts);
    EXPECT_DOUBLE_EQ(ctx.state.zoomStep, c.zoomStepAfter);
    EXPECT_DOUBLE_EQ(renderer().depth, c.depthAfter);
    const std::pair<const char*, double> angles[] = {{"AngleX", renderer().angleX},
                                                     {"AngleY", renderer().angleY},
                                                     {"AngleZ", renderer().angleZ}};
    for (const auto& [name, angle] : angles) {
        // An angle without its put must still be 10, and the others have gone on by 5.1 to 15.1. A
        // failed read of an angle thus also suppresses its put.
        const bool turned = std::find(c.puts.begin(), c.puts.end(), name) != c.puts.end();
        EXPECT_DOUBLE_EQ(angle, turned ? 15.1 : 10) << name;
    }
    // The next tick is whole again.
    renderer().puts.clear();
    // The failure was set for a single call, so this tick has to put all six properties again.
    Tick();
    EXPECT_EQ(renderer().putNames(),
              (std::vector<std::string>{"Text", "Color", "AngleX", "AngleY", "AngleZ", "Depth"}));
}

const std::vector<std::string> kAll = {"Text", "Color", "AngleX", "AngleY", "AngleZ", "Depth"};
// The name has to be one of kAll: find would otherwise return the end, which erase must not be
// given.
std::vector<std::string> Without(const std::string& name) {
    std::vector<std::string> v = kAll;
    v.erase(std::find(v.begin(), v.end(), name));
    return v;
}

// With getDepth, the three skips give -8.1 - 0.3 = -8.4 with the step unturned, then -1.9 + 0.3 =
// -1.6 past the near bound, and last an unchanged -8.1 whose step has still turned to 0.3.
INSTANTIATE_TEST_SUITE_P(
    Calls, PreviewFailureTest,
    ::testing::Values(
        FailureCase{"renderer.putText", 0, -8.1, -0.3, Without("Text"), 0.3, -7.8},
        FailureCase{"renderer.putColor", 0, -8.1, -0.3, Without("Color"), 0.3, -7.8},
        FailureCase{"renderer.getAngleX", 0, -8.1, -0.3, Without("AngleX"), 0.3, -7.8},
        FailureCase{"renderer.putAngleY", 0, -8.1, -0.3, Without("AngleY"), 0.3, -7.8},
        FailureCase{"renderer.getAngleZ", 0, -8.1, -0.3, Without("AngleZ"), 0.3, -7.8},
        // The far-bound test cannot read Depth: the step stays and the text goes farther.
        FailureCase{"renderer.getDepth", 0, -8.1, -0.3, kAll, -0.3, -8.4},
        // The near-bound test cannot read Depth: the step stays +0.3 past the near bound.
        FailureCase{"renderer.getDepth", 1, -1.9, 0.3, kAll, 0.3, -1.6},
        // The zoom itself cannot read Depth: the bounds still turned the step.
        FailureCase{"renderer.getDepth", 2, -8.1, -0.3, Without("Depth"), 0.3, -8.1},
        FailureCase{"renderer.putDepth", 0, -8.1, -0.3, Without("Depth"), 0.3, -8.1}));

TEST_F(PreviewTest, ARendererThatAlwaysFailsNeitherStopsNorBreaksThePreview) {
    for (const char* call :
         {"renderer.putText", "renderer.putColor", "renderer.getAngleX", "renderer.getAngleY",
          "renderer.getAngleZ", "renderer.getDepth", "renderer.putDepth"})
        fake.log.failOn(call);
    LoadIntoHost();
    // The host goes between two ticks, so the tick at 1100 is the first to notice. The ten before
    // it meet failures and must keep the timer going. The step ends at -0.3 because the start sets
    // it without reading Depth, and the bound tests cannot turn it.
    fake.events.at(1050, [&] { fake.hosts.destroy(host); });
    fake.events.run();
    EXPECT_EQ(fake.clock.now(), 1100u);
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_DOUBLE_EQ(ctx.state.zoomStep, -0.3);
}

// --- the end of the preview ---

TEST_F(PreviewTest, CloseTakesThePictureBoxBackAndTheNextTickUnloads) {
    LoadIntoHost();
    Tick();
    ASSERT_EQ(fake.hosts.parentOf(picture), host);
    // Sent straight to the picture box's current procedure, the one the load installed, so both
    // results are that procedure's own.
    EXPECT_EQ(fake.hosts.send(picture, kWmPaint), 0);
    EXPECT_EQ(fake.hosts.send(picture, kWmClose), 0);

    // The close only moves the box back under the form and clears the running flag. The unload is
    // left to the next tick, so the window is not destroyed while it is still handling its
    // message.
    EXPECT_EQ(fake.hosts.parentOf(picture), form);
    EXPECT_FALSE(ctx.state.preview.previewRunning);
    EXPECT_EQ(fake.hosts.defaultProcMessages(picture), std::vector<std::uint32_t>{kWmPaint})
        << "the paint goes on to the original procedure, the close does not";
    ASSERT_TRUE(fake.hosts.isWindow(picture)) << "a close passed on would have destroyed it";
    ASSERT_TRUE(fake.hosts.isWindow(host));

    renderer().puts.clear();
    fake.log.clear();
    Tick();
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(ctx.state.preview.previousWindowProc, 0u);
    EXPECT_EQ(fake.controls.renderer, nullptr) << "the form and its controls are gone";
    EXPECT_EQ(fake.events.timer("tmrPreview"), nullptr);
    EXPECT_FALSE(fake.hosts.isWindow(picture));
    EXPECT_FALSE(fake.hosts.isWindow(form));
    EXPECT_TRUE(fake.hosts.isWindow(host)) << "the host is not ours to destroy";
    EXPECT_EQ(fake.log.matching("renderer.put").size(), 0u);
    // The log was cleared after the load had installed its procedure, so the one call counted here
    // is the restoring one.
    EXPECT_EQ(fake.log.count("hosts.setWindowProc(" + std::to_string(picture) + ")"), 1u)
        << "the unload gives the picture box its procedure back";
}

TEST_F(PreviewTest, CloseThroughTheQueueEndsTheProcessAtTheNextTick) {
    LoadIntoHost();
    // The ticks at 100 and 200 draw before the close at 250, and the one at 300 unloads instead of
    // drawing; hence two texts and a clock at 300.
    fake.sendAt(250, picture, kWmClose);
    fake.events.run();
    EXPECT_FALSE(fake.events.stalled());
    EXPECT_EQ(fake.clock.now(), 300u);
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(fake.log.count("renderer.putText"), 2u);
}

TEST_F(PreviewTest, AVanishedHostEndsThePreviewAtTheNextTick) {
    LoadIntoHost();
    // Ticks at 100, 200 and 300 draw. The one at 400 finds the host gone and unloads without a
    // fourth text.
    fake.events.at(350, [&] { fake.hosts.destroy(host); });
    fake.events.run();
    EXPECT_FALSE(fake.events.stalled());
    EXPECT_EQ(fake.clock.now(), 400u);
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(ctx.state.preview.previousWindowProc, 0u);
    EXPECT_EQ(fake.log.count("renderer.putText"), 3u);
    EXPECT_EQ(fake.controls.renderer, nullptr);
}

TEST_F(PreviewTest, APictureBoxDestroyedByItsHostEndsThePreview) {
    LoadIntoHost();
    // The host outlives its picture box here, so the preview must also end when the box alone is
    // lost.
    fake.events.at(350, [&] { fake.hosts.destroy(picture); });
    fake.events.run();
    EXPECT_EQ(fake.clock.now(), 400u);
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_TRUE(fake.hosts.isWindow(host));
    EXPECT_EQ(fake.log.count("renderer.putText"), 3u);
}

class PreviewBadHostTest : public PreviewTest,
                           public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(PreviewBadHostTest, DrawsNothingAndEndsAtTheFirstTick) {
    fake.hosts.addHost(300, 200);  // a window exists, just not the one named
    // Load is called directly because LoadIntoHost would name a host that exists.
    Load(GetParam());
    const WindowId pic = renderer().parent;
    EXPECT_EQ(fake.hosts.parentOf(pic), FormWindow()) << "the picture box never left the form";
    const auto& place = fake.hosts.windows.at(pic).place;
    // With no host to measure, the box is never given a size.
    EXPECT_EQ(place.width, 0);
    EXPECT_EQ(place.height, 0);

    fake.events.run();
    EXPECT_FALSE(fake.events.stalled());
    // The load itself does not fail on a bad handle. The first tick, at 100, ends the preview
    // before it puts anything.
    EXPECT_EQ(fake.clock.now(), 100u);
    EXPECT_EQ(ctx.loadedForms, 0);
    for (const char* put :
         {"renderer.putText", "renderer.putColor", "renderer.putAngleX", "renderer.putDepth"})
        EXPECT_EQ(fake.log.count(put), 0u) << put;
}

// 0, a number that names no window, and a negative number (whose bits name none either).
INSTANTIATE_TEST_SUITE_P(Handles, PreviewBadHostTest, ::testing::Values(0, 0x7777, -5));

// --- the form and its context ---

// A context that goes while its preview still runs takes the form down as the unload would.
TEST(PreviewContextTest, ARunningPreviewGoesWithItsContextAndLeavesTheHostAlone) {
    FakePlatform fake;
    const WindowId host = fake.hosts.addHost(200, 150);
    WindowId picture = 0;
    {
        // The inner scope ends the context while fake lives on, so the teardown can be examined
        // afterwards. The picture box's id is copied out because the renderer that knows it is
        // gone by then.
        Context ctx{fake.platform()};
        ctx.state.hostWindow = static_cast<std::int32_t>(host);
        LoadPreviewForm(ctx);
        ASSERT_NE(fake.controls.renderer, nullptr);
        picture = fake.controls.renderer->parent;
        fake.clock.advance(100);
        fake.events.processPendingEvents();
        ASSERT_EQ(ctx.loadedForms, 1);
        ASSERT_EQ(fake.hosts.parentOf(picture), host);
    }
    EXPECT_EQ(fake.controls.renderer, nullptr);
    EXPECT_EQ(fake.events.timer("tmrPreview"), nullptr);
    EXPECT_FALSE(fake.termination.watched());
    // The log is not cleared here, so it holds two calls: one from the load and one from the
    // teardown.
    EXPECT_EQ(fake.log.count("hosts.setWindowProc(" + std::to_string(picture) + ")"), 2u)
        << "the picture box got its procedure back before it went";
    EXPECT_FALSE(fake.hosts.isWindow(picture));
    EXPECT_EQ(fake.hosts.windows.size(), 1u) << "only the host is left";
    EXPECT_TRUE(fake.hosts.isWindow(host));
}

TEST_F(PreviewTest, AfterAnUnloadTheContextLoadsAPreviewAgain) {
    LoadIntoHost();
    // Destroying the host makes the next tick unload, which clears the way for the second load.
    fake.hosts.destroy(host);
    Tick();
    ASSERT_EQ(ctx.loadedForms, 0);

    LoadIntoHost();
    Tick();
    EXPECT_EQ(ctx.loadedForms, 1);
    EXPECT_EQ(fake.hosts.parentOf(picture), host);
    // Only the second preview's tick is counted, as its renderer is a new one.
    EXPECT_EQ(Puts("Text"), 1u);
    fake.hosts.destroy(host);
    Tick();
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(fake.events.timer("tmrPreview"), nullptr);
}

TEST_F(PreviewTest, ASecondLoadWhileThePreviewRunsIsRefusedAndTheFirstGoesOn) {
    LoadIntoHost();
    // The refusal must leave the running preview untouched: still one form, the same parent and,
    // after a tick, a single Text put, which a second timer would have doubled.
    EXPECT_THROW(LoadPreviewForm(ctx), std::logic_error);
    EXPECT_EQ(ctx.loadedForms, 1);
    EXPECT_EQ(fake.hosts.parentOf(picture), host);
    Tick();
    EXPECT_EQ(Puts("Text"), 1u);
}

// The state holds the handle as a signed 32-bit number, but a window id is unsigned. -5 becomes
// 2^32 - 5, which is 0xFFFFFFFB, and a positive handle keeps its value.
TEST_F(PreviewTest, TheHandleIsTakenAsUnsigned32Bits) {
    ctx.state.hostWindow = -5;
    EXPECT_EQ(HostWindowId(ctx.state), 0xFFFFFFFBu);
    ctx.state.hostWindow = 0x3A00007;
    EXPECT_EQ(HostWindowId(ctx.state), 0x3A00007u);
}

}  // namespace
}  // namespace vexa
