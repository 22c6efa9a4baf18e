#pragma once
// What the resolution control and vexascr-restore say to each other.
//
// The control starts   vexascr-restore DISPLAY WxH@MILLIHZ SCREEN_WxH MM_WxH [OUTPUT]
// (OUTPUT: the RandR output that was lowered, where the server has outputs) with one end of a
// socket pair as the guardian's standard input. The arguments are the mode to put back. The
// guardian checks them against the display and then writes the ready word on the link, the only
// thing it ever writes there; a guardian that ends before that (a mode that does not fit, no
// display) has refused the order, and the control does not lower the display. When the control
// has put the mode back itself it writes the release word and closes its end: the guardian ends
// and changes nothing. When its input closes without that word, the saver is gone and the guardian
// restores the mode.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/reschanger/RandrDisplay.h"

namespace vexa::guardian {

inline constexpr const char* kProgram = "vexascr-restore";
inline constexpr std::string_view kReleaseWord = "release\n";
inline constexpr std::string_view kReadyWord = "ready\n";

struct Order {
    std::string display;
    DisplayMode restoreTo;
};

// The arguments after the program's name.
std::vector<std::string> Arguments(const Order& order);
// Reads them back; nothing for anything else than four or five well-formed arguments.
std::optional<Order> ParseArguments(const std::vector<std::string>& arguments);

}  // namespace vexa::guardian
