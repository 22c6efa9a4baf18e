#pragma once
// One X connection used to read and switch the display mode through RandR. Shared by the
// resolution control and by vexascr-restore, the program that puts the mode back when the saver
// dies. Every failure is a vexa::Failure(Resolution); an X error or a lost server never ends
// the process.
#include <memory>
#include <string>

#include "platform/kit/XHandles.h"

namespace vexa {

// What "the resolution" is: the mode of the primary monitor's output, and the X screen around it.
struct DisplayMode {
    // The output whose mode this is. Read: the primary monitor's, or empty where the server has
    // no outputs (RandR 1.0 and 1.1) or the primary monitor has none of its own. As a target:
    // the output to switch; empty for the primary monitor's.
    std::string output;
    int width = 0;   // pixels of the output's mode as the user sees it (rotation applied); 0 by 0
    int height = 0;  // when the output named is gone or switched off
    long refreshMilliHz = 0;  // 0 when the server does not tell
    int screenWidth = 0;      // the whole X screen; 0 lets a switch work it out
    int screenHeight = 0;
    int screenMmWidth = 0;  // its physical size; 0 lets a switch keep the present dots per inch
    int screenMmHeight = 0;

    bool sameSize(int w, int h) const { return width == w && height == h; }
    bool lit() const { return width > 0 && height > 0; }
};

class RandrDisplay {
public:
    enum class Protocol {
        Best,          // monitors (RandR 1.2) where the server has them, else the whole screen
        ScreenConfig,  // the whole screen as RandR 1.0 and 1.1 see it
    };

    // name: an X display name; null or empty for $DISPLAY.
    explicit RandrDisplay(const char* name, Protocol protocol = Protocol::Best);
    ~RandrDisplay();
    RandrDisplay(const RandrDisplay&) = delete;
    RandrDisplay& operator=(const RandrDisplay&) = delete;

    // The display name the connection was made to (":0", "host:1.0").
    std::string name() const;

    // The mode of the primary monitor's output, or of the output named.
    DisplayMode current(const std::string& output = "");

    // Switches target.output (the primary monitor's output when empty) to a mode of exactly
    // target.width x target.height, with the refresh rate nearest target.refreshMilliHz (the
    // present one when 0); every other output keeps its mode and place. The screen follows: it
    // becomes the box around every lit output and every monitor made by hand (xrandr
    // --setmonitor), or target's screen size where that holds them. An output named that is
    // gone or switched off has no mode to put back: nothing is done. On failure the display is
    // left as it was.
    void change(const DisplayMode& target);

    // Throws a Failure that says why, unless target fits the display as it is: the output named
    // (the primary monitor's when empty) is lit and lists a mode of target's size, and target's
    // screen (0 by 0: worked out) is within the server's range and no larger than the box that
    // layout needs, unless it is the screen as it is now. A guardian checks the order it was
    // given on its command line so: a screen far larger than the monitors can bring the server
    // down in its resize.
    void check(const DisplayMode& target);

private:
    void drainEvents();
    void requireAlive() const;
    void apply(const DisplayMode& target, const DisplayMode& present);
    void changeCrtc(const DisplayMode& target, const DisplayMode& present);
    void changeScreenConfig(const DisplayMode& target);
    void checkCrtc(const DisplayMode& target);
    void checkScreenConfig(const DisplayMode& target);
    DisplayMode currentFromCrtc(const std::string& output);
    DisplayMode currentFromScreenConfig();
    static void OnConnectionLost(_XDisplay*, void* self);
    _XDisplay* display() const { return display_.get(); }

    UniqueXDisplay display_;
    bool lost_ = false;
    bool crtcs_ = false;     // RandR 1.2 or later: switch the monitor's CRTC
    bool monitors_ = false;  // RandR 1.5 or later: monitors, and which is primary
};

}  // namespace vexa
