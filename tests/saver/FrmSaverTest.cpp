// The saver window's life: its load, the input that ends a run, the password check and the
// unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "tests/saver/SaverTestSupport.h"

namespace vexa::test {
namespace {

// Follows the saver window from load to unload and checks the order of platform calls, the input
// that ends the loop and the password check that can hold the window open. The tests send input at
// virtual times, call Run(), and compare positions in the shared call log. Input ends the
// animation loop first; the exit timer then unloads the form, after asking for the password where
// the saver handles it. The last tests check that a form belongs to its context and is destroyed
// with it.
class FormTest : public SaverRunTest {
protected:
    void SetUp() override { Advanced("Speed", "6"); }  // 100 ms frames

    // Index of the first log entry that is entry or starts with it; the log's size when none.
    long IndexOf(const std::string& entry) const {
        // The match is by prefix, so an entry may be given without its arguments, and the first
        // hit counts. A missing entry gives the log's size, which sorts after every real position.
        const auto& log = fake.log.entries();
        auto it = std::find_if(log.begin(), log.end(),
                               [&](const std::string& e) { return e.rfind(entry, 0) == 0; });
        return static_cast<long>(it - log.begin());
    }
    // Index of the first put of property with a value within 1e-9 of value; the log's size
    // when none.
    long IndexOfPut(const std::string& property, double value) const {
        // The index of a recorded call is its position in the log's entries, so the result can be
        // compared with that of IndexOf.
        for (const auto& c : fake.log.calls()) {
            if (c.name == "renderer.put" + property &&
                std::abs(fake::AsNumber(c.value) - value) < 1e-9)
                return static_cast<long>(c.index);
        }
        return static_cast<long>(fake.log.entries().size());
    }
    // The saver handles the password: the 95 family and the flag set.
    void PasswordInUse(const std::string& flag = "1") {
        // Both conditions are needed: a Windows platform id of 1 and the flag under the current
        // user's desktop key.
        fake.system.setPlatform(1);
        fake.registry.setString(kHkeyCurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword",
                                flag);
    }
};

TEST_F(FormTest, LoadPreparesTheWindowBeforeTheRunAndShowsItForTheLoop) {
    KeyAt(250);
    Run();
    // Listed in the order they must happen. The name is there for the failure message, and each
    // index is the first occurrence, so the "cursor shown" entry is the one after the loop and not
    // the later one at unload.
    const std::pair<std::string, long> order[] = {
        {"createSaverWindow", IndexOf("windows.createSaverWindow(Palomir Vexa Main)")},
        {"setTopmost", IndexOf("window.setTopmost")},
        {"openKey", IndexOf("registry.openKey(Control Panel\\Desktop)")},
        {"setBackgroundColor", IndexOf("window.setBackgroundColor(0)")},
        {"moveTo", IndexOf("window.moveTo(0,0,15360,11520)")},
        {"cursor hidden", IndexOf("cursor.show(false)")},
        {"Text TotSec read", IndexOf("store.get(Settings - General/Text TotSec)")},
        {"Visible put", IndexOfPut("Visible", 1)},
        {"window.show", IndexOf("window.show")},
        {"first frame's Depth", IndexOfPut("Depth", -0.3)},
        {"cursor shown", IndexOf("cursor.show(true)")},
        {"tmrExitNotify enabled", IndexOf("timer.setEnabled(tmrExitNotify,true)")},
        {"window.destroy", IndexOf("window.destroy")},
    };
    const long none = static_cast<long>(fake.log.entries().size());
    // Starting at the second entry is enough. If the first were missing, its index would be the
    // log's size and the comparison with its successor would fail.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        const auto& [before, at] = order[i - 1];
        const auto& [name, index] = order[i];
        ASSERT_LT(index, none) << name;
        EXPECT_LT(at, index) << before << " / " << name;
    }
    EXPECT_EQ(fake.log.count("window.show"), 1u);
    EXPECT_EQ(fake.controls.renderersCreated, 1u);
    EXPECT_EQ(fake.log.count("controls.createTextRenderer(saver)"), 1u);
    // The key at 250 ms falls into the third 100 ms pause and is handled in the pass at 300 ms.
    EXPECT_EQ(loopEndedAt, 300u);
    EXPECT_TRUE(Unloaded());
    EXPECT_FALSE(fake.events.stalled()) << "the last unload quit the event loop";
    EXPECT_EQ(fake.screenSaver.runningHistory, std::vector<bool>{}) << "the NT family";
    EXPECT_EQ(fake.screenSaver.passwordChecks, 0u);
}

// The reach is a callback held by the renderer, so it is called while the window still exists. The
// width check afterwards keeps two empty rectangles from counting as equal.
TEST_F(SaverRunTest, TheTextMayReachTheWholeSaverWindow) {
    TwipsRect reach, window;
    At(10, [&] {
        ASSERT_TRUE(fake.controls.renderer->reach);
        reach = fake.controls.renderer->reach();
        const auto& w = *fake.windows.saverWindow();
        window = TwipsRect{0, 0, w.width, w.height};
    });
    KeyAt(10);
    Run();
    EXPECT_GT(window.width, 0);
    EXPECT_EQ(reach, window);
}

// The primary area starts 19200 twips into the window, so a reach that covered the whole window,
// or started at 0, would not match.
TEST_F(SaverRunTest, OnSeveralMonitorsTheTextMayReachThePrimaryMonitorOnly) {
    const TwipsRect primary{19200, 0, 28800, 16200};
    fake.windows.primaryArea = primary;
    TwipsRect reach;
    At(10, [&] { reach = fake.controls.renderer->reach(); });
    KeyAt(10);
    Run();
    EXPECT_EQ(reach, primary);
}

// The lookup gives 0 when no window has the caption, so it must be non-zero in the run and 0 after
// the unload.
TEST_F(FormTest, TheWindowIsTheOnlyTopLevelWindowWithTheCaptionWhileLoaded) {
    WindowId whileRunning = 0;
    At(100, [&] { whileRunning = fake.windows.findTopLevelWindow("Palomir Vexa Main"); });
    KeyAt(200);
    Run();
    EXPECT_NE(whileRunning, 0u);
    EXPECT_EQ(fake.windows.findTopLevelWindow("Palomir Vexa Main"), 0u) << "gone with the unload";
}

// ---- input ending the run --------------------------------------------------------------------

struct InputCase {
    const char* name;
    std::function<void(fake::FakePlatform&)> send;  // at 250 ms
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputTest : public FormTest, public ::testing::WithParamInterface<InputCase> {};

// The input at 250 ms is the only thing that can end this run. It is handled after the pause that
// ends at 300 ms, so three frames are drawn, and ending this way does not count as an abort.
TEST_P(InputTest, EndsTheRunAtTheEndOfItsFrame) {
    At(250, [&] { GetParam().send(fake); });
    Run();
    EXPECT_EQ(loopEndedAt, 300u);
    EXPECT_EQ(Frames(), 3u);
    EXPECT_FALSE(ctx.state.aborted);
    EXPECT_TRUE(Unloaded());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputTest,
    ::testing::Values(
        InputCase{"Click", [](fake::FakePlatform& f) { f.windows.click(); }},
        InputCase{"Letter", [](fake::FakePlatform& f) { f.windows.keyDown(65); }},
        InputCase{"ShiftAlone", [](fake::FakePlatform& f) { f.windows.keyDown(16, 1); }},
        InputCase{"ControlAlone", [](fake::FakePlatform& f) { f.windows.keyDown(17, 2); }},
        // A window manager's close ends the run like any input.
        InputCase{"CloseRequest", [](fake::FakePlatform& f) { f.windows.requestClose(); }}),
    Named());

struct Move {
    std::uint64_t t;
    float x, y;
};

// Moves are handled in the pass at their own time, since they fall on whole 100 ms frames; a move
// that ends the run therefore gives its own time as endsAt.
struct MouseCase {
    const char* name;
    std::vector<Move> moves;
    std::uint64_t endsAt;  // 1000 is the key that ends runs the mouse did not end
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseTest : public FormTest, public ::testing::WithParamInterface<MouseCase> {};

// The first move records the cursor's place, and later moves are compared with it after rounding.
// The key at 1000 ms is a fallback for the cases in which no move may end the run.
TEST_P(MouseTest, EndsOnlyWhenTheCursorLeavesItsFirstPlace) {
    for (const Move& m : GetParam().moves) fake.mouseMoveAt(m.t, m.x, m.y);
    KeyAt(1000);
    Run();
    EXPECT_EQ(loopEndedAt, GetParam().endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MouseTest,
    ::testing::Values(
        // The event that comes with the window only records where the cursor is.
        MouseCase{"FirstOnlyRecords", {{100, 500, 400}}, 1000},
        // Positions round to whole twips, halves to even: 500.4, 500.5 and 499.5 are all 500.
        MouseCase{
            "SameRoundedPlace",
            {{100, 500, 400}, {200, 500.4f, 399.6f}, {300, 500.5f, 400}, {400, 499.5f, 400.5f}},
            1000},
        MouseCase{"OneTwipRight", {{100, 500, 400}, {200, 501, 400}}, 200},
        MouseCase{"OneTwipUp", {{100, 500, 400}, {300, 500, 399}}, 300},
        MouseCase{"HalfRoundsToTheEvenNeighbour", {{100, 500, 400}, {200, 501.5f, 400}}, 200},
        // A cursor resting at (0, 0) records nothing lasting: the next place is remembered.
        MouseCase{"RestingAtOrigin",
                  {{100, 0, 0}, {200, 300, 300}, {300, 300, 300}, {400, 301, 300}},
                  400},
        MouseCase{"BackToOriginAfterwards", {{100, 300, 300}, {200, 0, 0}}, 200}),
    Named());

// ---- the password ----------------------------------------------------------------------------

TEST_F(FormTest, RefusedPasswordIsAskedAgainAtEveryTickUntilAccepted) {
    // With the password in use, the exit timer asks before it unloads. The answer 0x10000 is not
    // zero as a whole, but its low 16 bits are, so it counts as a refusal like 0; the third
    // answer, 1, lets the window go.
    PasswordInUse();
    fake.screenSaver.passwordAnswers = {0, 0x10000, 1};  // the low 16 bits decide
    KeyAt(250);
    Run();
    EXPECT_EQ(fake.screenSaver.runningHistory, (std::vector<bool>{true, false}));
    EXPECT_EQ(fake.screenSaver.passwordChecks, 3u);
    EXPECT_TRUE(Unloaded());

    // Asked only after the loop, once per tick of the exit timer, in consecutive passes.
    const auto& log = fake.log.entries();
    // Log positions of the password checks. Counting the event passes between neighbours shows
    // that the timer asks once per tick and does not loop inside one.
    std::vector<long> checks;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("screensaver.verifyPassword", 0) == 0)
            checks.push_back(static_cast<long>(i));
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_GT(checks[0], IndexOf("timer.setEnabled(tmrExitNotify,true)"));
    for (std::size_t k = 1; k < checks.size(); ++k) {
        const auto passes =
            std::count(log.begin() + checks[k - 1], log.begin() + checks[k], "events.pass");
        EXPECT_EQ(passes, 1) << "check " << k;
    }
    EXPECT_GT(IndexOf("window.destroy"), checks.back()) << "the window stays while refused";

    // The cursor: hidden at load, shown after the loop, hidden before each check, shown at
    // unload; each refusal leaves the count one lower.
    EXPECT_EQ(fake.log.matching("cursor.show"),
              (std::vector<std::string>{"cursor.show(false)", "cursor.show(true)",
                                        "cursor.show(false)", "cursor.show(false)",
                                        "cursor.show(false)", "cursor.show(true)"}));
    // Four hides and two shows from a count of 0 give -4 + 2 = -2.
    EXPECT_EQ(fake.cursor.count, -2);
}

struct PasswordCase {
    const char* name;
    std::uint32_t platformId;
    std::function<void(fake::FakeRegistry&)> flag;
    bool handled;
};
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordTest : public FormTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, IsTheSaversOnlyOutsideTheNtFamilyWithTheFlagSet) {
    const PasswordCase& c = GetParam();
    fake.system.setPlatform(c.platformId);
    c.flag(fake.registry);
    KeyAt(250);
    Run();
    EXPECT_EQ(fake.screenSaver.runningHistory,
              c.handled ? (std::vector<bool>{true, false}) : std::vector<bool>{});
    EXPECT_EQ(fake.screenSaver.passwordChecks, c.handled ? 1u : 0u);
    // Without a password: hidden at load, shown after the loop and at unload, -1 + 2 = 1. One
    // accepted check adds a hide, which gives 0.
    EXPECT_EQ(fake.cursor.count, c.handled ? 0 : 1);
    // The desktop key has to be closed on every path, also when the flag is missing or has the
    // other type.
    EXPECT_EQ(fake.registry.openKeys(), 0u);
    EXPECT_TRUE(Unloaded());
}

const char* const kDesktop = "Control Panel\\Desktop";
const char* const kFlag = "ScreenSaveUsePassword";

// The text is captured by value because the returned function is kept in the test parameters and
// called long after this one has returned.
std::function<void(fake::FakeRegistry&)> TextFlag(std::string text) {
    return [text](fake::FakeRegistry& r) { r.setString(kHkeyCurrentUser, kDesktop, kFlag, text); };
}
std::function<void(fake::FakeRegistry&)> DwordFlag(std::uint32_t value) {
    return [value](fake::FakeRegistry& r) { r.setDword(kHkeyCurrentUser, kDesktop, kFlag, value); };
}
// Writes another value under the same key, so that the key can be opened and just the flag is
// missing.
std::function<void(fake::FakeRegistry&)> NoFlag() {
    return [](fake::FakeRegistry& r) { r.setString(kHkeyCurrentUser, kDesktop, "Other", "1"); };
}

INSTANTIATE_TEST_SUITE_P(Flags, PasswordTest,
                         ::testing::Values(PasswordCase{"TextOne", 1, TextFlag("1"), true},
                                           PasswordCase{"TextTwo", 1, TextFlag("2"), true},
                                           PasswordCase{"DwordOne", 1, DwordFlag(1), true},
                                           PasswordCase{"TextZero", 1, TextFlag("0"), false},
                                           PasswordCase{"DwordZero", 1, DwordFlag(0), false},
                                           PasswordCase{"Missing", 1, NoFlag(), false},
                                           PasswordCase{"NtFamily", 2, TextFlag("1"), false}),
                         Named());

// A speed beyond 16 bits makes the set-up fail, so no frame is drawn and no key is needed. Show,
// password check and unload still follow in their usual order: a failed start must not be a way
// round the password.
TEST_F(FormTest, FailedSetUpStillShowsTheWindowForAnInstantAndAsksThePassword) {
    PasswordInUse();
    Advanced("Speed", "40000");
    Run();
    EXPECT_TRUE(ctx.state.aborted);
    EXPECT_EQ(Frames(), 0u);
    EXPECT_EQ(fake.log.count("window.show"), 1u);
    EXPECT_LT(IndexOf("window.show"), IndexOf("screensaver.verifyPassword"));
    EXPECT_EQ(fake.screenSaver.passwordChecks, 1u);
    EXPECT_EQ(fake.screenSaver.runningHistory, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Unloaded());
}

// The form stays with its context after the unload, its exit timer stopped, and goes with it.
TEST_F(FormTest, TheUnloadedFormStaysWithItsContextUntilTheContextGoes) {
    KeyAt(300);
    Run();
    ASSERT_TRUE(Unloaded());
    // The timer can still be found after the unload because the form that owns it lives on in the
    // context. It has to be stopped, or it would go on ticking for a window that is gone.
    auto* exitTimer = fake.events.timer("tmrExitNotify");
    ASSERT_NE(exitTimer, nullptr);
    EXPECT_FALSE(exitTimer->enabled());
    EXPECT_EQ(&frmSaver(ctx), ctx.saverForm.get()) << "no second form";
}

// The inner scope destroys the first context while the fake platform lives on, so the fake can
// show that renderer and timers went with it. The second context then has to create its own
// window, which makes two in all.
TEST(SaverFormContextTest, EachContextHasItsOwnFormWhichGoesWithIt) {
    fake::FakePlatform fake;
    {
        Context ctx{fake.platform()};
        FrmSaver& form = frmSaver(ctx);
        EXPECT_EQ(&frmSaver(ctx), &form);
        EXPECT_EQ(&form.context(), &ctx);
        ASSERT_NE(fake.controls.renderer, nullptr);
        ASSERT_NE(fake.events.timer("tmrExitNotify"), nullptr);
    }
    EXPECT_EQ(fake.controls.renderer, nullptr);
    EXPECT_EQ(fake.events.timer("tmrExitNotify"), nullptr);
    EXPECT_EQ(fake.events.timer("tmrText"), nullptr);

    Context next{fake.platform()};
    EXPECT_EQ(&frmSaver(next).context(), &next);
    EXPECT_EQ(fake.windows.saverWindowsCreated(), 2u);
}

}  // namespace
}  // namespace vexa::test
