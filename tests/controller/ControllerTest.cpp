/*
 * Runs controller::Main against a fake platform and checks what a command line leads to: which
 * form is entered, which window number is stored, and what reaches the registry, the lock, the log
 * and the message box. Each test builds a fresh fake and Context, sets the command line and any
 * fake state first, then calls Main once and reads the recorded results. The table-driven tests
 * cover mode choice, the password flag and a second saver start. The single tests around them
 * cover forms left unset and failures, where a Failure from the settings form ends in a message
 * box and one from the saver or preview reaches the caller.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/Context.h"
#include "controller/Controller.h"
#include "core/Failure.h"
#include "platform/fake/FakePlatform.h"

namespace vexa {
namespace {

using fake::FakePlatform;

// A Context on a fake whose three forms only record that they were entered.
struct Wired {
    // Must stay declared before ctx: members are initialised in declaration order, and ctx's
    // initialiser calls fake.platform().
    FakePlatform fake;
    Context ctx{fake.platform()};
    std::vector<std::string> entered;

    explicit Wired(const std::string& commandLine) {
        ctx.commandLine = commandLine;
        // The handlers capture this, so a Wired has to stay where it was built; those in a copy
        // would still write into the first object's list.
        ctx.forms.showSaver = [this](Context&) { entered.push_back("saver"); };
        ctx.forms.loadPreview = [this](Context&) { entered.push_back("preview"); };
        ctx.forms.showSettings = [this](Context&) { entered.push_back("settings"); };
    }
};

struct DispatchCase {
    const char* commandLine;
    const char* form;         // "" when no form is entered
    std::int32_t hostWindow;  // after Main
    bool passwordChange;
};

std::ostream& operator<<(std::ostream& out, const DispatchCase& c) {
    return out << '"' << c.commandLine << '"';
}

class MainDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// Examples from the table: "/Save" starts the saver because only "/S" counts, while " /S" begins
// with a blank and a slash and enters nothing. "/p 1234" stores 1234, "/P 2.5" stores 2, and
// "/p:1234" still enters the preview but leaves the window at 0.
TEST_P(MainDispatchTest, FirstTwoCharactersChooseTheMode) {
    const DispatchCase& c = GetParam();
    Wired w(c.commandLine);
    controller::Main(w.ctx);

    std::vector<std::string> expected;
    // form is never null; an empty string has the terminator as its first character, so expected
    // stays empty and any form entered fails the comparison.
    if (*c.form) expected.push_back(c.form);
    EXPECT_EQ(w.entered, expected) << '"' << c.commandLine << '"';
    EXPECT_EQ(w.ctx.state.hostWindow, c.hostWindow);
    // The flag is read after Main has returned, so in the preview rows it must still be set; the
    // recording form does not touch it.
    EXPECT_EQ(w.ctx.state.preview.previewStarting, std::string(c.form) == "preview");
    // "/A" without a number still asks for the password change, with window 0; the same hostWindow
    // column checks both the stored state and the argument passed on.
    if (c.passwordChange) {
        ASSERT_EQ(w.fake.screenSaver.passwordChanges.size(), 1u);
        EXPECT_EQ(w.fake.screenSaver.passwordChanges[0].first, "SCRSAVE");
        EXPECT_EQ(w.fake.screenSaver.passwordChanges[0].second, c.hostWindow);
    } else {
        EXPECT_TRUE(w.fake.screenSaver.passwordChanges.empty());
    }
    EXPECT_TRUE(w.fake.messageBox.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainDispatchTest,
    ::testing::Values(
        DispatchCase{"", "settings", 0, false}, DispatchCase{"/C", "settings", 0, false},
        DispatchCase{"/c:1234", "settings", 0, false}, DispatchCase{"/s", "saver", 0, false},
        DispatchCase{"/S", "saver", 0, false}, DispatchCase{"/Save", "saver", 0, false},
        DispatchCase{"/p 1234", "preview", 1234, false},
        DispatchCase{"/P 2.5", "preview", 2, false}, DispatchCase{"/p:1234", "preview", 0, false},
        DispatchCase{"/P", "preview", 0, false}, DispatchCase{"/a 1234", "", 1234, true},
        DispatchCase{"/A", "", 0, true}, DispatchCase{"-s", "", 0, false},
        DispatchCase{"s", "", 0, false}, DispatchCase{"/x", "", 0, false},
        DispatchCase{"/", "", 0, false}, DispatchCase{" /S", "", 0, false}));

// Uses a bare Context instead of Wired so that no form handler is set; each of the three modes
// must then return quietly, with no exception and no message box.
TEST(MainTest, UnwiredFormsDoNothing) {
    for (const char* line : {"", "/S", "/P 5"}) {
        FakePlatform fake;
        Context ctx(fake.platform());
        ctx.commandLine = line;
        EXPECT_NO_THROW(controller::Main(ctx)) << line;
        EXPECT_EQ(ctx.loadedForms, 0);
        EXPECT_TRUE(fake.messageBox.shown.empty());
    }
}

// 99999999999 is above 2147483647, the largest value a 32-bit signed window number can hold. The
// failure has to leave Main, and before the preview form is entered.
TEST(MainTest, AWindowNumberTooLargeFor32BitsIsAnUnhandledOverflow) {
    Wired w("/p 99999999999");
    // Caught by hand because the kind has to be checked too; EXPECT_THROW would only check the
    // type.
    try {
        controller::Main(w.ctx);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Overflow);
    }
    EXPECT_TRUE(w.entered.empty());
}

// The password flag and the system family decide whether the running mark is set.
struct PasswordCase {
    const char* name;
    int kind;  // 0 missing, 1 text, 2 DWORD
    const char* text;
    std::uint32_t dword;
    // In the table every number other than zero counts as set, "2" and "-1" included; zero, empty
    // text and a missing value do not.
    bool flagSet;  // the flag counts as set
};

std::ostream& operator<<(std::ostream& out, const PasswordCase& c) { return out << c.name; }

class PasswordFlagTest : public ::testing::TestWithParam<PasswordCase> {};

void StoreFlag(fake::FakeRegistry& registry, const PasswordCase& c) {
    const std::string desktop = "Control Panel\\Desktop";
    if (c.kind == 1) registry.setString(kHkeyCurrentUser, desktop, "ScreenSaveUsePassword", c.text);
    if (c.kind == 2) registry.setDword(kHkeyCurrentUser, desktop, "ScreenSaveUsePassword", c.dword);
    // Writes a different value under the same key, so the key exists and only the flag is missing.
    if (c.kind == 0) registry.setString(kHkeyCurrentUser, desktop, "Wallpaper", "x");
}

TEST_P(PasswordFlagTest, RunningMarkOnlyOutsideTheNtFamily) {
    const PasswordCase& c = GetParam();
    // Platform 2 stands for the NT family here, where the mark must not be set even when the flag
    // is. A new Wired for each platform keeps one run's history out of the next.
    for (std::uint32_t platformId : {1u, 2u}) {
        Wired w("/S");
        StoreFlag(w.fake.registry, c);
        w.fake.system.setPlatform(platformId);
        controller::Main(w.ctx);

        const bool marked = c.flagSet && platformId == 1;
        // The whole history is compared, so a marked run must hold exactly one true: a second
        // call, or a false when the form returns, would fail.
        EXPECT_EQ(w.fake.screenSaver.runningHistory,
                  marked ? std::vector<bool>{true} : std::vector<bool>{})
            << c.name << " on platform " << platformId;
        EXPECT_EQ(w.entered, std::vector<std::string>{"saver"});
        // Checked for every row, so the registry key must be closed also when the value is missing
        // or empty.
        EXPECT_EQ(w.fake.registry.openKeys(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordFlagTest,
                         ::testing::Values(PasswordCase{"text 1", 1, "1", 0, true},
                                           PasswordCase{"DWORD 1", 2, "", 1, true},
                                           PasswordCase{"text 2", 1, "2", 0, true},
                                           PasswordCase{"text -1", 1, "-1", 0, true},
                                           PasswordCase{"missing value", 0, "", 0, false},
                                           PasswordCase{"text 0", 1, "0", 0, false},
                                           PasswordCase{"DWORD 0", 2, "", 0, false},
                                           PasswordCase{"empty text", 1, "", 0, false}),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names: "text -1" becomes "text__1", which stays distinct from
                             // "text_1". The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(MainTest, SecondSaverStartShowsNothingButStillMarksTheSaverRunning) {
    for (std::uint32_t platformId : {1u, 2u}) {
        Wired w("/S");
        w.fake.registry.setString(kHkeyCurrentUser, "Control Panel\\Desktop",
                                  "ScreenSaveUsePassword", "1");
        w.fake.system.setPlatform(platformId);
        w.fake.windows.addForeignWindow("Palomir Vexa Main");
        // Drops whatever the set-up logged, so that the order below comes from Main alone.
        w.fake.log.clear();
        controller::Main(w.ctx);

        EXPECT_TRUE(w.entered.empty());
        std::vector<std::string> order;
        for (const auto& e : w.fake.log.entries())
            if (e.rfind("screensaver.", 0) == 0 || e.rfind("windows.", 0) == 0) order.push_back(e);
        std::vector<std::string> expected;
        // The mark comes before the window search, which is why a start that then finds another
        // saver has already set it.
        if (platformId == 1) expected.push_back("screensaver.setRunning(true)");
        expected.push_back("windows.findTopLevelWindow(Palomir Vexa Main)");
        EXPECT_EQ(order, expected) << "platform " << platformId;
    }
}

// A second saver shows nothing, and says in one line where the first one is; two that find no
// window both go for the lock, and only its holder runs.
struct SecondSaverCase {
    const char* name;
    bool window;  // a top-level window with the saver's caption is there
    // What the fake lock answers when asked. In the row with a window it is Held, yet nothing is
    // shown, since the window alone decides.
    RunLock::Result lock;
    bool shows;
    const char* told;  // the line, with %W for the window's id in hex; "" for none
};

const SecondSaverCase kSecondSavers[] = {
    {"NoneRunning", false, {RunLock::Outcome::Held, ""}, true, ""},
    {"AWindowOfThatCaption",
     true,
     {RunLock::Outcome::Held, ""},
     false,
     "a saver is already running (window %W \"Palomir Vexa Main\"); this one ends"},
    {"TheLockHeldByAnother",
     false,
     {RunLock::Outcome::HeldElsewhere, "process 4321"},
     false,
     "a saver is already running (process 4321); this one ends"},
    {"NoPlaceForTheLock",
     false,
     {RunLock::Outcome::Unavailable, "cannot hold the lock (why)"},
     true,
     "cannot hold the lock (why)"},
};

void PrintTo(const SecondSaverCase& c, std::ostream* out) { *out << c.name; }

class SecondSaverTest : public ::testing::TestWithParam<SecondSaverCase> {};

TEST_P(SecondSaverTest, ShowsOrSaysWhereTheFirstOneIs) {
    const SecondSaverCase& c = GetParam();
    Wired w("/S");
    std::vector<std::string> told;
    w.ctx.tell = [&](const std::string& line) { told.push_back(line); };
    WindowId window = 0;
    if (c.window) window = w.fake.windows.addForeignWindow("Palomir Vexa Main");
    w.fake.saverLock.answer = c.lock;
    bool heldDuringTheRun = false;
    // Replaces the form set by Wired so that the lock can be sampled while the saver runs; after
    // Main it has already been let go.
    w.ctx.forms.showSaver = [&](Context&) {
        w.entered.push_back("saver");
        heldDuringTheRun = w.fake.saverLock.held;
    };
    controller::Main(w.ctx);

    EXPECT_EQ(w.entered, c.shows ? std::vector<std::string>{"saver"} : std::vector<std::string>{});
    std::vector<std::string> expected;
    if (*c.told) {
        std::string line = c.told;
        // The id is only known once the fake has made the window, so it is filled in here: an id
        // of 26 would turn "%W" into "0x1a".
        if (const auto at = line.find("%W"); at != std::string::npos) {
            std::ostringstream hex;
            hex << "0x" << std::hex << window;
            line.replace(at, 2, hex.str());
        }
        expected.push_back(line);
    }
    EXPECT_EQ(told, expected);
    // With the lock Unavailable the saver still shows but holds nothing, so being shown is not
    // enough to expect true.
    EXPECT_EQ(heldDuringTheRun, c.shows && c.lock.outcome == RunLock::Outcome::Held);
    EXPECT_FALSE(w.fake.saverLock.held) << "still held after the run";
    // The window search comes first, as before; the lock only when it found none.
    EXPECT_EQ(w.fake.log.count("runlock.acquire"), c.window ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondSaverTest, ::testing::ValuesIn(kSecondSavers),
                         [](const auto& p) { return std::string(p.param.name); });

// A run that fails still lets go of the lock.
TEST(MainTest, TheLockIsLetGoWhenTheRunFails) {
    Wired w("/S");
    // Thrown from inside the form, when the lock is already taken; the failure must also still
    // reach the caller.
    w.ctx.forms.showSaver = [](Context&) { throw Failure(FailureKind::Platform, "no window"); };
    EXPECT_THROW(controller::Main(w.ctx), Failure);
    EXPECT_FALSE(w.fake.saverLock.held);
}

// One caption has an extra blank at the end and the other differs only in case; neither may keep
// the saver from starting.
TEST(MainTest, OnlyTheExactCaptionCountsAsARunningSaver) {
    Wired w("/S");
    w.fake.windows.addForeignWindow("Palomir Vexa Main ");
    w.fake.windows.addForeignWindow("palomir vexa main");
    controller::Main(w.ctx);
    EXPECT_EQ(w.entered, std::vector<std::string>{"saver"});
}

TEST(MainTest, SettingsFailureShowsTheOneMessageBox) {
    Wired w("/C");
    w.ctx.forms.showSettings = [](Context&) {
        throw Failure(FailureKind::Platform, "the dialog cannot be made");
    };
    EXPECT_NO_THROW(controller::Main(w.ctx));
    ASSERT_EQ(w.fake.messageBox.shown.size(), 1u);
    const auto& box = w.fake.messageBox.shown[0];
    EXPECT_EQ(box.style, 48);
    EXPECT_EQ(box.title, "Unable to Display Screen Saver Settings");
    // Compared exactly, so the leading blanks and the CR LF line ends are part of the expected
    // text.
    EXPECT_EQ(box.prompt, "     Either your computer is missing one or more required\r\n"
                          "software components or it does not have enough available\r\n"
                          "      memory to display the settings for this Screen Saver.");
}

// Counterpart to the test above: there a Failure is turned into a message box, here a
// std::logic_error from the same form must pass through Main without one.
TEST(MainTest, OtherExceptionsFromTheSettingsDialogAreNotSwallowed) {
    Wired w("");
    w.ctx.forms.showSettings = [](Context&) { throw std::logic_error("bug"); };
    EXPECT_THROW(controller::Main(w.ctx), std::logic_error);
    EXPECT_TRUE(w.fake.messageBox.shown.empty());
}

TEST(MainTest, SaverAndPreviewFailuresAreNotTrapped) {
    for (const char* line : {"/S", "/P 7"}) {
        Wired w(line);
        auto fail = [](Context&) { throw Failure(FailureKind::Renderer, "no GL"); };
        // Both forms get the same failing handler, so one loop body serves both command lines:
        // "/S" meets it in the saver, "/P 7" in the preview.
        w.ctx.forms.showSaver = fail;
        w.ctx.forms.loadPreview = fail;
        EXPECT_THROW(controller::Main(w.ctx), Failure) << line;
        EXPECT_TRUE(w.fake.messageBox.shown.empty());
    }
}

}  // namespace
}  // namespace vexa
