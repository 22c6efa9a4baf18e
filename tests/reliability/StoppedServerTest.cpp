// SIGTERM while the X server is stopped (SIGSTOP), as a session manager sends it at logout over a
// hung server. The dialog, the preview and the saver in another program's window have nothing to
// put back: each ends within a second of the signal, by that signal, whatever the server does.
// The saver on the screen with a lowered resolution waits for the server instead, puts the
// resolution back once it answers, and then ends by the signal. Nothing of either is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/Poll.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

enum class Mode { Dialog, Preview, GivenWindow, LoweredSaver };

struct StoppedCase {
    const char* name;
    Mode mode;
};

void PrintTo(const StoppedCase& c, std::ostream* out) { *out << c.name; }

const StoppedCase kCases[] = {
    {"Dialog", Mode::Dialog},
    {"Preview", Mode::Preview},
    {"SaverInAGivenWindow", Mode::GivenWindow},
    {"LoweredSaverWaitsAndRestores", Mode::LoweredSaver},
};

// A stopped server is let go on whatever path the test leaves by.
class Stopped {
public:
    explicit Stopped(pid_t server) : server_(server) { stopped_ = ::kill(server_, SIGSTOP) == 0; }
    ~Stopped() { resume(); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    bool stopped() const { return stopped_; }
    void resume() {
        if (stopped_) ::kill(server_, SIGCONT);
        stopped_ = false;
    }

private:
    pid_t server_;
    bool stopped_ = false;
};

class StoppedServerTest : public ::testing::TestWithParam<StoppedCase> {
protected:
    static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_P(StoppedServerTest, SigtermEnds) {
    const StoppedCase& c = GetParam();
    const bool lowered = c.mode == Mode::LoweredSaver;
    test::XServer server(lowered ? test::XServer::Kind::Xvnc : test::XServer::Kind::Xvfb);
    ASSERT_TRUE(server.started()) << server.error();
    const int rounds = Rounds(3);
    int ended = 0;
    std::chrono::milliseconds longest{0};
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        XClient look(server.name());
        ASSERT_TRUE(look.ok());
        Scratch scratch;
        if (lowered) scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});

        std::vector<std::string> args = {"/S"};
        std::vector<std::string> env;
        unsigned long host = 0;
        if (c.mode == Mode::Dialog) args = {"/C"};
        if (c.mode == Mode::Preview || c.mode == Mode::GivenWindow) {
            host = MakeWindow(look, 320, 240);
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", host);
            if (c.mode == Mode::Preview) args = {"/P", std::to_string(host)};
            else env = {std::string("XSCREENSAVER_WINDOW=") + id};
        }
        Program program(args, scratch, server.name(),
                        {.coreDumps = true, .env = env, .launcher = {}});
        ASSERT_TRUE(program.started());
        if (host != 0) {
            const auto deadline = Clock::now() + 20s;
            while (look.children(host).empty() && Clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ASSERT_FALSE(look.children(host).empty()) << "nothing came into the host window";
        } else {
            const char* title =
                c.mode == Mode::Dialog ? "Screen Saver Settings" : "Palomir Vexa Main";
            ASSERT_NE(look.waitForViewableTopLevel(title, 20s), 0u) << program.errors();
        }
        std::vector<pid_t> guardians;
        if (lowered) {
            ASSERT_EQ(look.screenSize(), std::make_pair(800, 600));
            guardians = GuardiansFor(server.name());
            ASSERT_EQ(guardians.size(), 1u);
        }
        std::this_thread::sleep_for(300ms);  // a few frames or ticks

        Stopped stop(server.pid());
        ASSERT_TRUE(stop.stopped());
        program.signal(SIGTERM);
        const auto sent = Clock::now();
        if (lowered) {
            // The saver has a resolution to put back: it waits for the server.
            EXPECT_FALSE(program.wait(2s)) << "it ended without putting the resolution back";
            stop.resume();
        }
        const auto status = program.wait(lowered ? 5s : 3s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        stop.resume();
        ASSERT_TRUE(status) << "still running " << took.count() << " ms after SIGTERM";
        longest = std::max(longest, took);
        if (!lowered) {
            EXPECT_LT(took, 1s) << "ended " << took.count() << " ms after SIGTERM";
        }
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
            << DescribeStatus(*status);
        EXPECT_TRUE(scratch.coreFiles().empty());
        EXPECT_EQ(program.errors(), "");

        // Nothing is left once the server runs again and has seen the connection close.
        EXPECT_TRUE(test::PollUntil(
            [&] {
                return (host == 0 || look.children(host).empty()) &&
                       look.viewableTopLevelNamed("Screen Saver Settings") == 0 &&
                       look.viewableTopLevelNamed("Palomir Vexa Main") == 0;
            },
            3s))
            << "a window of it is left";
        if (lowered) {
            EXPECT_EQ(look.screenSize(), std::make_pair(1024, 768));
        }
        EXPECT_TRUE(AllEnd(guardians, 3s)) << "a guardian is left running";
        EXPECT_TRUE(AllEnd(GuardiansFor(server.name()), 3s));
        if (!HasFailure()) ++ended;
    }
    std::printf(
        "%s: SIGTERM with the server stopped %d, ended as wanted %d, the last %lld ms after it\n",
        c.name, rounds, ended, static_cast<long long>(longest.count()));
    RecordProperty("tried", rounds);
    RecordProperty("ended", ended);
}

INSTANTIATE_TEST_SUITE_P(Stopped, StoppedServerTest, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace vexa::reliability
