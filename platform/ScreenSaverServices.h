#pragma once
// The system's screen-saver services: the running mark and the password dialogs.
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace vexa {

class ScreenSaverServices {
public:
    virtual ~ScreenSaverServices() = default;
    // Tells the system that a screen saver is, or is no longer, running.
    virtual void setRunning(bool running) = 0;
    // Shows the system's password dialog owned by owner; non-zero when the password was accepted.
    virtual std::int32_t verifyPassword(WindowId owner) = 0;
    // Runs the system's password change for keyName, owned by owner; returns when it closes.
    virtual std::int32_t changePassword(const std::string& keyName, std::int32_t owner) = 0;
};

}  // namespace vexa
