#pragma once
// A light window manager (openbox) on the test display, for the tests that must hold with one.
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace vexa::test {

class WindowManager {
public:
    // Starts openbox on display and waits until it manages the screen.
    explicit WindowManager(const std::string& display);
    bool running() const { return running_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<ChildProcess> process_;
    bool running_ = false;
    std::string error_;
};

}  // namespace vexa::test
