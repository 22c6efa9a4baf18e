#pragma once
// The monitors of the X screen as the server has them now, in device pixels.
//
// Qt makes its screens from the same RandR monitors (RandR 1.5), or from the lit outputs where
// the server has no monitors (RandR 1.2 to 1.4), names each screen after its monitor or output,
// and calls primary the one the server marks so, else the first. This reads the server itself
// at every call, because Qt hears of a change only in a later pass over its event queue, and
// because Qt's screen geometry mixes device and scaled pixels (the top left corner unscaled,
// the size divided by the screen's scale) where the server's is plain.
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexa::x11 {

// A rectangle of device pixels of the X screen.
struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DeviceRect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// The smallest rectangle that holds both; an empty one adds nothing.
DeviceRect BoundingBox(const DeviceRect& a, const DeviceRect& b);

struct MonitorInfo {
    std::string name;
    DeviceRect area;
    bool primary = false;
};

struct MonitorLayout {
    DeviceRect screen;                  // the root window
    std::vector<MonitorInfo> monitors;  // in the server's order; empty without RandR 1.2

    // What shows anywhere: the box around the screen and every monitor (gaps between monitors
    // included; a monitor made by hand may even reach past the screen).
    DeviceRect coverage() const;
    // The monitor marked primary, else the first; nullptr when there are none.
    const MonitorInfo* primary() const;
    // The primary monitor's area, or the whole screen when there is no monitor.
    DeviceRect primaryArea() const { return primary() ? primary()->area : screen; }
};

// The layout now; nullopt when the server does not tell the size of its root window. X errors
// (a monitor that goes between two requests) are caught, never reported to the process.
std::optional<MonitorLayout> ReadMonitorLayout(_XDisplay* display);

}  // namespace vexa::x11
