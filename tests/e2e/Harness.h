#pragma once
// What the end-to-end tests share: the real vexascr started as a user's system starts it, its
// settings file written as the store writes it (tests/support/SettingsFile.h), input sent with
// xdotool (tests/support/Xdotool.h), and a raw Xlib look at the screen that sees windows and
// pixels as the user's eye does (tests/support/XClient.h).
#include <sys/types.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/BusyProcessor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Poll.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XClient.h"
#include "tests/support/Xdotool.h"

namespace vexa::e2e {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
using test::Box;
using test::kColorNames;
using test::Picture;
using test::WriteSettings;
using test::XClient;
using test::Xdotool;

Ms Since(SteadyClock::time_point start);

// The vexascr of this build, run from the folder that holds it and its help file, on display,
// with configHome as $XDG_CONFIG_HOME. Killed at the end of the test if it still runs.
class Vexascr {
public:
    // env: extra VAR=value entries for its environment. sharing: the processor it runs on, with
    // the busy loops there; any processor when null.
    Vexascr(const std::string& display, const std::string& configHome,
            const std::vector<std::string>& args = {"/S"}, const std::vector<std::string>& env = {},
            const test::BusyProcessor* sharing = nullptr);
    ~Vexascr();
    Vexascr(const Vexascr&) = delete;
    Vexascr& operator=(const Vexascr&) = delete;

    bool started() const { return process_.started(); }
    SteadyClock::time_point startTime() const { return process_.startTime(); }
    // The exit code once the process has ended within timeout (128 + the signal when a signal
    // ended it); nullopt while it still runs.
    std::optional<int> waitFor(Ms timeout);
    bool running() { return !waitFor(0ms).has_value(); }
    // Sends it a signal while it runs.
    void signal(int number) const { process_.signal(number); }
    // When the end was first seen by waitFor.
    SteadyClock::time_point endTime() const { return process_.endTime(); }
    // What it wrote on standard error so far.
    std::string errors() const { return process_.errors(); }

private:
    test::ChildProcess process_;
};

// An ordinary top-level window of another program, mapped and waited for.
unsigned long MapWindow(test::XClient& look, const std::string& title, test::Box where,
                        std::uint32_t rgb);

// Writes a PNG into the shots folder of the build, for a person to look at.
void SaveShot(const test::Picture& picture, const std::string& name);

// The central part of a picture, a fraction of its width and height.
Box Centre(const Box& screen, double fraction);

// Whether box, all the text lit over a swing, is centred on the screen within a twentieth of
// its size, lies on the screen, and is sized by the share of the screen given to the text (a
// fraction of its width and height, in the middle): at least half as wide. At the near end of
// its swing the text may reach beyond the share, over the black around it.
::testing::AssertionResult SwingsAboutTheMiddle(const Box& box, const Box& screen, double share);

// The box around everything the screen lit over the next frames different pictures of the
// turning, zooming text; nullopt when that many were not seen within a minute. widest, when
// given, gets the picture of the widest text.
std::optional<Box> SwingBox(XClient& look, int frames, Picture* widest = nullptr);

// Frames for a whole turn at the saver's 5.1 degrees a frame, and more than a whole zoom swing.
constexpr int kFramesOfATurn = 72;

}  // namespace vexa::e2e
