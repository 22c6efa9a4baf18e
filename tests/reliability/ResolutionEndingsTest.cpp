// The real saver lowers a 1024x768 display to 800x600 ("Auto Res" 1) and then ends in each way a
// saver can end. Whatever the way, the display is back at 1024x768 once the saver is gone, and no
// guardian is left running. Each ending is tried several times on the same server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

constexpr const char* kSaverCaption = "Palomir Vexa Main";
constexpr const char* kLostDisplay = "vexascr: the connection to the X display was lost\n";
const std::pair<int, int> kFull{1024, 768};
const std::pair<int, int> kLowered{800, 600};

enum class How {
    Key,         // a key press: the saver's own ending
    ByItself,    // the set-up fails after lowering and the run ends at once
    KillClient,  // the saver's display connection is killed (xkill): Qt's and Xlib's failure
    Signal,      // a signal: an orderly end (SIGTERM, SIGINT, SIGHUP), or killed, crashed, aborted
};

enum class RestoredBy { Saver, Guardian };

struct Ending {
    const char* name;
    How how;
    int signal = 0;                      // How::Signal
    const char* textInterval = nullptr;  // "Text TotSec" of the store
    int exitCode = 0;                    // how the process ends: this exit code, or
    int killedBy = 0;                    // this signal
    const char* errors = "";             // its standard error, exactly
    RestoredBy restoredBy = RestoredBy::Saver;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

const Ending kEndings[] = {
    {"KeyPress", How::Key},
    // A timer period beyond 16 bits: the set-up fails in its last step, after the lowering.
    {"SetUpFailsOnAnOverflowingMessageInterval", How::ByItself, 0, "400000", 0, 0,
     "vexascr: overflow: \"Text TotSec\" in [Settings - General] of $STORE is 400000 seconds; "
     "the saver did not start\n"},
    // A negative timer interval fails the same step.
    {"SetUpFailsOnANegativeMessageInterval", How::ByItself, 0, "-100", 0, 0,
     "vexascr: a timer interval cannot be negative: \"Text TotSec\" in [Settings - General] of "
     "$STORE is -100 seconds; the saver did not start\n"},
    {"DisplayConnectionKilled", How::KillClient, 0, nullptr, 1, 0, kLostDisplay,
     RestoredBy::Guardian},
    // Asked to end: the loop ends, the saver puts the display back itself and then ends by the
    // signal, as Unix programs do.
    {"Sigterm", How::Signal, SIGTERM, nullptr, 0, SIGTERM},
    {"Sigint", How::Signal, SIGINT, nullptr, 0, SIGINT},
    {"Sighup", How::Signal, SIGHUP, nullptr, 0, SIGHUP},
    {"Sigkill", How::Signal, SIGKILL, nullptr, 0, SIGKILL, "", RestoredBy::Guardian},
    {"Sigsegv", How::Signal, SIGSEGV, nullptr, 0, SIGSEGV, "", RestoredBy::Guardian},
    {"Abort", How::Signal, SIGABRT, nullptr, 0, SIGABRT, "", RestoredBy::Guardian},
};

class ResolutionEndingsTest : public ::testing::TestWithParam<Ending> {
protected:
    static void SetUpTestSuite() { AdoptOrphans(); }
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }

    test::XServer server_{test::XServer::Kind::Xvnc};
};

TEST_P(ResolutionEndingsTest, DisplayComesBack) {
    const Ending& ending = GetParam();
    const int rounds = Rounds(3);
    int restored = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Scratch scratch;
        std::vector<test::SettingsEntry> store = {{"Settings - Advanced", "Auto Res", "1"}};
        if (ending.textInterval)
            store.push_back({"Settings - General", "Text TotSec", ending.textInterval});
        scratch.writeStore(store);
        XClient look(server_.name());
        look.watchScreenChanges();
        ASSERT_TRUE(look.ok());
        ASSERT_EQ(look.screenSize(), kFull);

        Program saver({"/S"}, scratch, server_.name());
        ASSERT_TRUE(saver.started());
        std::vector<pid_t> guardians;
        if (ending.how != How::ByItself) {
            const unsigned long window = look.waitForViewableTopLevel(kSaverCaption, 20s);
            ASSERT_NE(window, 0u) << "the saver did not come up: " << saver.errors();
            ASSERT_EQ(look.screenSize(), kLowered) << "the saver did not lower the display";
            guardians = GuardiansFor(server_.name());
            ASSERT_EQ(guardians.size(), 1u) << "one guardian watches the lowered display";
            switch (ending.how) {
                case How::Key:
                    ASSERT_TRUE(PressKey(server_.name()));
                    break;
                case How::KillClient:
                    look.killClientOf(window);
                    break;
                case How::Signal:
                    saver.signal(ending.signal);
                    break;
                case How::ByItself:
                    break;
            }
        }
        const auto status = saver.wait(ending.how == How::ByItself ? 20s : 2s);
        ASSERT_TRUE(status) << "the saver did not end";
        if (ending.killedBy) {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == ending.killedBy)
                << DescribeStatus(*status);
        } else {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == ending.exitCode)
                << DescribeStatus(*status);
        }
        std::string errors = ending.errors;
        if (const auto at = errors.find("$STORE"); at != std::string::npos)
            errors.replace(at, 6, scratch.storeFile());
        EXPECT_EQ(saver.errors(), errors);

        if (ending.restoredBy == RestoredBy::Saver) {
            // Put back by the saver itself, before it ended.
            EXPECT_EQ(look.screenSize(), kFull);
        }
        EXPECT_TRUE(AllEnd(GuardiansFor(server_.name()), 3s)) << "a guardian is left running";
        EXPECT_TRUE(AllEnd(guardians, 3s));
        const auto changes = look.screenChanges();
        const bool lowered = std::find(changes.begin(), changes.end(), kLowered) != changes.end();
        EXPECT_TRUE(lowered) << "the display was never lowered";
        if (lowered && look.screenSize() == kFull && !changes.empty() && changes.back() == kFull)
            ++restored;
    }
    EXPECT_EQ(restored, rounds);
    std::printf("%s: endings tried %d, restored %d\n", ending.name, rounds, restored);
    RecordProperty("tried", rounds);
    RecordProperty("restored", restored);
}

INSTANTIATE_TEST_SUITE_P(Endings, ResolutionEndingsTest, ::testing::ValuesIn(kEndings),
                         [](const auto& ending) { return std::string(ending.param.name); });

// Faults around the guardian itself, each followed by the saver's death: the guardian killed
// first (the saver must notice and start another), and the X server stalled (stopped) for five
// seconds at the moment the saver is killed (the guardian must wait for it, not give up).
enum class GuardianFault { KilledFirst, ServerStalled };

struct GuardianCase {
    const char* name;
    GuardianFault fault;
};

void PrintTo(const GuardianCase& c, std::ostream* out) { *out << c.name; }

const GuardianCase kGuardianCases[] = {
    {"GuardianKilledThenSaverKilled", GuardianFault::KilledFirst},
    {"ServerStalledFiveSecondsWhileSaverDies", GuardianFault::ServerStalled},
};

class GuardianFaultTest : public ::testing::TestWithParam<GuardianCase> {
protected:
    static void SetUpTestSuite() { AdoptOrphans(); }
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }

    // A running guardian for the display other than `old`, once there is one within `within`.
    pid_t replacementFor(pid_t old, std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        do {
            for (pid_t pid : GuardiansFor(server_.name()))
                if (pid != old && !AllEnd({pid}, 0ms)) return pid;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }

    test::XServer server_{test::XServer::Kind::Xvnc};
};

TEST_P(GuardianFaultTest, DisplayComesBack) {
    const GuardianCase& c = GetParam();
    const int rounds = Rounds(2);
    int restored = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Scratch scratch;
        scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});
        XClient look(server_.name());
        ASSERT_TRUE(look.ok());
        ASSERT_EQ(look.screenSize(), kFull);
        Program saver({"/S"}, scratch, server_.name());
        ASSERT_TRUE(saver.started());
        ASSERT_NE(look.waitForViewableTopLevel(kSaverCaption, 20s), 0u) << saver.errors();
        ASSERT_EQ(look.screenSize(), kLowered);
        auto guardians = GuardiansFor(server_.name());
        ASSERT_EQ(guardians.size(), 1u);

        if (c.fault == GuardianFault::KilledFirst) {
            ASSERT_EQ(::kill(guardians[0], SIGKILL), 0);
            const pid_t next = replacementFor(guardians[0], 2s);
            ASSERT_GT(next, 0) << "the saver did not start a new guardian";
            guardians.push_back(next);
            saver.signal(SIGKILL);
        } else {
            ASSERT_EQ(::kill(server_.pid(), SIGSTOP), 0);
            saver.signal(SIGKILL);
            std::this_thread::sleep_for(5s);
            EXPECT_FALSE(AllEnd(guardians, 0ms)) << "the guardian gave up on the stalled server";
            ASSERT_EQ(::kill(server_.pid(), SIGCONT), 0);
        }
        const auto status = saver.wait(2s);
        ASSERT_TRUE(status) << "the saver did not end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
            << DescribeStatus(*status);
        EXPECT_TRUE(AllEnd(guardians, 5s)) << "a guardian is left running";
        EXPECT_TRUE(AllEnd(GuardiansFor(server_.name()), 3s));
        EXPECT_EQ(look.screenSize(), kFull);
        EXPECT_EQ(saver.errors(), "");
        if (look.screenSize() == kFull) ++restored;
    }
    EXPECT_EQ(restored, rounds);
    std::printf("%s: tried %d, restored %d\n", c.name, rounds, restored);
    RecordProperty("tried", rounds);
    RecordProperty("restored", restored);
}

INSTANTIATE_TEST_SUITE_P(Faults, GuardianFaultTest, ::testing::ValuesIn(kGuardianCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Without OpenGL (QT_XCB_GL_INTEGRATION=none) the text control fails at its first put, which
// comes with message 1, before the lowering: the run ends at once and the display is never
// touched, so there is nothing to put back.
TEST(NoOpenGLTest, RunEndsBeforeTheDisplayIsTouched) {
    AdoptOrphans();
    test::XServer server(test::XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    for (int round = 0, rounds = Rounds(3); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Scratch scratch;
        scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});
        XClient look(server.name());
        look.watchScreenChanges();
        Program saver({"/S"}, scratch, server.name(),
                      {.coreDumps = false, .env = {"QT_XCB_GL_INTEGRATION=none"}, .launcher = {}});
        const auto status = saver.wait(20s);
        ASSERT_TRUE(status) << "the run did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
        EXPECT_TRUE(look.screenChanges().empty()) << "the display was changed";
        EXPECT_EQ(look.screenSize(), kFull);
        EXPECT_TRUE(GuardiansFor(server.name()).empty());
    }
}

// The one failure the saver does not trap after lowering is the restore itself. It fails for
// real when the mode the display had is gone by the end of the run (a monitor unplugged, a mode
// taken away): the saver then ends at once with its one line, and the guardian, which could not
// do better, ends too. Nothing can show a mode that the monitor no longer has.
TEST(RestoreFailureTest, SaverEndsAtOnceWithItsLineWhenTheSavedModeIsGone) {
    AdoptOrphans();
    test::XServer server(test::XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    const std::string output = "\"$(xrandr | awk '/ connected/ {print $1; exit}')\"";
    ASSERT_EQ(RunOnDisplay(server.name(),
                           "xrandr --newmode 1000x700_vexa 57.5 1000 1048 1144 1288 700 703 713 "
                           "746 -hsync +vsync && xrandr --addmode " +
                               output + " 1000x700_vexa && xrandr --output " + output +
                               " --mode 1000x700_vexa"),
              0);
    const int rounds = Rounds(3);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        if (round > 0) {
            ASSERT_EQ(RunOnDisplay(server.name(), "xrandr --addmode " + output +
                                                      " 1000x700_vexa && xrandr --output " +
                                                      output + " --mode 1000x700_vexa"),
                      0);
        }
        XClient look(server.name());
        ASSERT_EQ(look.screenSize(), std::make_pair(1000, 700));
        Scratch scratch;
        scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});
        Program saver({"/S"}, scratch, server.name());
        ASSERT_NE(look.waitForViewableTopLevel(kSaverCaption, 20s), 0u) << saver.errors();
        ASSERT_EQ(look.screenSize(), kLowered);
        const auto guardians = GuardiansFor(server.name());
        ASSERT_EQ(RunOnDisplay(server.name(), "xrandr --delmode " + output + " 1000x700_vexa"), 0);

        ASSERT_TRUE(PressKey(server.name()));
        const auto status = saver.wait(2s);
        ASSERT_TRUE(status) << "the saver hangs after its restore failed";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
        EXPECT_EQ(saver.errors(), "vexascr: the display cannot show 1000x700\n");
        EXPECT_TRUE(AllEnd(guardians, 3s)) << "the guardian is left running";
        EXPECT_EQ(look.screenSize(), kLowered);
    }
}

}  // namespace
}  // namespace vexa::reliability
