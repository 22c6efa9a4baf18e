// The X server goes away under the real program: in a saver run (at the screen's own size and
// lowered), in a preview, in the settings dialog, and at moments all through a saver's start.
// Every time the program ends within a second of the server, by itself, without a core dump
// (the core size limit is unlimited, so that a crash would leave one), saying why in one line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLostDisplay = "vexascr: the connection to the X display was lost\n";

enum class Mode { Saver, LoweredSaver, Preview, Dialog };

struct Loss {
    const char* name;
    Mode mode;
    int serverSignal;  // SIGTERM: the server shuts down; SIGKILL: it dies on the spot
};

void PrintTo(const Loss& loss, std::ostream* out) { *out << loss.name; }

const Loss kLosses[] = {
    {"SaverServerEnds", Mode::Saver, SIGTERM},
    {"SaverServerDies", Mode::Saver, SIGKILL},
    {"LoweredSaverServerDies", Mode::LoweredSaver, SIGKILL},
    {"PreviewServerEnds", Mode::Preview, SIGTERM},
    {"PreviewServerDies", Mode::Preview, SIGKILL},
    {"DialogServerEnds", Mode::Dialog, SIGTERM},
    {"DialogServerDies", Mode::Dialog, SIGKILL},
};

// What the test wants of a program whose server went away at `lost`.
void ExpectCleanEnd(Program& program, const Scratch& scratch, Clock::time_point lost) {
    const auto status = program.wait(3s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lost);
    ASSERT_TRUE(status) << "still running 3 s after its X server went away";
    EXPECT_LT(took, 1s) << "ended " << took.count() << " ms after its X server";
    EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status);
    EXPECT_FALSE(WCOREDUMP(*status));
    EXPECT_TRUE(scratch.coreFiles().empty()) << scratch.coreFiles().front();
    const std::string errors = program.errors();
    // Ended by the loss, or (gone before it had the display) unable to open it.
    EXPECT_TRUE(errors == kLostDisplay ||
                errors.rfind("vexascr: cannot open the X display", 0) == 0)
        << errors;
}

bool WaitForZombie(pid_t pid) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (std::getline(in, text) && text.substr(text.rfind(')') + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class DisplayLossTest : public ::testing::TestWithParam<Loss> {
protected:
    static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_P(DisplayLossTest, ProgramEndsWithinASecond) {
    const Loss& loss = GetParam();
    const int rounds = Rounds(3);
    int clean = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const bool lowered = loss.mode == Mode::LoweredSaver;
        test::XServer server(lowered ? test::XServer::Kind::Xvnc : test::XServer::Kind::Xvfb);
        ASSERT_TRUE(server.started()) << server.error();
        XClient look(server.name());
        ASSERT_TRUE(look.ok());
        Scratch scratch;
        if (lowered) scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});

        std::vector<std::string> args;
        unsigned long host = 0;
        switch (loss.mode) {
            case Mode::Saver:
            case Mode::LoweredSaver:
                args = {"/S"};
                break;
            case Mode::Preview:
                host = MakeWindow(look, 152, 112);
                args = {"/P", std::to_string(host)};
                break;
            case Mode::Dialog:
                args = {"/C"};
                break;
        }
        Program program(args, scratch, server.name(),
                        {.coreDumps = true, .env = {}, .launcher = {}});
        ASSERT_TRUE(program.started());

        // Up and running before the server goes.
        if (loss.mode == Mode::Preview) {
            const auto deadline = Clock::now() + 20s;
            while (look.children(host).empty() && Clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ASSERT_FALSE(look.children(host).empty()) << "the preview never came into its host";
        } else {
            const char* title =
                loss.mode == Mode::Dialog ? "Screen Saver Settings" : "Palomir Vexa Main";
            ASSERT_NE(look.waitForViewableTopLevel(title, 20s), 0u) << program.errors();
        }
        std::vector<pid_t> guardians;
        if (lowered) {
            ASSERT_EQ(look.screenSize(), std::make_pair(800, 600));
            guardians = GuardiansFor(server.name());
            ASSERT_EQ(guardians.size(), 1u);
        }
        std::this_thread::sleep_for(300ms);  // a few frames or ticks

        look.abandon();
        kill(server.pid(), loss.serverSignal);
        const auto lost = Clock::now();
        ExpectCleanEnd(program, scratch, lost);
        // The guardian finds no server to restore and ends as well.
        EXPECT_TRUE(AllEnd(guardians, 3s)) << "the guardian outlives the server";
        server.kill();
        if (!HasFailure()) ++clean;
    }
    std::printf("%s: losses %d, ended within a second without a core %d\n", loss.name, rounds,
                clean);
}

INSTANTIATE_TEST_SUITE_P(Losses, DisplayLossTest, ::testing::ValuesIn(kLosses),
                         [](const auto& loss) { return std::string(loss.param.name); });

// The server dies at points spread over the saver's whole start: from the moment it has checked
// the display and starts watching it, through Qt's start, the window, the text control and the
// first frames. Each point is where the program's main thread enters its n-th system call,
// counted from the one that starts its first thread (the watch's); the thread is held there while
// the server dies, so the same points are hit on every run. (Before that point the program has
// no connection yet: a server gone by then is one it cannot open, and another server may take
// the display's number.)
TEST(DisplayLossDuringStartTest, SaverEndsWithinASecondWhereverTheServerDies) {
    const long density = Rounds(1);
    std::vector<long> points;
    // Qt's start takes the first 1,300 or so; the window, the control and the first frames come
    // by 6,000.
    for (long n = 1; n < 1500; n += std::max(1L, 10 / density)) points.push_back(n);
    for (long n = 1500; n <= 6000; n += std::max(1L, 250 / density)) points.push_back(n);
    int clean = 0;
    for (long n : points) {
        SCOPED_TRACE("server gone at system call " + std::to_string(n));
        test::XServer server;
        ASSERT_TRUE(server.started()) << server.error();
        Scratch scratch;
        Program saver({"/S"}, scratch, server.name(),
                      {.coreDumps = true, .env = {}, .launcher = {}, .traced = true});
        ASSERT_TRUE(saver.started());
        ASSERT_TRUE(saver.stopAtSyscall(n))
            << "the saver ended by itself: " << DescribeStatus(*saver.wait(0ms)) << " "
            << saver.errors();
        kill(server.pid(), SIGKILL);
        // Dead but not reaped: its connections are closed, and its display number stays taken
        // (a server that starts meanwhile must not become the saver's display).
        ASSERT_TRUE(WaitForZombie(server.pid()));
        const auto lost = Clock::now();
        saver.detach();
        ExpectCleanEnd(saver, scratch, lost);
        server.kill();
        if (!HasFailure()) ++clean;
    }
    std::printf("start sweep: server gone at %zu points, ended within a second without a core %d\n",
                points.size(), clean);
}

}  // namespace
}  // namespace vexa::reliability
