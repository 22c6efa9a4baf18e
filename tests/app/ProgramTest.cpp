// The vexascr executable as a user starts it: exit status and what it says on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Program.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XServer.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;

// What a run left behind. The defaults also stand for a run that never began: if the pipe or the
// spawn fails, exited stays false and status stays -1.
struct Outcome {
    bool exited = false;  // false: killed after the time limit, or by a signal
    int status = -1;
    std::string errors;  // standard error
    std::chrono::milliseconds took{0};
};

// Runs vexascr with arguments and the environment changes given ("NAME=value", or "NAME" to
// remove), for at most limit.
Outcome RunVexascr(const std::vector<std::string>& args, const std::vector<std::string>& envChanges,
                   std::chrono::milliseconds limit = 10s) {
    test::Launch launch;
    launch.args = {VEXASCR_PATH};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.env = envChanges;
    launch.input = test::Stream::Inherit();
    launch.errors = test::Stream::Capture();
    launch.ending = test::Ending::Kill;
    test::ChildProcess program(std::move(launch));
    Outcome out;
    if (!program.started()) return out;
    const std::optional<int> status = program.waitFor(limit);
    if (!status) program.stop();
    out.took = std::chrono::duration_cast<std::chrono::milliseconds>(program.endTime() -
                                                                     program.startTime());
    out.errors = program.errors();
    if (!status) return out;
    out.exited = WIFEXITED(*status);
    out.status = out.exited ? WEXITSTATUS(*status) : -1;
    return out;
}

TEST(JoinArgumentsTest, ArgumentsAfterThePathJoinedBySingleBlanks) {
    const char* none[] = {"vexascr"};
    EXPECT_EQ(JoinArguments(1, none), "");
    const char* two[] = {"vexascr", "/p", "1234"};
    EXPECT_EQ(JoinArguments(3, two), "/p 1234");
    // The last argument is empty but still gets its blank, which is why the expected text ends in
    // one.
    const char* spaced[] = {"vexascr", "/c", "a b", ""};
    EXPECT_EQ(JoinArguments(4, spaced), "/c a b ");
}

TEST(ProgramTest, AMessageOptionWithoutItsValueIsSaidBeforeAnyDisplay) {
    const Outcome o = RunVexascr({"/S", "--root", "--text"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(o.exited) << "killed after " << o.took.count() << " ms";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, "vexascr: --text needs a text\n");
}

// Covers a missing display name and one that leads to no server. The whole of standard error is
// compared, so one additional line would fail the test.
TEST(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    Outcome o = RunVexascr({"/S"}, {"DISPLAY"});
    ASSERT_TRUE(o.exited) << "killed after " << o.took.count() << " ms";
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.errors, "vexascr: no X display: DISPLAY is not set\n");

    o = RunVexascr({}, {"DISPLAY=:4099"});
    ASSERT_TRUE(o.exited);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.errors, "vexascr: cannot open the X display \":4099\"\n");
}

// Gives each test its own X server and scratch folders, so runs neither touch nor depend on the
// user's display and settings.
struct ProgramOnDisplay : ::testing::Test {
    test::XServer server;
    test::TempFolder scratch{"vexa-program-test"};
    std::vector<std::string> env;
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no program is started against a display
        // that is not there.
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_TRUE(scratch.ok());
        std::filesystem::create_directories(scratch.path() / "runtime");
        // Qt warns on standard error when others can enter this folder, and that would upset the
        // exact comparison of messages below.
        std::filesystem::permissions(scratch.path() / "runtime", std::filesystem::perms::owner_all);
        // The last entry has no "=", so it removes any Qt platform choice inherited from the
        // environment.
        env = {"DISPLAY=" + server.name(),
               "XDG_CONFIG_HOME=" + (scratch.path() / "config").string(),
               "XDG_RUNTIME_DIR=" + (scratch.path() / "runtime").string(), "QT_QPA_PLATFORM"};
    }
};

// The modes that end by themselves: the password change, no mode at all, and a preview whose host
// window does not exist. The saver and the dialog wait for the user; their own tests drive them.
TEST_F(ProgramOnDisplay, ModesWithoutAUserEndCleanly) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"/P", "1234"}, {"/a", "77"}, {"/x"}, {"s"}}) {
        Outcome o = RunVexascr(args, env);
        std::string line;
        for (const auto& a : args) line += a + " ";
        ASSERT_TRUE(o.exited) << line << "did not end";
        EXPECT_EQ(o.status, 0) << line << o.errors;
        // Looks for the prefix of the program's own messages, so warnings from libraries do not
        // fail the test.
        EXPECT_EQ(o.errors.find("vexascr:"), std::string::npos) << line << o.errors;
    }
}

TEST_F(ProgramOnDisplay, UnhandledFailureIsOneLineAndAFailingStatus) {
    Outcome o = RunVexascr({"/p", "99999999999"}, env);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors,
              "vexascr: overflow: the window number after /p is 99999999999, beyond 32 bits\n");

    // A hand-edited password flag beyond 16 bits fails the saver's start the same way.
    std::filesystem::create_directories(scratch.path() / "config" / "vexascr");
    {
        std::FILE* f =
            std::fopen((scratch.path() / "config" / "vexascr" / "user.reg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The largest signed 16-bit number is 32767, so 40000 is a well-formed number that still
        // does not fit.
        std::fputs("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                   "\"ScreenSaveUsePassword\"=\"40000\"\n",
                   f);
        std::fclose(f);
    }
    o = RunVexascr({"/S"}, env);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 1);
    // The message has to name the value, its key and the file, so that the user can find the entry
    // to mend.
    EXPECT_EQ(o.errors, "vexascr: overflow: the registry value \"ScreenSaveUsePassword\" of "
                        "[HKEY_CURRENT_USER\\Control Panel\\Desktop] in " +
                            (scratch.path() / "config" / "vexascr" / "user.reg").string() +
                            " is 40000, beyond 16 bits\n");
}

}  // namespace
}  // namespace vexa
