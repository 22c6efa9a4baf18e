/*
 * Opens a short-lived connection of its own to the named display, replaces the root window's
 * RESOURCE_MANAGER property, and waits in XSync until the server has handled the request before
 * disconnecting.
 */
#include "tests/support/XResources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/kit/XHandles.h"

namespace vexa::test {

bool SetXResources(const std::string& display, const std::string& text) {
    const UniqueXDisplay connection(XOpenDisplay(display.c_str()));
    Display* d = connection.get();
    if (!d) return false;
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(d, False);
    return true;
}

}  // namespace vexa::test
