// The X server's own screen saver (its blanking after `xset s` seconds without input) around a
// run of the real vexascr /S on its own, started the way xss-lock starts it: once that saver has
// come on. On Xvnc: Xvfb keeps its saver's timeout at 600 s whatever it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/support/Named.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

using test::ServerSaverSettings;
using test::ServerSaverState;

constexpr const char* kSaverTitle = "Palomir Vexa Main";
// The server's saver comes on after this many seconds without input.
constexpr int kTimeoutSeconds = 2;

std::string Text(const ServerSaverSettings& s) {
    return "timeout " + std::to_string(s.timeout) + ", cycle " + std::to_string(s.interval) +
           ", prefer blanking " + std::to_string(s.preferBlanking) + ", allow exposures " +
           std::to_string(s.allowExposures);
}

std::string Text(const std::vector<ServerSaverState>& states) {
    std::string text;
    for (ServerSaverState s : states)
        text += std::string(text.empty() ? "" : " ") + test::ServerSaverStateName(s);
    return text;
}

// The server's own saver on Xvnc, set to come on after kTimeoutSeconds.
class ServerSaverRun {
public:
    ServerSaverRun() {
        if (!server.started() || !look.ok()) return;
        look.setServerSaverTimeout(kTimeoutSeconds);
        settings = look.serverSaver();
    }
    bool ready() const { return server.started() && look.ok() && !config.path().empty(); }
    bool comesOn(Ms within) {
        return test::PollUntil([&] { return look.serverSaverState() == ServerSaverState::On; },
                               within);
    }

    test::XServer server{test::XServer::Kind::Xvnc};
    test::TempFolder config{"vexa-e2e"};
    XClient look{server.name()};
    ServerSaverSettings settings;
};

enum class Ending { Key, Sigterm, Sigkill };

struct ServerSaverCase {
    const char* name;
    Ending ending;
    int exitCode;  // as waitFor gives it: 128 + the signal for a process a signal ended
};

std::ostream& operator<<(std::ostream& out, const ServerSaverCase& c) { return out << c.name; }

class ServerSaverTest : public ::testing::TestWithParam<ServerSaverCase> {};

TEST_P(ServerSaverTest, StaysOffDuringTheRunAndComesBackAfterIt) {
    const ServerSaverCase& c = GetParam();
    ServerSaverRun run;
    ASSERT_TRUE(run.ready()) << run.server.error();
    XClient& look = run.look;
    ASSERT_EQ(run.settings.timeout, kTimeoutSeconds);
    // The launcher's moment: the server's saver has come on.
    ASSERT_TRUE(run.comesOn(10000ms))
        << "the server's saver is " << test::ServerSaverStateName(look.serverSaverState());

    Vexascr saver(run.server.name(), run.config.path());
    ASSERT_TRUE(test::PollUntil(
        [&] {
            for (unsigned long w : look.topLevelsTitled(kSaverTitle))
                if (look.viewable(w)) return look.picture().litBox().has_value();
            return false;
        },
        20000ms))
        << "no text on the screen; the saver said: " << saver.errors();

    // More than twice the timeout without input: a server's saver left alone would have come on
    // again by the end, and one never put off would be on all along.
    std::vector<ServerSaverState> seen;
    const auto until = SteadyClock::now() + std::chrono::seconds(2 * kTimeoutSeconds) + 500ms;
    while (SteadyClock::now() < until) {
        seen.push_back(look.serverSaverState());
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ServerSaverState::On), 0)
        << "the server's saver during the run: " << Text(seen);
    ASSERT_TRUE(saver.running()) << saver.errors();

    switch (c.ending) {
        case Ending::Key:
            ASSERT_TRUE(Xdotool(run.server.name(), {"key", "space"}));
            break;
        case Ending::Sigterm:
            saver.signal(SIGTERM);
            break;
        case Ending::Sigkill:
            saver.signal(SIGKILL);
            break;
    }
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the ending";
    EXPECT_EQ(*code, c.exitCode) << saver.errors();

    const ServerSaverSettings after = look.serverSaver();
    EXPECT_EQ(after, run.settings)
        << "before: " << Text(run.settings) << "; after: " << Text(after);
    // Given back: its timer runs again, and without input it comes on.
    EXPECT_TRUE(run.comesOn(10000ms))
        << "the server's saver is " << test::ServerSaverStateName(look.serverSaverState())
        << " long after the run";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ServerSaverTest,
    ::testing::Values(ServerSaverCase{"Key", Ending::Key, 0},
                      ServerSaverCase{"Sigterm", Ending::Sigterm, 128 + SIGTERM},
                      // The server drops a dead client's suspension.
                      ServerSaverCase{"Sigkill", Ending::Sigkill, 128 + SIGKILL}),
    test::Named());

// In another program's window (XScreenSaver's) the server's saver is that program's business.
TEST(ServerSaverEmbeddedTest, InAGivenWindowItIsLeftAlone) {
    ServerSaverRun run;
    ASSERT_TRUE(run.ready()) << run.server.error();
    test::NewWindow cover;
    cover.where = run.look.screen();
    cover.overrideRedirect = true;
    cover.raised = true;
    const unsigned long host = run.look.makeWindow(cover);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host);
    Vexascr saver(run.server.name(), run.config.path(), {"/S"},
                  {std::string("XSCREENSAVER_WINDOW=") + id});
    ASSERT_TRUE(test::PollUntil([&] { return run.look.picture().litBox().has_value(); }, 20000ms))
        << "no text in the window; the saver said: " << saver.errors();
    run.look.resetServerSaver();
    ASSERT_NE(run.look.serverSaverState(), ServerSaverState::On);
    EXPECT_TRUE(run.comesOn(std::chrono::seconds(3 * kTimeoutSeconds)))
        << "the server's saver is " << test::ServerSaverStateName(run.look.serverSaverState());
    EXPECT_TRUE(saver.running()) << saver.errors();
}

}  // namespace
}  // namespace vexa::e2e
