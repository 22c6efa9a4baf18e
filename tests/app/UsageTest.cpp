// vexascr --help, -h and --version: answered on standard output with status 0, without a
// display; every other command line still goes to the modes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Named.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;

struct Answer {
    int status = -1;  // the exit status; -1 when it did not exit within the limit
    std::string out, err;
};

// Runs vexascr with args and DISPLAY set to `display` (unset when empty), standard output on
// /dev/full (every write fails, as on a full disk) when fullOutput.
Answer RunVexascr(const std::vector<std::string>& args, const std::string& display,
                  bool fullOutput = false) {
    test::Launch launch;
    launch.args = {VEXASCR_PATH};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.env = {display.empty() ? "DISPLAY" : "DISPLAY=" + display};
    launch.input = test::Stream::Inherit();
    launch.output = fullOutput ? test::Stream::File("/dev/full") : test::Stream::Capture();
    launch.errors = test::Stream::Capture();
    launch.ending = test::Ending::Kill;
    test::ChildProcess program(std::move(launch));
    Answer run;
    const std::optional<int> status = program.waitFor(10s);
    if (!status) program.stop();
    if (!fullOutput) run.out = program.output();
    run.err = program.errors();
    if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
    return run;
}

// With no display, and with one that does not exist: neither is ever opened.
const char* const kDisplays[] = {"", ":4099"};

TEST(UsageTest, HelpIsAShortUsageOnStandardOutput) {
    for (const char* display : kDisplays) {
        const Answer help = RunVexascr({"--help"}, display);
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: vexascr", 0), 0u) << help.out;
        for (const char* word : {"/S",
                                 "/P WINDOW",
                                 "/C",
                                 "/A",
                                 "--window-id ID",
                                 "--root",
                                 "--version",
                                 "--xscreensaver-add",
                                 "Morvane Vexa SS.ini",
                                 "user.reg",
                                 "vexascr.hlp",
                                 "DISPLAY",
                                 "XSCREENSAVER_WINDOW",
                                 "XDG_CONFIG_HOME",
                                 "VEXA_DEBUG",
                                 "XDG_RUNTIME_DIR",
                                 "VEXASCR_RESTORE",
                                 "Exit status",
                                 "SIGTERM",
                                 "SIGINT",
                                 "SIGHUP"})
            EXPECT_NE(help.out.find(word), std::string::npos) << word << " is not in\n" << help.out;

        const Answer shortHelp = RunVexascr({"-h"}, display);
        EXPECT_EQ(shortHelp.status, 0);
        EXPECT_EQ(shortHelp.out, help.out);
        EXPECT_EQ(shortHelp.err, "");
    }
}

TEST(UsageTest, VersionIsTheProgramsNameAndVersion) {
    for (const char* display : kDisplays) {
        const Answer version = RunVexascr({"--version"}, display);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "vexascr 2.0\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(UsageTest, AnAnswerThatCannotBeWrittenIsAFailure) {
    const Answer run = RunVexascr({"--version"}, "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vexascr: cannot write to standard output: No space left on device\n");
}

// --xscreensaver-add changes ~/.xscreensaver and opens no display either; it takes nothing after
// it, and then changes nothing.
TEST(UsageTest, XScreenSaverAddNeedsNoDisplay) {
    test::TempFolder home("vexa-usage-home");
    ASSERT_TRUE(home.ok());
    const std::string file = (home.path() / ".xscreensaver").string();
    const std::string list = "programs: \\\n  gltext --root \\n\\\n\n";
    test::WriteWholeFile(file, list);
    test::ScopedEnv scoped("HOME", home.path().c_str());

    const Answer extra = RunVexascr({"--xscreensaver-add", "now"}, "");
    EXPECT_EQ(extra.status, 1);
    EXPECT_EQ(extra.err, "vexascr: --xscreensaver-add takes nothing after it\n");
    EXPECT_EQ(test::ReadWholeFile(file), list);

    for (const char* display : kDisplays) {
        const Answer run = RunVexascr({"--xscreensaver-add"}, display);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(file), std::string::npos) << run.out;
        EXPECT_EQ(
            test::ReadWholeFile(file),
            "programs: \\\n  gltext --root \\n\\\n  GL:  \"Morvane 3D Text\"  vexascr --root  "
            "\\n\\\n\n");
    }
}

// Anything else is a mode's command line, as before: without a display, each of them ends with
// the display's message and prints nothing on standard output.
struct OtherCase {
    const char* name;
    std::vector<std::string> args;
};
// The arguments, for the test's name in ctest and its failures.
void PrintTo(const OtherCase& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << "[" << a << "]";
}

class UsageOtherTest : public ::testing::TestWithParam<OtherCase> {};

TEST_P(UsageOtherTest, GoesToTheModes) {
    const Answer run = RunVexascr(GetParam().args, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vexascr: no X display: DISPLAY is not set\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageOtherTest,
    ::testing::Values(OtherCase{"UpperCaseH", {"-H"}}, OtherCase{"SingleDashHelp", {"-help"}},
                      OtherCase{"CapitalHelp", {"--Help"}}, OtherCase{"LongerWord", {"--helpme"}},
                      OtherCase{"VersionWithMore", {"--version2"}},
                      OtherCase{"HelpAfterTheSaver", {"/S", "--help"}},
                      OtherCase{"VersionAfterTheDialog", {"/C", "--version"}},
                      OtherCase{"HelpInOneWord", {"--help /S"}},
                      OtherCase{"AddAfterTheSaver", {"/S", "--xscreensaver-add"}},
                      OtherCase{"AddInCapitals", {"--XScreenSaver-Add"}}),
    test::Named());

}  // namespace
}  // namespace vexa
