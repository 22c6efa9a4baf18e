#pragma once
// The screen-saver services on Linux. The session's own screen locker (the desktop's, or
// XScreenSaver's) owns the password, as the NT family's system does, so there is nothing to hand
// over: setRunning does nothing, verifyPassword accepts at once and changePassword returns at
// once (the user changes the password where the locker keeps it).
#include "platform/ScreenSaverServices.h"

namespace vexa::posix {

class LinuxScreenSaver final : public ScreenSaverServices {
public:
    void setRunning(bool) override {}
    std::int32_t verifyPassword(WindowId) override { return 1; }
    std::int32_t changePassword(const std::string&, std::int32_t) override { return 0; }
};

}  // namespace vexa::posix
