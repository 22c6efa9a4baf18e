#pragma once
// Small system services: the screen-saver services, screen metrics, the shell, the message box,
// the settings store and facts about the running program.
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

class ScreenMetrics {
public:
    virtual ~ScreenMetrics() = default;
    // The whole screen in twips (pixels times twips per pixel).
    virtual float widthTwips() = 0;
    virtual float heightTwips() = 0;
    // 1440 divided by the display's logical dots per inch (15 at 96 dpi).
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // The desktop's "open" for a file name (resolved against the current folder) or a URL.
    // Never runs a command line. Returns false when nothing could open it.
    virtual bool open(const std::string& target) = 0;
};

constexpr int kMbExclamation = 48;  // OK button and the exclamation icon

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int show(const std::string& prompt, int style, const std::string& title) = 0;
};

// The per-user settings store: text entries addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The entry's text, or defaultValue when the entry is missing. Throws Failure(Store) when the
    // store cannot be read.
    virtual std::string get(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultValue) = 0;
    // Creates or replaces the entry. Throws Failure(Store) when it cannot be written.
    virtual void save(const std::string& application, const std::string& section,
                      const std::string& key, const std::string& value) = 0;
    // Where application's entries are kept (a file), for messages; empty when it has no name.
    virtual std::string source(const std::string& /*application*/) const { return {}; }
};

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // The full path of the folder from which the running program was started.
    virtual std::string programFolder() = 0;
};

}  // namespace vexa
