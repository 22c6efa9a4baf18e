#pragma once
// A saver run on a test's compositor, and what its outputs show, for the tests of this folder.
#include <chrono>
#include <string>
#include <vector>

#include "tests/wayland/Compositor.h"

namespace vexa::wayland_test {

using Clock = std::chrono::steady_clock;

inline const std::string kVexascr = VEXASCR_PATH;

inline Ms Since(Clock::time_point t) { return std::chrono::duration_cast<Ms>(Clock::now() - t); }

// A saver started on the session with env added, seen on the screen once every output is black
// but for the text.
class SaverRun {
public:
    explicit SaverRun(Compositor& c, const std::vector<std::string>& env = {})
        : c_(c), client_(c.start({kVexascr, "/S"}, env)) {}
    Client& client() { return client_; }
    // Every output's picture has the saver on it: nothing white (the background) or red (the
    // panel), and lit pixels (the text) only on `textOn`.
    bool covers(const std::string& textOn, Ms within = Ms(5000));
    // What each output shows, for a failure's message.
    std::string looks();

private:
    Compositor& c_;
    Client client_;
};

}  // namespace vexa::wayland_test
