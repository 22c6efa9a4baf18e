// vexascr-restore on its own, driven through its link as the control drives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/reschanger/GuardianProtocol.h"
#include "controls/reschanger/RandrDisplay.h"
#include "tests/controls/reschanger/Probe.h"
#include "tests/support/RandrLook.h"
#include "tests/support/VncLayout.h"
#include "tests/support/XServer.h"

namespace vexa {
namespace {

// Polls for up to about five seconds (500 looks, 10 ms apart). Reading /proc leaves the dead
// process unreaped, which a waitpid here would not.
bool WaitForZombie(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        // The state letter stands two characters after the parenthesis that closes the command
        // name. The search runs from the end because a name may itself hold a parenthesis: in "123
        // (Xvnc) Z 1" the last one is at 9 and the letter at 11.
        if (std::getline(in, text) && text.substr(text.rfind(')') + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using namespace std::chrono_literals;
using test::XServer;

// A running vexascr-restore and our end of its link.
struct Running {
    // Stays -1 when the program could not be started; the tests check for a pid above 0 before
    // they use the link.
    pid_t pid = -1;
    int link = -1;
};

// Gives the program one end of a socket pair as its standard input and keeps the other as link.
// Closing link is how a test tells the program that its partner has gone. The caller owns link and
// has to reap pid.
Running StartRestore(const std::vector<std::string>& arguments) {
    Running r;
    int pair[2];
    // Close-on-exec keeps the child from inheriting a copy of our end. With such a copy open,
    // closing link would never show up as end of file on the other side.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return r;
    std::vector<std::string> argv{test::ProgramFolder() + "/vexascr-restore"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> a;
    // The pointers lead into argv's strings, so argv must not change from here until the spawn.
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on descriptor 0 does not carry the close-on-exec flag, so this is the one end
    // that survives into the program.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pid is not to be relied on after a failed spawn, so it is set back to the value that
    // means not started.
    if (posix_spawn(&r.pid, a[0], &actions, nullptr, a.data(), environ) != 0) r.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    r.link = pair[0];
    return r;
}

// Googletest builds a new fixture for each test, so each one has its own server and may lower,
// stop or kill it without touching the others.
class RestoreProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        RandrDisplay display(server_.name().c_str());
        original_ = display.current();
        // The tests tell restored from lowered by size, so the starting mode has to differ from
        // the 800x600 that lower() sets.
        ASSERT_TRUE(original_.sameSize(1024, 768));
        originalScreen_ = *test::ReadScreen(server_.name());
    }

    // Lowers the display the way the control does, without a guardian of its own.
    void lower() {
        RandrDisplay display(server_.name().c_str());
        DisplayMode lowered;
        lowered.width = 800;
        lowered.height = 600;
        display.change(lowered);
        // No time is allowed for the change to arrive: the new size has to be in force when
        // change() returns.
        ASSERT_TRUE(test::WaitForScreen(server_.name(), 800, 600, 0ms));
    }

    Running start() { return StartRestore(guardian::Arguments({server_.name(), original_})); }

    XServer server_{XServer::Kind::Xvnc};
    DisplayMode original_;
    test::ScreenSize originalScreen_;
};

// Both outcomes end with exit status 0, so the size of the screen is what tells whether a restore
// took place.
TEST_F(RestoreProgramTest, WhatItHearsBeforeTheLinkClosesDecidesWhetherItRestores) {
    struct Case {
        const char* name;
        std::vector<std::string> said;
        bool restores;
    };
    // The release word counts only with its newline and as a whole line, so "releas" followed by a
    // newline still leads to a restore. The pieces "rel", "ease" and the newline add up to the
    // word.
    const Case cases[] = {
        {"nothing", {}, true},
        {"the release word", {"release\n"}, false},
        {"the word in pieces", {"rel", "ease", "\n"}, false},
        {"other words", {"restore\n", "releas\n"}, true},
        {"a flood without the word", {std::string(20000, 'x')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lower();
        Running guardian = start();
        ASSERT_GT(guardian.pid, 0);
        for (const auto& piece : c.said) {
            ASSERT_EQ(write(guardian.link, piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            // A stream socket keeps no message boundaries; the pause makes it likely that each
            // piece is read on its own.
            std::this_thread::sleep_for(10ms);
        }
        // Still waiting while the link is open, whatever it heard short of the word.
        if (c.restores) {
            // Checked only where the word was not given, since a released program may end before
            // the link closes.
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(test::WaitChild(guardian.pid, 0ms));
        }
        close(guardian.link);
        const auto status = test::WaitChild(guardian.pid, 2500ms);
        ASSERT_TRUE(status) << "it did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        if (c.restores) {
            EXPECT_EQ(test::ReadScreen(server_.name()), originalScreen_);
        } else {
            EXPECT_TRUE(test::WaitForScreen(server_.name(), 800, 600, 0ms))
                << "it changed the display";
        }
        // Every case starts by lowering from the original mode, so the released ones, which stay
        // at 800x600, are put back here.
        RandrDisplay(server_.name().c_str()).change(original_);
    }
}

// Two monitors; the right one, primary, was lowered, and the left one has become primary since:
// the output named is put back, and the other one is left as it is.
TEST(RestoreProgramOnTwoMonitors, PutsBackTheOutputItWasGiven) {
    XServer server(XServer::Kind::Xvnc, 2048, 768);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_EQ(test::SetVncLayout(server.vncSocket(), 2048, 768,
                                 {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}),
              "");
    // With the right half primary, current() reports VNC-1, which the assertion on original.output
    // confirms before anything is changed.
    ASSERT_TRUE(test::SetPrimaryOutput(server.name(), "VNC-1"));
    const auto before = test::Outputs(server.name());
    RandrDisplay display(server.name().c_str());
    const DisplayMode original = display.current();
    ASSERT_EQ(original.output, "VNC-1");
    DisplayMode lowered;
    lowered.output = "VNC-1";
    lowered.width = 800;
    lowered.height = 600;
    display.change(lowered);
    // Moving the primary mark separates the two ways of choosing an output: a restore that went by
    // the primary would now act on VNC-0 and leave VNC-1 at 800x600.
    ASSERT_TRUE(test::SetPrimaryOutput(server.name(), "VNC-0"));

    Running guardian = StartRestore(guardian::Arguments({server.name(), original}));
    ASSERT_GT(guardian.pid, 0);
    close(guardian.link);
    const auto status = test::WaitChild(guardian.pid, 2500ms);
    ASSERT_TRUE(status) << "it did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const auto after = test::Outputs(server.name());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].area, before[i].area) << after[i].name;
    // The outputs' areas alone would not show whether the whole screen spans both monitors again.
    EXPECT_EQ(test::ReadScreen(server.name())->width, 2048);
}

TEST_F(RestoreProgramTest, AGoneServerEndsItWithAFailureAtOnce) {
    lower();
    Running guardian = start();
    ASSERT_GT(guardian.pid, 0);
    // Killed but not reaped: its display number stays taken, so that no other test's server
    // started meanwhile can answer the guardian in its place.
    ::kill(server_.pid(), SIGKILL);
    // kill() only sends the signal. The link may close only once the server is really dead, or the
    // program could still reach it and restore successfully.
    ASSERT_TRUE(WaitForZombie(server_.pid()));
    close(guardian.link);
    const auto status = test::WaitChild(guardian.pid, 2500ms);
    ASSERT_TRUE(status) << "it did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

// A server stopped for longer than a restore takes is waited for, not given up: once it resumes
// the mode comes back and the guardian ends.
TEST_F(RestoreProgramTest, AStalledServerIsWaitedForAndTheModeComesBackWhenItResumes) {
    lower();
    Running guardian = start();
    ASSERT_GT(guardian.pid, 0);
    // A stopped process keeps its sockets open, so requests to it hang instead of failing as they
    // do with a killed server.
    kill(server_.pid(), SIGSTOP);
    close(guardian.link);
    const auto early = test::WaitChild(guardian.pid, 5s);
    // Resumed before any assertion that can leave the test, so the server is not left stopped.
    kill(server_.pid(), SIGCONT);
    EXPECT_FALSE(early) << "it gave up on the stalled server";
    // If the first wait already collected the child, there is nothing left to wait for, so its
    // status is used again.
    const auto status = early ? early : test::WaitChild(guardian.pid, 3s);
    ASSERT_TRUE(status) << "it did not end once the server resumed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(test::ReadScreen(server_.name()), originalScreen_);
}

// Exit status 2 marks refused arguments, apart from 1 for a failed restore and 0 for an orderly
// end. Each list goes through the parser directly as well as through the program.
TEST(RestoreProgram, BadArgumentsAreRefusedWithoutWaiting) {
    // Each list breaks one thing in the accepted form of display, mode with its rate, two further
    // sizes and an optional output. Among them are a missing rate, a zero or negative size, a
    // width beyond 32 bits, and an output that is present but empty.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {":1"},
        {":1", "800x600", "800x600", "211x158"},
        {":1", "0x600@60000", "800x600", "211x158"},
        {":1", "800x600@sixty", "800x600", "211x158"},
        {":1", "800x-600@60000", "800x600", "211x158"},
        {":1", "800x600@60000", "800x600", "211x158", ""},
        {":1", "800x600@60000", "800x600", "211x158", "VNC-0", "extra"},
        {"", "800x600@60000", "800x600", "211x158"},
        {":1", "99999999999x600@60000", "800x600", "211x158"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& a : arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        EXPECT_FALSE(guardian::ParseArguments(arguments));
        Running guardian = StartRestore(arguments);  // link left open: it must not wait on it
        ASSERT_GT(guardian.pid, 0);
        const auto status = test::WaitChild(guardian.pid, 2500ms);
        close(guardian.link);
        ASSERT_TRUE(status) << "it waited";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
    }
}

// Sends a mode through Arguments and back through ParseArguments, which have to agree on order and
// format. The monitor is 1280 wide on a screen of 2560, so the two widths cannot be swapped
// unnoticed.
TEST(RestoreProgram, ArgumentsCarryTheWholeModeThere) {
    DisplayMode mode;
    mode.width = 1280;
    mode.height = 1024;
    mode.refreshMilliHz = 59940;
    mode.screenWidth = 2560;
    mode.screenHeight = 1024;
    mode.screenMmWidth = 677;
    mode.screenMmHeight = 271;
    // Without an output (a server without them) the fifth argument is left out.
    const auto bare = guardian::ParseArguments(guardian::Arguments({"host:1.0", mode}));
    ASSERT_TRUE(bare);
    // An empty fifth argument is refused by the parser, so Arguments has to drop it for a mode
    // without an output, and the parser has to read its absence as an empty name.
    EXPECT_EQ(bare->restoreTo.output, "");
    mode.output = "DP-2";
    const auto order = guardian::ParseArguments(guardian::Arguments({"host:1.0", mode}));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->display, "host:1.0");
    const DisplayMode& back = order->restoreTo;
    EXPECT_EQ(back.output, "DP-2");
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 1024);
    EXPECT_EQ(back.refreshMilliHz, 59940);
    EXPECT_EQ(back.screenWidth, 2560);
    EXPECT_EQ(back.screenHeight, 1024);
    EXPECT_EQ(back.screenMmWidth, 677);
    EXPECT_EQ(back.screenMmHeight, 271);
}

}  // namespace
}  // namespace vexa
