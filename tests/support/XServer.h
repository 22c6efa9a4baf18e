#pragma once
// Starts a private X server for one test or fixture and stops it again. The server picks a free
// display number itself (-displayfd), so tests can run in parallel.
#include <sys/types.h>

#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace vexa::test {

class XServer {
public:
    enum class Kind {
        Xvfb,  // OpenGL through llvmpipe; one fixed screen mode
        Xvnc,  // TigerVNC: real RandR modes (800x600, 640x480, ...)
    };

    explicit XServer(Kind kind = Kind::Xvfb, int width = 1024, int height = 768, int depth = 24,
                     int dpi = 96);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return display_ >= 0; }
    const std::string& error() const { return error_; }
    // ":N"
    std::string name() const;
    int number() const { return display_; }
    pid_t pid() const;
    // Xvnc's Unix socket for a VNC viewer (VncLayout.h); empty for Xvfb.
    const std::string& vncSocket() const { return vncSocket_; }
    // Sets DISPLAY of this process to this server.
    void exportDisplay() const;
    // Stops the server (SIGTERM, SIGKILL if it does not end) and reaps it; idempotent.
    void kill();

private:
    std::optional<ChildProcess> process_;
    int display_ = -1;
    std::string error_;
    std::string socketFolder_;
    std::string vncSocket_;
};

// For the main of a test or benchmark program whose Qt needs a display: says why on standard
// error and returns false when the server did not start; otherwise makes it this process's
// display, for Qt's xcb platform.
bool UseForThisProcess(const XServer& server);

// ":N" for display number N.
std::string DisplayName(int number);

}  // namespace vexa::test
