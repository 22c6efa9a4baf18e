/*
 * Reduces a display name to host and number, dropping the screen: ":0.1" and "unix:0" both give
 * "x11-:0".
 */
#include "platform/x11/DisplayIdentity.h"

#include <xcb/xcb.h>

#include <memory>

#include "platform/kit/XHandles.h"

namespace vexa::x11 {

std::string DisplayIdentity(const std::string& displayName) {
    char* host = nullptr;
    int number = 0, screen = 0;
    if (!xcb_parse_display(displayName.c_str(), &host, &number, &screen))
        return "x11-" + displayName;
    // The parser allocates the host with malloc, so it is freed here on return.
    const std::unique_ptr<char, FreeMalloced> owned(host);
    std::string local = host ? host : "";
    if (local == "unix") local.clear();
    return "x11-" + local + ":" + std::to_string(number);
}

}  // namespace vexa::x11
