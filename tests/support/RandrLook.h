#pragma once
// The RandR outputs and monitors of a test display, read and set as xrandr would: the outside
// view a test compares the saver's windows and restores against.
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

struct OutputArea {
    std::string name;
    Area area;  // the CRTC's place and size; all 0 for an output that is off
    bool primary = false;
    bool operator==(const OutputArea&) const = default;
};

// Every output, in the server's order.
std::vector<OutputArea> Outputs(const std::string& display);
// The RandR monitors (those made by hand as well), in the server's order.
std::vector<OutputArea> Monitors(const std::string& display);
// xrandr --output name --primary.
bool SetPrimaryOutput(const std::string& display, const std::string& name);
// xrandr --setmonitor name geometry output ("none" for no output); a name starting with '*'
// becomes primary.
bool SetMonitor(const std::string& display, const std::string& name, Area area,
                const std::string& output = "none");
// xrandr --delmonitor name.
bool DeleteMonitor(const std::string& display, const std::string& name);
// xrandr --output name --off.
bool SwitchOutputOff(const std::string& display, const std::string& name);

}  // namespace vexa::test
