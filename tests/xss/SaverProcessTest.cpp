// The real vexascr on a private X server, driven as XScreenSaver and a user drive it: drawing into
// a window it is given, and ending in order on SIGTERM, SIGINT and SIGHUP in every mode.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/support/XServer.h"
#include "tests/xss/Vexascr.h"

#include "tests/support/Named.h"
#include "tests/support/Poll.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XClient.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 30s;  // an OpenGL start on a loaded machine
// Default limit of ExpectOrderlyEnd, counted from the moment the signal is sent until the process
// has been waited for.
constexpr auto kEndLimit = 1000ms;
constexpr const char* kSaverTitle = "Palomir Vexa Main";
// The two leading spaces belong to the title that is looked for.
constexpr const char* kDialogTitle = "  Screen Saver Settings";

// A black override-redirect window on the root, as a saver daemon makes them, mapped and
// waited for.
XWindow MakeHost(XClient& x, const Box& where) {
    NewWindow host;
    host.where = where;
    host.title = "saver host";
    host.overrideRedirect = true;
    host.listens = true;
    host.raised = true;
    return x.makeWindow(host);
}

// Writes the id in C's hexadecimal form, so 4000 becomes "0xfa0". A 64-bit id needs at most 2 + 16
// characters and the closing zero, 19 in all, which the buffer holds.
std::string Hex(XWindow w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

// A private X server, a client on it, and a fresh settings folder.
class Session {
public:
    // Only a started server gets a client, so x stays null after a failed start. The constructor
    // reports nothing itself: a test must assert ready() before it touches x.
    explicit Session(XServer::Kind kind = XServer::Kind::Xvfb) : server(kind) {
        std::filesystem::create_directories(folder.path() / "config");
        std::filesystem::create_directories(folder.path() / "runtime");
        // The XDG base directory specification wants the runtime folder open to its owner alone.
        // Qt prints a warning about other modes, which would spoil the tests that compare the
        // saver's error output exactly.
        std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
        if (server.started()) x = std::make_unique<XClient>(server.name());
    }
    // The order matters: x is tested before x->ok() is called, since it is null when the server
    // did not start.
    bool ready() const { return server.started() && x && x->ok() && folder.ok(); }

    // The environment of a saver started on this display; extra as in Start::env.
    std::vector<std::string> env(std::vector<std::string> extra = {}) const {
        // The last two entries are bare names without a value. The extra entries are appended
        // after them, so a test's own "XSCREENSAVER_WINDOW=..." comes later in the list than the
        // bare name.
        std::vector<std::string> e = {"DISPLAY=" + server.name(),
                                      "XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                                      "XDG_RUNTIME_DIR=" + (folder.path() / "runtime").string(),
                                      "QT_QPA_PLATFORM", "XSCREENSAVER_WINDOW"};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    std::filesystem::path settingsFile() const { return SettingsFile(folder.path() / "config"); }
    // One entry of the store's Advanced section, with those set before.
    void setAdvanced(const std::string& key, const std::string& value) {
        // Setting a key again replaces its value. The whole map is then passed to WriteSettings,
        // so a second call with another key still hands over the first. Tests call this before
        // they start the saver.
        advanced_[key] = value;
        std::vector<SettingsEntry> entries;
        for (const auto& [k, v] : advanced_) entries.push_back({"Settings - Advanced", k, v});
        WriteSettings(folder.path() / "config", entries);
    }

    bool drawsInside(const Box& box, std::chrono::milliseconds limit = kStartLimit) {
        // Takes a new picture on each try and wants more than 20 lit pixels, so a few stray ones
        // do not count as text. It shows only that something is lit there: a box that was lit
        // beforehand passes at once, which is why the root window test first waits for black.
        return PollUntil([&] { return x->picture().litInside(box) > 20; }, limit);
    }
    bool saverWindowUp() {
        return PollUntil([&] { return !x->viewableTitled(kSaverTitle).empty(); }, kStartLimit);
    }

    // Members are destroyed in reverse order: the client goes first, then the folder, and the
    // server last. Tests declare their Vexascr after the Session, so the saver object goes before
    // all three.
    XServer server;
    TempFolder folder{"vexa-xss-test"};
    std::unique_ptr<XClient> x;

private:
    // Everything set so far, kept because setAdvanced writes the full list each time.
    std::map<std::string, std::string> advanced_;
};

// Sends signal and expects the program gone within a second, ended by that signal as Unix
// programs end once they have cleaned up after it (XScreenSaver logs "exited normally" only so).
void ExpectOrderlyEnd(Vexascr& saver, int signal, std::chrono::milliseconds limit = kEndLimit) {
    // Taken before the signal goes out, so the reported time includes its delivery.
    const auto sent = std::chrono::steady_clock::now();
    saver.signal(signal);
    const auto status = saver.waitFor(limit);
    // A failed ASSERT here leaves only this helper, because it is a plain function. The calling
    // test goes on with its own checks.
    ASSERT_TRUE(status.has_value()) << "still running " << limit.count() << " ms after signal "
                                    << signal << "; it said: " << saver.errors();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    // A program that catches the signal and then calls exit, even with status 0, fails here: it
    // has to die by the very signal it was sent, and without a core dump.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal && !WCOREDUMP(*status))
        << DescribeStatus(*status) << " after " << took.count()
        << " ms; it said: " << saver.errors();
}

// ---- drawing into a window it is given ----------------------------------------------------

struct GivenWindow {
    const char* name;
    bool inVariable;  // XSCREENSAVER_WINDOW, else --window-id
    bool hex;
};

// Carries only the parameter. Each test body builds its own Session, so the cases share neither a
// display nor settings.
class EmbeddedSaverTest : public ::testing::TestWithParam<GivenWindow> {};

TEST_P(EmbeddedSaverTest, DrawsOnlyIntoTheWindowFollowsItsSizeAndEndsOnSigterm) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    XClient& x = *s.x;
    const Box hostBox{100, 80, 480, 360};
    const XWindow host = MakeHost(x, hostBox);
    // Collected once the host is mapped, so the host is in both sets and only a window added or
    // lost later makes a difference. As sets they compare without regard to stacking order.
    const std::set<XWindow> topLevelsBefore = [&] {
        auto v = x.viewableTopLevels();
        return std::set<XWindow>(v.begin(), v.end());
    }();
    const Picture before = x.picture();

    const std::string id = GetParam().hex ? Hex(host) : std::to_string(host);
    Start start{{"/S"}, s.env(), 10};
    // The id travels by one way only: either the variable is added and the arguments stay "/S", or
    // the arguments are replaced and the variable gets no value.
    if (GetParam().inVariable) start.env.push_back("XSCREENSAVER_WINDOW=" + id);
    else start.args = {"/S", "--window-id", id};
    Vexascr saver(start);
    ASSERT_TRUE(saver.started());

    // This wait has to come before the checks below. Before the saver has drawn, "nothing changed
    // outside" and "no new window" would hold without proving anything.
    ASSERT_TRUE(s.drawsInside(hostBox)) << "no text in the window; it said: " << saver.errors();
    const Picture running = x.picture();
    EXPECT_EQ(running.changedOutside(hostBox, before), 0) << "it drew outside its window";
    const auto topLevels = x.viewableTopLevels();
    EXPECT_EQ(std::set<XWindow>(topLevels.begin(), topLevels.end()), topLevelsBefore)
        << "a window of its own appeared on the screen";
    EXPECT_TRUE(x.viewableTitled(kSaverTitle).empty());
    EXPECT_EQ(x.geometry(host)->width, hostBox.width) << "the host window was changed";
    // The daemon owns the input and the cursor.
    EXPECT_TRUE(x.grabKeyboard());
    // X refuses a grab while another client holds one, so success here and with the keyboard shows
    // that the saver took neither.
    EXPECT_TRUE(x.grabPointer());
    // The middle of the host, 100 + 240 = 340 across and 80 + 180 = 260 down, so the cursor is
    // judged while it is over the saver's window.
    x.warpPointer(hostBox.x + hostBox.width / 2, hostBox.y + hostBox.height / 2);
    EXPECT_FALSE(x.cursorBlank()) << "the cursor was hidden over the window";
    // Run as the daemon runs it, at nice 10: no thread of it runs at a higher priority (Mesa
    // lowers its cache thread further, to 19).
    const std::vector<int> niceness = saver.threadNiceness();
    EXPECT_FALSE(niceness.empty());
    // A higher nice value means a lower priority, so "at least 10" is the right direction for the
    // comparison.
    for (int n : niceness) EXPECT_GE(n, 10);

    // The text control's surface covers the whole window, where the text may reach, and
    // follows its size.
    const auto control = [&]() -> Box {
        // Exactly one child is expected. With none or several this gives an empty box, which is
        // not near either expected size, so the comparison fails instead of picking one of them.
        const auto kids = x.children(host);
        return kids.size() == 1 ? x.geometry(kids[0]).value_or(Box{}) : Box{};
    };
    // Allows one pixel of difference in each value: 479x361 passes for 480x360, 482x360 does not.
    const auto near = [](const Box& a, const Box& b) {
        return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 &&
               std::abs(a.width - b.width) <= 1 && std::abs(a.height - b.height) <= 1;
    };
    EXPECT_TRUE(near(control(), Box{0, 0, 480, 360}))
        << control().x << "," << control().y << " " << control().width << "x" << control().height;
    x.resize(host, 240, 180);
    // The resize keeps the top left corner, so this box is the upper left quarter of hostBox, in
    // screen coordinates.
    const Box smaller{hostBox.x, hostBox.y, 240, 180};
    // The saver is another process and learns of the new size through the X server, so the result
    // is polled for.
    EXPECT_TRUE(PollUntil(
        [&] {
            return near(control(), Box{0, 0, 240, 180});
        },
        3s))
        << control().x << "," << control().y << " " << control().width << "x" << control().height;
    EXPECT_TRUE(s.drawsInside(smaller, 3s));
    // The smaller box lies inside hostBox, so equal counts mean that no pixel is lit in the strip
    // the window gave up. Both counts come from one picture; with two, the moving text could
    // change between them.
    EXPECT_TRUE(PollUntil(
        [&] {
            const Picture p = x.picture();
            return p.litInside(hostBox) == p.litInside(smaller);
        },
        3s))
        << "it still draws where the window no longer is";

    ExpectOrderlyEnd(saver, SIGTERM);
    EXPECT_TRUE(x.exists(host));
    // Checked without polling: the process has already been waited for, so whatever it leaves
    // behind is there now.
    EXPECT_TRUE(x.children(host).empty()) << "the text control stayed in the window";
    EXPECT_TRUE(GuardiansFor(s.server.name()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EmbeddedSaverTest,
                         ::testing::Values(GivenWindow{"VariableHex", true, true},
                                           GivenWindow{"WindowIdHex", false, true},
                                           GivenWindow{"WindowIdDecimal", false, false}),
                         Named());

TEST(EmbeddedSaverRunsTest, OneSaverPerWindowAllRunAtOnce) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    // The boxes are 20 pixels apart (x 0 to 499 and 520 to 1019), so text in one cannot be counted
    // for the other.
    const Box left{0, 0, 500, 380}, right{520, 0, 500, 380};
    const XWindow a = MakeHost(*s.x, left), b = MakeHost(*s.x, right);
    Vexascr first({{"/S"}, s.env({"XSCREENSAVER_WINDOW=" + Hex(a)})});
    Vexascr second({{"/S"}, s.env({"XSCREENSAVER_WINDOW=" + Hex(b)})});
    EXPECT_TRUE(s.drawsInside(left)) << first.errors();
    EXPECT_TRUE(s.drawsInside(right)) << second.errors();
    // A limit of zero only asks whether the process has ended; no value means it still runs. The
    // question comes after both have drawn, so they were alive together.
    EXPECT_FALSE(first.waitFor(0ms).has_value()) << first.errors();
    EXPECT_FALSE(second.waitFor(0ms).has_value()) << second.errors();
    ExpectOrderlyEnd(first, SIGTERM);
    // The second must still be running after the first has gone: had it ended along with it, its
    // status would not show this SIGTERM.
    ExpectOrderlyEnd(second, SIGTERM);
}

TEST(EmbeddedSaverRunsTest, EndsCleanlyWhenTheWindowIsDestroyed) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    const Box box{50, 50, 400, 300};
    const XWindow host = MakeHost(*s.x, box);
    Vexascr saver({{"/S", "--window-id", Hex(host)}, s.env()});
    ASSERT_TRUE(s.drawsInside(box)) << saver.errors();
    s.x->destroy(host);
    const auto status = saver.waitFor(kEndLimit);
    ASSERT_TRUE(status.has_value()) << "still running after its window went";
    // No signal was sent here, so the right ending is a normal exit with status 0, unlike the
    // endings that ExpectOrderlyEnd accepts.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << DescribeStatus(*status) << "; it said: " << saver.errors();
    // "vexascr:" opens the program's own error lines, as in the BadWindow cases. Output without
    // it, such as a library's, is allowed.
    EXPECT_EQ(saver.errors().find("vexascr:"), std::string::npos) << saver.errors();
}

TEST(EmbeddedSaverRunsTest, OnTheRootItPaintsOverTheWallpaperAndGivesItBack) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    s.x->paintRoot(0x406040);
    // Read back from the screen instead of reusing the number painted, so later comparisons are
    // between values that picture() itself returned.
    const unsigned long wallpaper = s.x->picture().at(5, 5);
    Vexascr saver({{"/S", "--root"}, s.env()});
    // The wallpaper itself is lit: the text is looked for once the black is there.
    ASSERT_TRUE(PollUntil([&] { return s.x->picture().at(5, 5) != wallpaper; }, kStartLimit))
        << "not painted black; " << saver.errors();
    ASSERT_TRUE(s.drawsInside(s.x->screen())) << saver.errors();
    ExpectOrderlyEnd(saver, SIGTERM);
    EXPECT_TRUE(PollUntil([&] { return s.x->picture().at(5, 5) == wallpaper; }, 1s))
        << "the wallpaper did not come back";
}

struct BadWindow {
    const char* name;
    std::vector<std::string> args;
    const char* variable;  // nullptr: not set
    // The complete expected error output without its line end, which the test adds.
    const char* says;
};

class BadWindowTest : public ::testing::TestWithParam<BadWindow> {};

TEST_P(BadWindowTest, SaysWhatIsWrongInOneLineAndEndsWithStatus1) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    const BadWindow& c = GetParam();
    std::vector<std::string> extra;
    if (c.variable) extra.push_back(std::string("XSCREENSAVER_WINDOW=") + c.variable);
    Vexascr saver({c.args, s.env(extra)});
    const auto status = saver.waitFor(10s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
    // Compares the whole output, so a second line or a library's warning fails the test too.
    EXPECT_EQ(saver.errors(), std::string(c.says) + "\n");
    EXPECT_TRUE(s.x->viewableTitled(kSaverTitle).empty());
}

// "12ab" shows that leading digits are not enough, and the 24 digits of TooLarge exceed even a
// 64-bit number, which has at most 20. 0x1ffffff0 fits the 29 bits of an X id, so it passes as a
// number and fails only when the window is looked up. The last case sets both ways: the message
// names --window-id, so the argument wins over the variable, and decimal 4000 is reported as
// 0xfa0.
INSTANTIATE_TEST_SUITE_P(
    Values, BadWindowTest,
    ::testing::Values(
        BadWindow{"NotANumber",
                  {"/S"},
                  "abc",
                  "vexascr: XSCREENSAVER_WINDOW: \"abc\" is not a window id"},
        BadWindow{"Zero", {"/S"}, "0", "vexascr: XSCREENSAVER_WINDOW: \"0\" is not a window id"},
        BadWindow{"TooLarge",
                  {"/S"},
                  "123456789012345678901234",
                  "vexascr: XSCREENSAVER_WINDOW: \"123456789012345678901234\" is not a window id"},
        BadWindow{"NoSuchWindow",
                  {"/S"},
                  "0x1ffffff0",
                  "vexascr: XSCREENSAVER_WINDOW: there is no window 0x1ffffff0"},
        BadWindow{"ArgumentNotANumber",
                  {"/S", "--window-id", "12ab"},
                  nullptr,
                  "vexascr: --window-id: \"12ab\" is not a window id"},
        BadWindow{"ArgumentMissing",
                  {"/S", "--window-id"},
                  nullptr,
                  "vexascr: --window-id needs a window id"},
        BadWindow{"ArgumentNoSuchWindow",
                  {"/S", "--window-id", "4000"},
                  "0x1ffffff0",
                  "vexascr: --window-id: there is no window 0xfa0"}),
    Named());

// ---- orderly endings of the modes -----------------------------------------------------------

struct Ending {
    const char* name;
    int signal;
    const char* speed;  // "Speed" in the store; nullptr for the default
    // Cases that leave this out get the usual second.
    std::chrono::milliseconds limit = kEndLimit;
};

class FullScreenEndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(FullScreenEndingTest, EndsWithinASecondByTheSignal) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    // 400 ms frames: the signal lands in the frame's sleep.
    if (GetParam().speed) s.setAdvanced("Speed", GetParam().speed);
    Vexascr saver({{"/S"}, s.env()});
    ASSERT_TRUE(s.saverWindowUp()) << saver.errors();
    ASSERT_TRUE(s.drawsInside(s.x->screen())) << saver.errors();
    ExpectOrderlyEnd(saver, GetParam().signal, GetParam().limit);
    EXPECT_TRUE(s.x->viewableTitled(kSaverTitle).empty());
    // Works only if no other client holds the keyboard, so a grab left behind by the saver would
    // show here.
    EXPECT_TRUE(s.x->grabKeyboard()) << "its grab outlived it";
}

// The last case allows 600 ms, less than its one-second pause. A saver that slept the pause out
// would miss the limit whenever the signal came early in it.
INSTANTIATE_TEST_SUITE_P(Signals, FullScreenEndingTest,
                         ::testing::Values(Ending{"Sigterm", SIGTERM, nullptr},
                                           Ending{"Sigint", SIGINT, nullptr},
                                           Ending{"Sighup", SIGHUP, nullptr},
                                           Ending{"SigtermDuringTheSleep", SIGTERM, "3"},
                                           // A second's pause: the request cuts it short.
                                           Ending{"SigtermCutsASecondsPauseShort", SIGTERM, "1",
                                                  std::chrono::milliseconds(600)}),
                         Named());

TEST(OtherModesEndingTest, SigtermEndsThePreview) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    const Box box{200, 200, 200, 150};
    const XWindow host = MakeHost(*s.x, box);
    Vexascr preview({{"/P", std::to_string(host)}, s.env()});
    ASSERT_TRUE(s.drawsInside(box)) << preview.errors();
    ExpectOrderlyEnd(preview, SIGTERM);
    EXPECT_TRUE(s.x->children(host).empty()) << "the picture stayed in the host";
}

TEST(OtherModesEndingTest, SigtermClosesTheDialogWithoutWriting) {
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    Vexascr dialog({{"/C"}, s.env()});
    ASSERT_TRUE(PollUntil([&] { return !s.x->viewableTitled(kDialogTitle).empty(); }, kStartLimit))
        << dialog.errors();
    ExpectOrderlyEnd(dialog, SIGTERM);
    // The folder is new and this test stores no settings, so a file found here can only come from
    // the dialog.
    EXPECT_FALSE(std::filesystem::exists(s.settingsFile())) << "the dialog wrote the settings";
}

// SIGINT and SIGHUP as well end every mode in order and then by the signal itself (SIGTERM has
// a test of its own in each mode above, the saver on the screen all three).
enum class Mode { GivenWindow, Preview, Dialog };

struct ModeSignal {
    const char* name;
    Mode mode;
    int signal;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const ModeSignal& c, std::ostream* out) { *out << c.name; }

class ModeSignalEndingTest : public ::testing::TestWithParam<ModeSignal> {};

TEST_P(ModeSignalEndingTest, EndsWithinASecondByTheSignal) {
    const ModeSignal& c = GetParam();
    Session s;
    ASSERT_TRUE(s.ready()) << s.server.error();
    const Box box{200, 200, 320, 240};
    // Declared outside the switch, so the program outlives the case that starts it, and after the
    // Session, so it is destroyed before the server.
    std::unique_ptr<Vexascr> program;
    switch (c.mode) {
        case Mode::GivenWindow: {
            const XWindow host = MakeHost(*s.x, box);
            program = std::make_unique<Vexascr>(
                Start{{"/S"}, s.env({"XSCREENSAVER_WINDOW=" + Hex(host)})});
            // Each mode waits until it visibly runs before the signal is sent. A signal that came
            // before the program had its handlers would kill it by default action, and the status
            // would look just like an orderly end.
            ASSERT_TRUE(s.drawsInside(box)) << program->errors();
            break;
        }
        case Mode::Preview: {
            const XWindow host = MakeHost(*s.x, box);
            program = std::make_unique<Vexascr>(Start{{"/P", std::to_string(host)}, s.env()});
            ASSERT_TRUE(s.drawsInside(box)) << program->errors();
            break;
        }
        case Mode::Dialog:
            program = std::make_unique<Vexascr>(Start{{"/C"}, s.env()});
            ASSERT_TRUE(
                PollUntil([&] { return !s.x->viewableTitled(kDialogTitle).empty(); }, kStartLimit))
                << program->errors();
            break;
    }
    ExpectOrderlyEnd(*program, c.signal);
    // Stricter than the status alone: the ending must not print anything, not even a warning.
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSignalEndingTest,
    ::testing::Values(ModeSignal{"GivenWindowSigint", Mode::GivenWindow, SIGINT},
                      ModeSignal{"GivenWindowSighup", Mode::GivenWindow, SIGHUP},
                      ModeSignal{"PreviewSigint", Mode::Preview, SIGINT},
                      ModeSignal{"PreviewSighup", Mode::Preview, SIGHUP},
                      ModeSignal{"DialogSigint", Mode::Dialog, SIGINT},
                      ModeSignal{"DialogSighup", Mode::Dialog, SIGHUP}),
    Named());

// ---- the resolution, on a server that can change it -------------------------------------------

TEST(ResolutionEndingTest, SigtermPutsTheLoweredResolutionBackBeforeTheEnd) {
    Session s(XServer::Kind::Xvnc);
    ASSERT_TRUE(s.ready()) << s.server.error();
    s.setAdvanced("Auto Res", "1");
    Vexascr saver({{"/S"}, s.env()});
    // Waits for the lowered width first; otherwise the 1024x768 found at the end could simply mean
    // that nothing had ever changed.
    ASSERT_TRUE(PollUntil([&] { return s.x->screen().width == 800; }, kStartLimit))
        << "never lowered; it said: " << saver.errors();
    ASSERT_TRUE(s.saverWindowUp()) << saver.errors();
    ExpectOrderlyEnd(saver, SIGTERM);
    // Read once, without polling, right after the process has ended: the resolution has to be back
    // before the program goes, not some time later.
    const Box screen = s.x->screen();
    EXPECT_EQ(screen.width, 1024);
    EXPECT_EQ(screen.height, 768);
    EXPECT_TRUE(GuardiansFor(s.server.name()).empty());
}

TEST(ResolutionEndingTest, InAGivenWindowAutoResLeavesTheDisplayAlone) {
    Session s(XServer::Kind::Xvnc);
    ASSERT_TRUE(s.ready()) << s.server.error();
    s.setAdvanced("Auto Res", "1");
    // The host covers the whole 1024x768 screen, so the saver fills the display here and still has
    // to leave its resolution alone.
    const Box all{0, 0, 1024, 768};
    const XWindow host = MakeHost(*s.x, all);
    Vexascr saver({{"/S"}, s.env({"XSCREENSAVER_WINDOW=" + Hex(host)})});
    ASSERT_TRUE(s.drawsInside(all)) << saver.errors();
    // Watches for a change that must not come, so a passing run takes the full 1.5 s. The width is
    // checked again after the end, in case the ending itself changes it.
    EXPECT_FALSE(PollUntil([&] { return s.x->screen().width != 1024; }, 1500ms));
    ExpectOrderlyEnd(saver, SIGTERM);
    EXPECT_EQ(s.x->screen().width, 1024);
    EXPECT_TRUE(GuardiansFor(s.server.name()).empty());
}

}  // namespace
}  // namespace vexa::test
