// Hostile surroundings at the program's start: a display that accepts the connection and never
// answers, or answers with bytes that are not X, in every mode; and standard descriptors closed
// by whoever started it. The program says what is wrong in one line and ends within a few
// seconds, or runs as usual with its descriptors on /dev/null.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

struct BadDisplay {
    const char* name;
    FakeDisplay::Talk talk;
    bool tcp;
    const char* said;  // the line, with %s for the display's name
};

void PrintTo(const BadDisplay& d, std::ostream* out) { *out << d.name; }

const BadDisplay kDisplays[] = {
    {"SilentSocket", FakeDisplay::Talk::Silent, false,
     "vexascr: the X display \"%s\" does not answer\n"},
    {"SilentTcpPort", FakeDisplay::Talk::Silent, true,
     "vexascr: the X display \"%s\" does not answer\n"},
    {"GarbageOnTheSocket", FakeDisplay::Talk::Garbage, false,
     "vexascr: cannot open the X display \"%s\"\n"},
    {"GarbageOnTheTcpPort", FakeDisplay::Talk::Garbage, true,
     "vexascr: cannot open the X display \"%s\"\n"},
};

const std::vector<std::string> kModes[] = {{"/S"}, {"/C"}, {"/P", "123"}, {}};

class BadDisplayTest : public ::testing::TestWithParam<BadDisplay> {};

TEST_P(BadDisplayTest, EveryModeSaysSoAndEnds) {
    const BadDisplay& bad = GetParam();
    FakeDisplay fake(bad.talk);
    ASSERT_TRUE(fake.started()) << "no free display number";
    const std::string display = bad.tcp ? fake.tcpName() : fake.name();
    char line[200];
    std::snprintf(line, sizeof line, bad.said, display.c_str());
    int ended = 0, tried = 0;
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        for (const auto& mode : kModes) {
            SCOPED_TRACE("vexascr" + (mode.empty() ? std::string() : " " + mode[0]));
            ++tried;
            Scratch scratch;
            const auto start = Clock::now();
            Program program(mode, scratch, display, {.coreDumps = true, .env = {}, .launcher = {}});
            const auto status = program.wait(10s);
            ASSERT_TRUE(status) << "still running 10 s later";
            const auto took = Clock::now() - start;
            EXPECT_LT(took, 5s)
                << "ended after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
            EXPECT_EQ(program.errors(), line);
            EXPECT_TRUE(scratch.coreFiles().empty());
            if (!HasFailure()) ++ended;
        }
    }
    EXPECT_GT(fake.accepted(), 0) << "the program never reached the fake display";
    std::printf("%s: starts %d, ended with the line %d\n", bad.name, tried, ended);
}

INSTANTIATE_TEST_SUITE_P(BadDisplays, BadDisplayTest, ::testing::ValuesIn(kDisplays),
                         [](const auto& d) { return std::string(d.param.name); });

// Displays that answer and that the program still cannot use: a screen of 8 bits, where Qt's
// widgets have no image format (the dialog stayed black while every painter said it had no
// engine, 70 lines a second) and OpenGL no configuration (five lines of EGL's and Qt's before
// the program's), and a screen number the server lacks (Qt's four lines, its advice to reinstall
// among them). Every mode says so in one line and ends with status 1, before it maps a window.
struct UnusableDisplay {
    const char* name;
    int depth;
    const char* screen;  // after the display's number
    const char* said;    // the line, with %s for the display's name
};

void PrintTo(const UnusableDisplay& d, std::ostream* out) { *out << d.name; }

const UnusableDisplay kUnusable[] = {
    {"EightBitScreen", 8, "",
     "vexascr: the X display \"%s\" has a depth of 8 bits, which vexascr cannot draw on: it "
     "needs true colour of 15 bits or more\n"},
    {"ScreenFiveOfOne", 24, ".5", "vexascr: cannot open the X display \"%s\"\n"},
    {"ScreenOneOfOne", 24, ".1", "vexascr: cannot open the X display \"%s\"\n"},
};

class UnusableDisplayTest : public ::testing::TestWithParam<UnusableDisplay> {};

TEST_P(UnusableDisplayTest, EveryModeSaysSoInOneLineAndMapsNothing) {
    const UnusableDisplay& bad = GetParam();
    test::XServer server(test::XServer::Kind::Xvfb, 1024, 768, bad.depth);
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    const std::string display = server.name() + bad.screen;
    char line[300];
    std::snprintf(line, sizeof line, bad.said, display.c_str());
    const std::string host = std::to_string(MakeWindow(look, 320, 240));
    const std::vector<std::string> modes[] = {{"/S"}, {"/C"}, {"/P", host}, {}};
    int said = 0, tried = 0;
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        for (const auto& mode : modes) {
            SCOPED_TRACE("vexascr" + (mode.empty() ? std::string() : " " + mode[0]));
            ++tried;
            Scratch scratch;
            look.watchMaps();
            (void)look.takeMaps();
            Program program(mode, scratch, display, {.coreDumps = true, .env = {}, .launcher = {}});
            const auto status = program.wait(10s);
            ASSERT_TRUE(status) << "still running 10 s later";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
            EXPECT_EQ(program.errors(), line);
            EXPECT_TRUE(scratch.coreFiles().empty());
            look.sync();
            EXPECT_TRUE(look.takeMaps().empty()) << "a window was mapped";
            if (!HasFailure()) ++said;
        }
    }
    std::printf("%s: starts %d, said in one line before mapping anything %d\n", bad.name, tried,
                said);
}

INSTANTIATE_TEST_SUITE_P(UnusableDisplays, UnusableDisplayTest, ::testing::ValuesIn(kUnusable),
                         [](const auto& d) { return std::string(d.param.name); });

std::string Target(pid_t pid, int fd) {
    std::error_code error;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error)
        .string();
}

// Started with 0, 1 and 2 closed (vexascr /S <&- >&- 2>&-): the program puts /dev/null there
// before anything else takes those numbers, so that no word of Qt's or a library's goes into an
// X connection or a file, and runs as usual.
TEST(ClosedStandardDescriptorsTest, AreOnDevNullAndTheRunGoesOn) {
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        Scratch scratch;
        Program saver({"/S"}, scratch, server.name(),
                      {.coreDumps = true,
                       .env = {"QT_LOGGING_RULES=*.debug=true"},
                       .launcher = {},
                       .traced = false,
                       .standardClosed = true});
        ASSERT_NE(look.waitForViewableTopLevel("Palomir Vexa Main", 20s), 0u)
            << "the saver did not come up";
        for (int fd = 0; fd <= 2; ++fd)
            EXPECT_EQ(Target(saver.pid(), fd), "/dev/null") << "descriptor " << fd;
        ASSERT_TRUE(PressKey(server.name()));
        const auto status = saver.wait(2s);
        ASSERT_TRUE(status) << "a key did not end the run";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
        EXPECT_TRUE(scratch.coreFiles().empty());
    }
}

// Under memory pressure (ulimit -v) the saver, lowered on Xvnc, runs out of memory somewhere in
// its start. Whatever the point, it either runs (and a key ends it) or says so in one line that
// names memory, the only line on standard error, and ends with status 1, the display put back:
// never a crash in the libraries' teardown after the line, never a hang, never a core file, also
// where a library crashes or aborts on an allocation it does not check (Mesa's shader compiler
// does). Before, Mesa's loader said that the driver it has was missing, the saver said it had no
// OpenGL and ended with status 0; lower still, Qt's D-Bus thread could not start and the saver
// waited for it for ever. The limits sweep from where nothing starts to where all of it does.
TEST(MemoryPressureTest, OneLineAndStatusOneOrARunNeverACrash) {
    AdoptOrphans();
    test::XServer server(test::XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    int tried = 0, reported = 0, ran = 0;
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        for (long kb = 100000; kb <= 700000; kb += 12500) {
            SCOPED_TRACE("ulimit -v " + std::to_string(kb));
            ++tried;
            Scratch scratch;
            scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});
            Program saver(
                {"/S"}, scratch, server.name(),
                {.coreDumps = true,
                 .env = {},
                 .launcher = {"/bin/sh", "-c",
                              "ulimit -v " + std::to_string(kb) + " && exec \"$@\"", "sh"}});
            const auto [status, shown] =
                EndWithAKeyOnceShown(saver, look, server.name(), "Palomir Vexa Main", 100ms);
            ASSERT_TRUE(status) << "still running 20 s later" << (shown ? ", deaf to a key" : "");
            const std::string errors = saver.errors();
            EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status) << "\n" << errors;
            EXPECT_TRUE(scratch.coreFiles().empty()) << "a core file";
            if (WIFEXITED(*status) && WEXITSTATUS(*status) == 1) {
                ++reported;
                EXPECT_TRUE(errors.rfind("vexascr: out of memory", 0) == 0 &&
                            errors.find('\n') == errors.size() - 1)
                    << "not one line that names memory: " << errors;
            } else if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
                ++ran;
                EXPECT_TRUE(shown) << "ended with status 0 without running: " << errors;
            }
            EXPECT_TRUE(AllEnd(GuardiansFor(server.name()), 3s)) << "a guardian is left running";
            // Also where the guardian could not be started: then the display was never lowered.
            EXPECT_EQ(look.screenSize(), std::make_pair(1024, 768)) << "the display stays lowered";
            if (look.screenSize() != std::make_pair(1024, 768))
                RunOnDisplay(server.name(), "xrandr -s 1024x768");
        }
    }
    EXPECT_GT(reported, 0) << "no limit of the sweep made the saver report running out of memory";
    std::printf("memory limits tried %d: ran %d, ended with its line and status 1 %d\n", tried, ran,
                reported);
}

}  // namespace
}  // namespace vexa::reliability
