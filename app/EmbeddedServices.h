#pragma once
// The window services and controls of a saver that draws into another program's window: the
// real platform with this window as the saver's window and screen (platform/x11/Embedded*.h).
#include "app/EmbedTarget.h"
#include "platform/ControlFactory.h"
#include "platform/x11/EmbeddedControls.h"
#include "platform/x11/EmbeddedSaverWindow.h"
#include "platform/x11/ForeignWindow.h"

namespace vexa {

class EmbeddedServices {
public:
    // target names a window or the root. Throws Failure (naming target.source) when the window
    // does not exist. controls must outlive this object.
    EmbeddedServices(const EmbedTarget& target, ControlFactory& controls);

    x11::ForeignWindow host;
    x11::EmbeddedWindowSystem windows{host};
    x11::EmbeddedCursor cursor;
    x11::EmbeddedScreenMetrics screen{host};
    x11::EmbeddedControlFactory controls;
};

}  // namespace vexa
