// The guardian seen from outside: a stand-in saver lowers the display and ends in every way a
// saver can end; whatever the way, the display is back and no guardian is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/controls/reschanger/Probe.h"
#include "tests/support/Poll.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitStatus.h"
#include "tests/support/XServer.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using test::XServer;

enum class Signal { None, Process, Group };

struct Ending {
    const char* name;
    const char* helperEnding;   // what the stand-in saver does after lowering
    Signal how = Signal::None;  // what the test then sends it
    int signal = 0;
    int expectedSignal = 0;  // how it ends: killed by this signal, or
    int expectedExit = 0;    // exits with this code
    bool saverRestores = false;
};

const Ending kEndings[] = {
    {"RestoresItself", "restore", Signal::None, 0, 0, 0, true},
    {"UnwindsPastTheControl", "unwind", Signal::None, 0, 0, 0, true},
    {"Sigkill", "wait", Signal::Process, SIGKILL, SIGKILL},
    {"Sigterm", "wait", Signal::Process, SIGTERM, SIGTERM},
    {"CtrlCToItsGroup", "wait", Signal::Group, SIGINT, SIGINT},
    {"Sigsegv", "segv", Signal::None, 0, SIGSEGV},
    {"Abort", "abort", Signal::None, 0, SIGABRT},
    {"ExitWithoutDestructors", "exit", Signal::None, 0, 0, 3},
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

constexpr int kRounds = 3;

class GuardianTest : public ::testing::TestWithParam<Ending> {
protected:
    static void SetUpTestSuite() {
        // Orphaned guardians come to us, so that we see how they end and reap them.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        ASSERT_TRUE(test::WaitForScreen(server_.name(), 1024, 768, 0ms));
    }

    std::string helper() const { return test::ProgramFolder() + "/reschanger_ending_helper"; }

    XServer server_{XServer::Kind::Xvnc};
};

// The guardian holds nothing of the saver's: its input is the link, its output goes nowhere, and
// it has a session (hence no terminal) of its own.
void ExpectDetached(pid_t guardian, pid_t saver) {
    // Just started, its dynamic loader may still hold a library open for a moment; what the
    // guardian would hold of the saver's stays.
    decltype(test::DescriptorsOf(guardian)) fds;
    test::PollUntil(
        [&] {
            fds = test::DescriptorsOf(guardian);
            return fds.size() == 3;
        },
        std::chrono::seconds(2));
    ASSERT_EQ(fds.size(), 3u) << "descriptors beyond 0, 1 and 2";
    EXPECT_EQ(fds[0].first, 0);
    EXPECT_TRUE(fds[0].second.starts_with("socket:")) << fds[0].second;
    EXPECT_EQ(fds[1].second, "/dev/null");
    EXPECT_EQ(fds[2].second, "/dev/null");
    const auto stat = test::StatOf(guardian);
    const auto saverStat = test::StatOf(saver);
    ASSERT_TRUE(stat && saverStat);
    EXPECT_EQ(stat->session, guardian);
    EXPECT_NE(stat->session, saverStat->session);
    EXPECT_NE(stat->group, saverStat->group);
}

TEST_P(GuardianTest, TheDisplayComesBackAndNoGuardianIsLeft) {
    const Ending& ending = GetParam();
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A sanitizer build would catch the crash and exit instead of dying of it.
        test::Child saver =
            test::Spawn({helper(), ending.helperEnding, "800x600"},
                        {"DISPLAY=" + server_.name(), "ASAN_OPTIONS=handle_segv=0"});
        ASSERT_GT(saver.pid, 0);
        ASSERT_TRUE(test::ReadLine(saver.out, "lowered")) << test::ReadAll(saver.err);
        ASSERT_TRUE(test::WaitForScreen(server_.name(), 800, 600, 0ms));

        const auto guardians = test::GuardiansOf(saver.pid);
        ASSERT_EQ(guardians.size(), 1u);
        const pid_t guardian = guardians[0];
        ExpectDetached(guardian, saver.pid);

        if (ending.how == Signal::Process) kill(saver.pid, ending.signal);
        if (ending.how == Signal::Group) kill(-saver.pid, ending.signal);
        if (ending.how == Signal::None) {
            ASSERT_EQ(write(saver.in, "go\n", 3), 3);
        }
        const auto status = saver.wait(10s);
        ASSERT_TRUE(status) << "the stand-in saver did not end";
        if (ending.expectedSignal) {
            ASSERT_TRUE(WIFSIGNALED(*status)) << test::DescribeStatus(*status);
            EXPECT_EQ(WTERMSIG(*status), ending.expectedSignal);
        } else {
            ASSERT_TRUE(WIFEXITED(*status)) << test::ReadAll(saver.err);
            EXPECT_EQ(WEXITSTATUS(*status), ending.expectedExit);
        }
        saver.closePipes();

        EXPECT_TRUE(test::WaitForScreen(server_.name(), 1024, 768, 2500ms));
        if (ending.saverRestores) {
            // Released and reaped by the saver before it ended.
            EXPECT_FALSE(test::StatOf(guardian)) << "the guardian is still there";
        } else {
            const auto guardianStatus = test::WaitChild(guardian, 2500ms);
            ASSERT_TRUE(guardianStatus) << "the guardian did not end";
            EXPECT_TRUE(WIFEXITED(*guardianStatus) && WEXITSTATUS(*guardianStatus) == 0)
                << test::DescribeStatus(*guardianStatus);
        }
        EXPECT_TRUE(test::GuardiansFor(server_.name()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GuardianTest, ::testing::ValuesIn(kEndings),
                         [](const auto& param) { return std::string(param.param.name); });

// Every way a guardian can fail to take its order on. The stand-in saver asks to lower the display
// and goes on; without a guardian, nothing would put a lowered display back after a crash, so
// the display keeps its size, and standard error says why in one line.
struct Unavailable {
    const char* name;
    const char* script;              // the program in VEXASCR_RESTORE; null: none is found anywhere
    const char* relative = nullptr;  // VEXASCR_RESTORE itself, when not a script's path
    const char* said;                // what the line gives as the reason
};

const Unavailable kUnavailable[] = {
    {"NoneFound", nullptr, nullptr, "(No such file or directory)"},
    {"VariableNamesNothing", "", nullptr, "(No such file or directory)"},
    {"VariableIsRelative", nullptr, "vexascr-restore", "(VEXASCR_RESTORE is not an absolute path)"},
    {"NotAProgram", "not a program\n", nullptr, "(Exec format error)"},
    {"EndsAtOnce", "#!/bin/sh\nexit 0\n", nullptr, "(it ended with status 0)"},
    {"KilledBeforeItIsReady", "#!/bin/sh\nkill -9 $$\n", nullptr,
     "(it was killed by signal 9 (SIGKILL))"},
    {"SaysSomethingElse", "#!/bin/sh\necho hello >&0\nexec /bin/sleep 30\n", nullptr,
     "(it said something else than that it was ready)"},
    {"NeverSaysItIsReady", "#!/bin/sh\nexec /bin/sleep 30\n", nullptr,
     "(it did not say within 5 s that it was ready; it was killed by signal 9 (SIGKILL))"},
};

void PrintTo(const Unavailable& c, std::ostream* out) { *out << c.name; }

class GuardianUnavailable : public ::testing::TestWithParam<Unavailable> {};

TEST_P(GuardianUnavailable, TheDisplayKeepsItsSizeAndTheUserIsToldOnce) {
    const Unavailable& c = GetParam();
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    // A copy of the stand-in saver in a folder without vexascr-restore, and a PATH without it.
    const auto folder =
        std::filesystem::temp_directory_path() / ("vexa-noguardian-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto copy = folder / "saver";
    std::filesystem::copy_file(test::ProgramFolder() + "/reschanger_ending_helper", copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> env{"DISPLAY=" + server.name(), "PATH=" + folder.string()};
    if (c.script) {
        const auto script = folder / "guardian";
        if (*c.script) {
            test::WriteWholeFile(script.string(), c.script);
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        env.push_back(std::string("VEXASCR_RESTORE=") + script.string());
    }
    if (c.relative) env.push_back(std::string("VEXASCR_RESTORE=") + c.relative);

    test::Child saver = test::Spawn({copy.string(), "restore", "800x600", "640x480"}, env);
    ASSERT_GT(saver.pid, 0);
    EXPECT_TRUE(test::ReadLine(saver.out, "lowered"));
    EXPECT_TRUE(test::WaitForScreen(server.name(), 1024, 768, 0ms)) << "lowered without a guardian";
    EXPECT_TRUE(test::GuardiansFor(server.name()).empty());
    EXPECT_EQ(write(saver.in, "go\n", 3), 3);
    const auto status = saver.wait(10s);
    const std::string said = test::ReadAll(saver.err);
    saver.closePipes();
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(status && WIFEXITED(*status))
        << (status ? test::DescribeStatus(*status) : "no end");
    EXPECT_EQ(WEXITSTATUS(*status), 0) << said;
    EXPECT_TRUE(test::WaitForScreen(server.name(), 1024, 768, 0ms));
    EXPECT_EQ(said, std::string("vexascr: cannot start vexascr-restore ") + c.said +
                        "; the screen stays at 1024x768, since nothing would put a lowered "
                        "resolution back if vexascr ended abnormally\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, GuardianUnavailable, ::testing::ValuesIn(kUnavailable),
                         [](const auto& param) { return std::string(param.param.name); });

// Someone kills every guardian the moment it appears: after three in a row the saver stops
// starting new ones and says what it saw.
TEST(GuardianKilled, OneAfterAnotherAsTheyAppearTheSaverSaysTheyWereKilled) {
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    test::Child saver =
        test::Spawn({test::ProgramFolder() + "/reschanger_ending_helper", "wait", "800x600"},
                    {"DISPLAY=" + server.name()});
    ASSERT_GT(saver.pid, 0);
    ASSERT_TRUE(test::ReadLine(saver.out, "lowered")) << test::ReadAll(saver.err);
    int killed = 0;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        for (pid_t guardian : test::GuardiansOf(saver.pid))
            if (kill(guardian, SIGKILL) == 0) ++killed;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(test::GuardiansOf(saver.pid).empty()) << "still starting new ones";
    EXPECT_TRUE(test::WaitForScreen(server.name(), 800, 600, 0ms));
    EXPECT_EQ(write(saver.in, "go\n", 3), 3);
    const auto status = saver.wait(10s);
    const std::string said = test::ReadAll(saver.err);
    saver.closePipes();
    ASSERT_TRUE(status && WIFEXITED(*status))
        << (status ? test::DescribeStatus(*status) : "no end");
    EXPECT_EQ(WEXITSTATUS(*status), 0) << said;
    EXPECT_TRUE(test::WaitForScreen(server.name(), 1024, 768, 0ms));
    EXPECT_GE(killed, 3);
    EXPECT_EQ(said,
              "vexascr: vexascr-restore no longer runs: it was killed by signal 9 (SIGKILL) as "
              "soon as it started, 3 times in a row; if vexascr ends abnormally, the lowered "
              "screen resolution will not be put back\n");
}

// Installed, the guardian lives with the helper programs, not beside the program, and not on
// PATH: the saver still finds it there.
TEST(GuardianInstalled, IsFoundWithTheHelperProgramsOfTheInstall) {
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    const auto prefix =
        std::filesystem::temp_directory_path() / ("vexa-installed-" + std::to_string(getpid()));
    const auto program = prefix / "bin" / "saver";
    const auto helpers = prefix / "bin" / VEXA_GUARDIAN_FROM_PROGRAM;
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::create_directories(helpers);
    const auto guardian = std::filesystem::weakly_canonical(helpers / "vexascr-restore");
    std::filesystem::copy_file(test::ProgramFolder() + "/reschanger_ending_helper", program,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(test::ProgramFolder() + "/vexascr-restore", guardian,
                               std::filesystem::copy_options::overwrite_existing);

    test::Child saver = test::Spawn({program.string(), "wait", "800x600", "640x480"},
                                    {"DISPLAY=" + server.name(), "PATH=/nonexistent"});
    ASSERT_GT(saver.pid, 0);
    EXPECT_TRUE(test::ReadLine(saver.out, "lowered"));
    const std::vector<pid_t> guardians = test::GuardiansFor(server.name());
    ASSERT_EQ(guardians.size(), 1u);
    std::error_code error;
    EXPECT_EQ(
        std::filesystem::read_symlink("/proc/" + std::to_string(guardians[0]) + "/exe", error),
        guardian);
    // Killed, the saver leaves the display to the guardian that it found.
    kill(saver.pid, SIGKILL);
    const auto status = saver.wait(10s);
    const std::string said = test::ReadAll(saver.err);
    saver.closePipes();
    EXPECT_TRUE(test::WaitForScreen(server.name(), 1024, 768, 5000ms));
    std::filesystem::remove_all(prefix);
    ASSERT_TRUE(status && WIFSIGNALED(*status))
        << (status ? test::DescribeStatus(*status) : "no end");
    EXPECT_EQ(said.find("cannot start"), std::string::npos) << said;
}

}  // namespace
}  // namespace vexa
