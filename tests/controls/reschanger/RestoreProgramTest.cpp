// vexascr-restore on its own, driven through its link as the control drives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/reschanger/GuardianProtocol.h"
#include "controls/reschanger/RandrDisplay.h"
#include "platform/kit/UniqueFd.h"
#include "tests/controls/reschanger/Probe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RandrLook.h"
#include "tests/support/VncLayout.h"
#include "tests/support/WaitStatus.h"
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

// Once the server of display (":N") has gone, takes its listening name, the abstract socket
// "/tmp/.X11-unix/XN", and never listens on it: a server started meanwhile (with -displayfd it
// skips a number whose name is taken, whatever lock files say) cannot answer on that display,
// and a client that connects there is refused. The name is taken within moments of the end,
// retried while the kernel still holds it for the dying server. Closed with the descriptor.
UniqueFd TakeDisplayName(const std::string& display) {
    const std::string name = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    for (int i = 0; i < 5000 && fd.get() >= 0; ++i) {
        if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// A running vexascr-restore and our end of its link.
struct Running {
    test::ChildProcess process;
    int link = -1;
};

// Its standard error goes to errorFd where that is given, else nowhere.
Running StartRestore(const std::vector<std::string>& arguments, int errorFd = -1) {
    int pair[2] = {-1, -1};
    const bool linked = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0;
    test::Launch launch;
    launch.args = {test::ProgramFolder() + "/vexascr-restore"};
    launch.args.insert(launch.args.end(), arguments.begin(), arguments.end());
    if (linked) launch.input = test::Stream::Given(pair[1]);
    else launch.args.clear();  // nothing to start
    launch.output = test::Stream::Inherit();
    launch.errors = errorFd >= 0 ? test::Stream::Given(errorFd) : test::Stream::Null();
    launch.ending = test::Ending::Kill;
    Running r{test::ChildProcess(std::move(launch)), pair[0]};
    if (pair[1] >= 0) close(pair[1]);
    return r;
}

// Whether a guardian said on its link that it took its order on, within `within`.
bool HeardReady(int link, std::chrono::milliseconds within = 5s) {
    std::string heard;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (heard.size() < guardian::kReadyWord.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{link, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char c = 0;
        if (read(link, &c, 1) != 1) return false;
        heard += c;
    }
    return heard == guardian::kReadyWord;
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

TEST_F(RestoreProgramTest, WhatItHearsBeforeTheLinkClosesDecidesWhetherItRestores) {
    struct Case {
        const char* name;
        std::vector<std::string> said;
        bool restores;
    };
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
        ASSERT_GT(guardian.process.pid(), 0);
        ASSERT_TRUE(HeardReady(guardian.link)) << "it did not take its order on";
        for (const auto& piece : c.said) {
            ASSERT_EQ(write(guardian.link, piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            std::this_thread::sleep_for(10ms);
        }
        // Still waiting while the link is open, whatever it heard short of the word.
        if (c.restores) {
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(guardian.process.waitFor(0ms));
        }
        close(guardian.link);
        const auto status = guardian.process.waitFor(2500ms);
        ASSERT_TRUE(status) << "it did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << test::DescribeStatus(*status);
        if (c.restores) {
            EXPECT_EQ(test::ReadScreen(server_.name()), originalScreen_);
        } else {
            EXPECT_TRUE(test::WaitForScreen(server_.name(), 800, 600, 0ms))
                << "it changed the display";
        }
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
    ASSERT_TRUE(test::SetPrimaryOutput(server.name(), "VNC-0"));

    Running guardian = StartRestore(guardian::Arguments({server.name(), original}));
    ASSERT_GT(guardian.process.pid(), 0);
    ASSERT_TRUE(HeardReady(guardian.link)) << "the lowered output's own mode did not fit";
    close(guardian.link);
    const auto status = guardian.process.waitFor(2500ms);
    ASSERT_TRUE(status) << "it did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test::DescribeStatus(*status);
    const auto after = test::Outputs(server.name());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].area, before[i].area) << after[i].name;
    EXPECT_EQ(test::ReadScreen(server.name())->width, 2048);
}

TEST_F(RestoreProgramTest, AGoneServerEndsItWithAFailureAtOnce) {
    lower();
    Running guardian = start();
    ASSERT_GT(guardian.process.pid(), 0);
    ASSERT_TRUE(HeardReady(guardian.link));
    // Killed, and its display's name held, so that no other test's server started meanwhile
    // can answer the guardian in its place.
    ::kill(server_.pid(), SIGKILL);
    const UniqueFd held = TakeDisplayName(server_.name());
    ASSERT_GE(held.get(), 0) << "the gone server's display name could not be taken";
    ASSERT_TRUE(WaitForZombie(server_.pid()));
    close(guardian.link);
    const auto status = guardian.process.waitFor(2500ms);
    ASSERT_TRUE(status) << "it did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << test::DescribeStatus(*status);
}

// A server stopped for longer than a restore takes is waited for, not given up: once it resumes
// the mode comes back and the guardian ends.
TEST_F(RestoreProgramTest, AStalledServerIsWaitedForAndTheModeComesBackWhenItResumes) {
    lower();
    Running guardian = start();
    ASSERT_GT(guardian.process.pid(), 0);
    ASSERT_TRUE(HeardReady(guardian.link));
    kill(server_.pid(), SIGSTOP);
    close(guardian.link);
    const auto early = guardian.process.waitFor(5s);
    kill(server_.pid(), SIGCONT);
    EXPECT_FALSE(early) << "it gave up on the stalled server";
    const auto status = early ? early : guardian.process.waitFor(3s);
    ASSERT_TRUE(status) << "it did not end once the server resumed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test::DescribeStatus(*status);
    EXPECT_EQ(test::ReadScreen(server_.name()), originalScreen_);
}

TEST(RestoreProgram, BadArgumentsAreRefusedWithoutWaiting) {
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
        ASSERT_GT(guardian.process.pid(), 0);
        const auto status = guardian.process.waitFor(2500ms);
        close(guardian.link);
        ASSERT_TRUE(status) << "it waited";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2)
            << test::DescribeStatus(*status);
    }
}

// Any local process can start the guardian with any order: only a mode that the output lists,
// and a screen that the server allows and that the monitors need with it (or the screen as it
// is now), are taken on. The rest is refused at once with the usage, before anything is waited
// for or changed.
TEST(RestoreProgram, OrdersThatDoNotFitTheDisplayAreRefusedAtOnce) {
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    // A screen larger than its one monitor, as xrandr --fb makes it.
    ASSERT_EQ(std::system(("xrandr -d " + server.name() + " --fb 1280x1024").c_str()), 0);
    const auto before = test::ReadScreen(server.name());
    ASSERT_TRUE(before && before->width == 1280 && before->height == 1024);
    struct Case {
        const char* name;
        std::vector<std::string> order;  // after the display
        const char* why;                 // in the refusal; null: taken on
    };
    const Case cases[] = {
        {"a mode no output lists",
         {"32768x32768@60000", "32768x32768", "8670x8670"},
         "cannot show 32768x32768 (the primary monitor has no such mode)"},
        {"a size of no mode", {"123x77@60000", "1024x768", "271x203"}, "cannot show 123x77"},
        {"a screen at the server's largest",
         {"1024x768@60000", "32768x32768", "8670x8670"},
         "a screen of 32768x32768 is larger than the monitors need at 1024x768 (1024x768)"},
        {"a screen beyond the server's range",
         {"1024x768@60000", "40000x40000", "10583x10583"},
         "cannot be 40000x40000 (from 32x32 to 32768x32768)"},
        {"a screen below the server's range",
         {"1024x768@60000", "16x16", "4x4"},
         "cannot be 16x16"},
        {"a screen wider than the monitors need",
         {"800x600@60000", "1100x600", "291x158"},
         "a screen of 1100x600 is larger than the monitors need at 800x600 (800x600)"},
        {"an output the server lacks",
         {"1024x768@60000", "1024x768", "271x203", "VNC-7"},
         "VNC-7 is not a lit output"},
        {"the mode and the screen as they are",
         {"1024x768@60000", "1280x1024", "338x271"},
         nullptr},
        {"a lower mode in the screen it needs",
         {"800x600@60000", "800x600", "211x158", "VNC-0"},
         nullptr},
        {"a mode with the screen left to work out", {"640x480@60000", "0x0", "0x0"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{server.name()};
        arguments.insert(arguments.end(), c.order.begin(), c.order.end());
        ASSERT_TRUE(guardian::ParseArguments(arguments)) << "a well-formed order";
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        Running guardian = StartRestore(arguments, err[1]);
        close(err[1]);
        ASSERT_GT(guardian.process.pid(), 0);
        if (c.why) {
            // The link stays open: a refused order is not waited on.
            auto status = guardian.process.waitFor(2500ms);
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 2)
                << "it did not refuse at once";
            if (!status) {
                guardian.process.signal(SIGKILL);
                status = guardian.process.waitFor(3000ms);
            }
            const std::string said = test::ReadAll(err[0]);
            EXPECT_NE(said.find(c.why), std::string::npos) << said;
            EXPECT_NE(said.find("usage: vexascr-restore DISPLAY"), std::string::npos) << said;
        } else {
            EXPECT_TRUE(HeardReady(guardian.link)) << "it did not take the order on";
            // Released: it changes nothing.
            EXPECT_EQ(write(guardian.link, "release\n", 8), 8);
            const auto status = guardian.process.waitFor(2500ms);
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << (status ? test::DescribeStatus(*status) : "no end");
        }
        close(err[0]);
        close(guardian.link);
        EXPECT_EQ(test::ReadScreen(server.name()), before) << "the display changed";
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
