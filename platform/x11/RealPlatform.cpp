#include "platform/x11/RealPlatform.h"

namespace vexa::x11 {

RealPlatform::RealPlatform(WindowSystem& windows, CursorService& cursor, HostWindows& hosts,
                           ControlFactory& controls)
    : platform_{clock_,    random_,   events_,   windows,     cursor,
                hosts,     registry_, screenSaver_, screen_,  shell_,
                messageBox_, system_, controls,  store_,      process_} {}

}  // namespace vexa::x11
