#pragma once
// What the end-to-end tests share: the real vexascr started as a user's system starts it, its
// settings file written as the store writes it, input sent with xdotool, and a raw Xlib look at
// the screen that sees windows and pixels as the user's eye does.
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

#include "tests/support/Poll.h"
#include "tests/support/TempFolder.h"

struct _XDisplay;

namespace vexa::e2e {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

Ms Since(SteadyClock::time_point start);

struct Setting {
    std::string section;
    std::string key;
    std::string value;
};

// Writes the program's settings file under configHome ($XDG_CONFIG_HOME) in the store's own
// encoding (QSettings INI: a blank in a section or key name is %20).
void WriteSettings(const std::string& configHome, const std::vector<Setting>& settings);

// The vexascr of this build, run from the folder that holds it and its help file, on display,
// with configHome as $XDG_CONFIG_HOME. Killed at the end of the test if it still runs.
class Vexascr {
public:
    // env: extra VAR=value entries for its environment.
    Vexascr(const std::string& display, const std::string& configHome,
            const std::vector<std::string>& args = {"/S"}, const std::vector<std::string>& env = {});
    ~Vexascr();
    Vexascr(const Vexascr&) = delete;
    Vexascr& operator=(const Vexascr&) = delete;

    bool started() const { return pid_ > 0; }
    SteadyClock::time_point startTime() const { return start_; }
    // The exit code once the process has ended within timeout (128 + the signal when a signal
    // ended it); nullopt while it still runs.
    std::optional<int> waitFor(Ms timeout);
    bool running() { return !waitFor(0ms).has_value(); }
    // Sends it a signal while it runs.
    void signal(int number) const;
    // When the end was first seen by waitFor.
    SteadyClock::time_point endTime() const { return end_; }
    // What it wrote on standard error so far.
    std::string errors() const;

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
    SteadyClock::time_point start_;
    SteadyClock::time_point end_;
    std::string errorFile_;
};

// Runs xdotool with args on display and waits for it; whether it succeeded.
bool Xdotool(const std::string& display, const std::vector<std::string>& args);

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// Index 1..7 of a text colour (Blue, Green, Red, White, Yellow, Cyan, Magenta).
extern const std::array<const char*, 8> kColorNames;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Picture&) const = default;
    // The box around every lit pixel (not near black) inside region; nullopt when none is lit.
    std::optional<Rect> litBox(Rect region) const;
    std::optional<Rect> litBox() const { return litBox({0, 0, width, height}); }
    // Lit pixels inside region counted by the text colour whose hue they have (index 1..7;
    // index 0 counts the lit pixels of no text colour's hue).
    std::array<int, 8> colorCounts(Rect region) const;
    // The text colour of most lit pixels in region, when at least minPixels are lit; else 0.
    int dominantColor(Rect region, int minPixels = 50) const;
    // Writes a PNG into the shots folder of the build, for a person to look at.
    void saveShot(const std::string& name) const;
};

// A second client of the test display, on raw Xlib.
class XLook {
public:
    explicit XLook(const std::string& display);
    ~XLook();
    XLook(const XLook&) = delete;
    XLook& operator=(const XLook&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    unsigned long root() const { return root_; }

    // The root's size now, asked of the server.
    Rect screen();
    // Children of the root whose WM_NAME or _NET_WM_NAME is exactly title.
    std::vector<unsigned long> topLevelsTitled(const std::string& title);
    std::optional<std::string> wmName(unsigned long w);
    std::optional<std::string> netWmName(unsigned long w);
    bool viewable(unsigned long w);
    Rect geometry(unsigned long w);
    // The children of w, bottom first.
    std::vector<unsigned long> children(unsigned long w);
    // The root's own background, where no window covers it.
    void paintRoot(std::uint32_t rgb);
    // Place among the root's children, bottom first; -1 when it is none of them.
    int stackIndex(unsigned long w);
    Picture shot();

    // An ordinary top-level window of another program, mapped and waited for.
    unsigned long mapWindow(const std::string& title, Rect where, std::uint32_t rgb);

    // From now on, count the windows that anyone maps on the root.
    void watchMaps();
    int mapsSeen();

private:
    _XDisplay* dpy_ = nullptr;
    unsigned long root_ = 0;
    int maps_ = 0;
};

// The central part of a picture, a fraction of its width and height.
Rect Centre(const Rect& screen, double fraction);

// Whether box, all the text lit over a swing, is centred on the screen within a twentieth of
// its size, lies on the screen, and is sized by the share of the screen given to the text (a
// fraction of its width and height, in the middle): at least half as wide. At the near end of
// its swing the text may reach beyond the share, over the black around it.
::testing::AssertionResult SwingsAboutTheMiddle(const Rect& box, const Rect& screen, double share);

// The box around everything the screen lit over the next frames different pictures of the
// turning, zooming text; nullopt when that many were not seen within a minute. widest, when
// given, gets the picture of the widest text.
std::optional<Rect> SwingBox(XLook& look, int frames, Picture* widest = nullptr);

// Frames for a whole turn at the saver's 5.1 degrees a frame, and more than a whole zoom swing.
constexpr int kFramesOfATurn = 72;

}  // namespace vexa::e2e
