/*
 * Starts Xvfb or Xvnc as a child process and learns through a pipe which display number it picked.
 * The constructor blocks until the server has answered, has closed the pipe or 20 seconds have
 * passed. A failure leaves display_ at -1 and a reason in error_, which started() and error()
 * report. The child is held in process_, so resetting that is how kill() and the destructor end
 * it.
 */
#include "tests/support/XServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "platform/kit/XHandles.h"

namespace vexa::test {
namespace {

bool CanConnect(const std::string& name) {
    return static_cast<bool>(UniqueXDisplay(XOpenDisplay(name.c_str())));
}

}  // namespace

std::string DisplayName(int number) { return ":" + std::to_string(number); }

XServer::XServer(Kind kind, int width, int height, int depth, int dpi) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of every program this process execs; beforeExec clears it
    // again for the write end, in the server's child alone.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args;
    if (kind == Kind::Xvfb) {
        args = {"Xvfb",
                "-displayfd",
                std::to_string(fds[1]),
                "-screen",
                "0",
                size + "x" + std::to_string(depth),
                "-dpi",
                std::to_string(dpi),
                "-nolisten",
                "tcp",
                "+extension",
                "GLX",
                "+extension",
                "RANDR",
                "-noreset"};
    } else {
        // A viewer's socket of its own, for tests that lay out monitors (VncLayout.h).
        std::error_code ec;
        // mkdtemp writes the final name over the XXXXXX, so the string must be mutable. If it
        // fails, both members stay empty and Xvnc runs without -rfbunixpath.
        std::string folder =
            (std::filesystem::temp_directory_path(ec) / "vexa-vnc.XXXXXX").string();
        if (mkdtemp(folder.data())) {
            socketFolder_ = folder;
            vncSocket_ = folder + "/rfb";
        }
        args = {"Xvnc",
                "-displayfd",
                std::to_string(fds[1]),
                "-geometry",
                size,
                "-depth",
                std::to_string(depth),
                "-dpi",
                std::to_string(dpi),
                "-SecurityTypes",
                "None",
                "-rfbport",
                "-1",
                "-nolisten",
                "tcp",
                "-noreset"};
        if (!vncSocket_.empty()) args.insert(args.end(), {"-rfbunixpath", vncSocket_});
    }
    Launch launch;
    launch.args = std::move(args);
    launch.ownGroup = true;
    launch.output = launch.errors = Stream::Null();
    // Its end of the pipe, by the number it was told, is all the server keeps of the test's.
    const int serverEnd = fds[1];
    launch.beforeExec = [serverEnd]() -> const char* {
        return fcntl(serverEnd, F_SETFD, 0) == 0 ? nullptr : "its end of the pipe";
    };
    process_.emplace(std::move(launch));
    // With the parent's copy closed, a server that dies early gives end of file here; otherwise
    // the loop below would wait out its full 20 seconds.
    close(fds[1]);
    if (!process_->started()) {
        close(fds[0]);
        process_.reset();
        error_ = "fork failed";
        return;
    }
    // The server writes its display number once it is ready for clients.
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Polls in steps of 100 ms so that the deadline is looked at even when nothing arrives.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            // The number may come in pieces, so they are gathered up to the newline.
            text.append(buf, static_cast<std::size_t>(n));
            if (text.find('\n') != std::string::npos) break;
        }
    }
    close(fds[0]);
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        error_ = "the X server did not start";
        kill();
        return;
    }
    // "7\n" gives 7: atoi stops at the newline.
    display_ = std::atoi(text.c_str());
    // Up to 100 tries 50 ms apart, about 5 seconds, for a first client to get through.
    for (int i = 0; i < 100 && !CanConnect(name()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

XServer::~XServer() {
    kill();
    // The server is stopped first, and the socket goes before its folder because rmdir takes only
    // an empty one.
    if (!socketFolder_.empty()) {
        unlink(vncSocket_.c_str());
        rmdir(socketFolder_.c_str());
    }
}

std::string XServer::name() const { return DisplayName(display_); }

void XServer::exportDisplay() const { setenv("DISPLAY", name().c_str(), 1); }

pid_t XServer::pid() const { return process_ ? process_->pid() : -1; }

void XServer::kill() { process_.reset(); }

bool UseForThisProcess(const XServer& server) {
    if (!server.started()) {
        std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
        return false;
    }
    server.exportDisplay();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

}  // namespace vexa::test
