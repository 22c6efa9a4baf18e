// A whole saver process watched from outside: what happens to it when its X server goes away
// or its screen changes size.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/QtCursor.h"
#include "platform/x11/X11SaverWindow.h"
#include "tests/saverwindow/TestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitStatus.h"
#include "tests/support/XClient.h"
#include "tests/support/XServer.h"

namespace vexa::test {

namespace {
volatile sig_atomic_t gCloseAsked = 0;
extern "C" void OnCloseAsked(int) { gCloseAsked = 1; }
}  // namespace

// The saver's part of a run: the window full-screen, black, on top, the cursor hidden, then
// event passes as the saver loop makes them. Says "shown <window id>" once it is up. With the
// argument "requests" it keeps changing its window instead, without a pass: requests of its own
// rather than Qt's event handling then meet a vanished server first. With "closes" a SIGUSR1
// destroys the window; the process says "closed" and goes on making passes without it.
int RunSaverHelper(const std::string& mode) {
    if (mode == "closes") std::signal(SIGUSR1, OnCloseAsked);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "vexa-saver-window-helper";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    vexa::x11::X11WindowSystem system(nullptr);
    vexa::x11::QtCursor cursor;
    auto window = system.createSaverWindow("Palomir Vexa Main");
    QScreen* screen = QGuiApplication::primaryScreen();
    const float twips = static_cast<float>(1440.0 / screen->logicalDotsPerInchX());
    window->setTopmost();
    window->setBackgroundColor(0);
    window->moveTo(0, 0, screen->geometry().width() * twips, screen->geometry().height() * twips);
    cursor.showCursor(false);
    window->show();
    std::printf("shown %llu\n", static_cast<unsigned long long>(window->id()));
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (mode == "requests") {
            window->setBackgroundColor(0);
            window->setTitle("Palomir Vexa Main");
        } else if (gCloseAsked && window) {
            window.reset();
            std::printf("closed\n");
            std::fflush(stdout);
        } else {
            QCoreApplication::processEvents();
        }
        QThread::msleep(5);
    }
    return 3;
}

namespace {

constexpr int kStillRunning = 3;

std::string SelfPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TEST(SaverProcessTest, EndsWithoutACrashOrHangWhenTheXServerGoesAway) {
    for (const char* mode : {"passes", "requests"}) {
        SCOPED_TRACE(mode);
        XServer server;
        ASSERT_TRUE(server.started()) << server.error();
        ChildProcess saver({SelfPath(), kHelperFlag, mode}, server.name());
        ASSERT_TRUE(saver.started());
        const auto line = saver.readLine(std::chrono::milliseconds(20000));
        ASSERT_TRUE(line && line->rfind("shown ", 0) == 0) << "the saver did not come up";
        QThread::msleep(300);

        server.kill();
        const auto status = saver.waitFor(std::chrono::milliseconds(10000));
        ASSERT_TRUE(status.has_value()) << "the saver still runs 10 s after its X server went away";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by " << DescribeStatus(*status);
        EXPECT_NE(WEXITSTATUS(*status), kStillRunning) << "it never noticed";
    }
}

TEST(SaverProcessTest, KeepsCoveringTheScreenWhenItsSizeChanges) {
    // Xvnc has real screen modes; Xvfb has only one.
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    ChildProcess saver({SelfPath(), kHelperFlag, "passes"}, server.name());
    const auto line = saver.readLine(std::chrono::milliseconds(20000));
    ASSERT_TRUE(line && line->rfind("shown ", 0) == 0) << "the saver did not come up";
    const XWindow id = std::stoull(line->substr(6));
    XClient probe(server.name());
    ASSERT_TRUE(probe.ok());

    auto coversWithin = [&](Box expected) {
        for (int i = 0; i < 500; ++i) {
            if (probe.rootGeometry(id) == expected) return true;
            QThread::msleep(10);
        }
        return false;
    };
    ASSERT_TRUE(coversWithin({0, 0, 1024, 768}));
    for (const char* mode : {"800x600", "640x480", "1024x768"}) {
        SCOPED_TRACE(mode);
        const std::string command = "DISPLAY=" + server.name() + " xrandr -s " + mode;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string m(mode);
        const int w = std::stoi(m.substr(0, m.find('x')));
        const int h = std::stoi(m.substr(m.find('x') + 1));
        EXPECT_TRUE(coversWithin({0, 0, w, h})) << "the window is " << probe.rootGeometry(id).width
                                                << "x" << probe.rootGeometry(id).height;
    }
}

// The X server's own screen saver (`xset s`) is held off while the window is up, and given back
// when the window goes, though the process and its connection stay: the server would otherwise
// drop the suspension only with the connection. On Xvnc, whose saver follows `xset s`.
TEST(SaverProcessTest, HoldsTheServersOwnSaverOffWhileTheWindowLives) {
    XServer server(XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    XClient probe(server.name());
    ASSERT_TRUE(probe.ok());
    constexpr int kTimeoutSeconds = 2;
    probe.setServerSaverTimeout(kTimeoutSeconds);
    const auto comesOn = [&](std::chrono::milliseconds within) {
        for (auto end = std::chrono::steady_clock::now() + within;
             std::chrono::steady_clock::now() < end; QThread::msleep(50))
            if (probe.serverSaverState() == ServerSaverState::On) return true;
        return false;
    };
    // It is on when the saver starts, as when the server's timer started it.
    ASSERT_TRUE(comesOn(std::chrono::milliseconds(10000)));

    ChildProcess saver({SelfPath(), kHelperFlag, "closes"}, server.name());
    const auto line = saver.readLine(std::chrono::milliseconds(20000));
    ASSERT_TRUE(line && line->rfind("shown ", 0) == 0) << "the saver did not come up";
    std::vector<ServerSaverState> seen;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kTimeoutSeconds) +
                    std::chrono::milliseconds(500);
         std::chrono::steady_clock::now() < end; QThread::msleep(100))
        seen.push_back(probe.serverSaverState());
    std::string states;
    for (ServerSaverState s : seen) states += std::string(" ") + ServerSaverStateName(s);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ServerSaverState::On), 0)
        << "while the window was up:" << states;

    ASSERT_EQ(kill(saver.pid(), SIGUSR1), 0);
    const auto closed = saver.readLine(std::chrono::milliseconds(10000));
    ASSERT_TRUE(closed && *closed == "closed") << "the window did not go";
    EXPECT_TRUE(comesOn(std::chrono::milliseconds(10000)))
        << "the server's saver is " << ServerSaverStateName(probe.serverSaverState())
        << " long after the window went";
    EXPECT_FALSE(saver.waitFor(std::chrono::milliseconds(0)).has_value())
        << "the process ended: its connection gave the saver back, not the window";
    EXPECT_EQ(probe.serverSaver().timeout, kTimeoutSeconds);
}

}  // namespace
}  // namespace vexa::test
