#pragma once
// The real services of the program on Linux, Qt and X11, in one object that hands out the
// vexa::Platform the program runs on. It owns the clock, the random source, the event loop, the
// registry stand-in, the screen-saver services, the screen metrics, the shell, the message box,
// the system queries, the settings store, the process facts and the user's files. The saver window
// system, the cursor, the preview's host windows and the control factory are made elsewhere and
// handed in; they must outlive this object. So may a termination service, screen metrics and the
// saver's lock: without them the platform has its own screen metrics, termination requests that
// never come, and no lock.
//
// Making it needs nothing; most services need a QApplication by the time they are used.
#include "platform/Platform.h"
#include "platform/posix/DiskUserFiles.h"
#include "platform/posix/IniSettingsStore.h"
#include "platform/posix/LinuxProcessInfo.h"
#include "platform/posix/LinuxScreenSaver.h"
#include "platform/posix/RegFileRegistry.h"
#include "platform/x11/DesktopShell.h"
#include "platform/x11/LinuxSystemQueries.h"
#include "platform/x11/QtEventLoop.h"
#include "platform/x11/QtMessageBox.h"
#include "platform/x11/QtScreenMetrics.h"
#include "platform/x11/SystemClock.h"

namespace vexa::x11 {

class RealPlatform {
public:
    RealPlatform(WindowSystem& windows, CursorService& cursor, HostWindows& hosts,
                 ControlFactory& controls, TerminationRequests* termination = nullptr,
                 ScreenMetrics* screen = nullptr, RunLock* saverLock = nullptr);
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    Platform& platform() { return platform_; }
    SystemClock& clock() { return clock_; }
    QtEventLoop& events() { return events_; }
    posix::IniSettingsStore& store() { return store_; }
    posix::RegFileRegistry& registry() { return registry_; }

private:
    // Termination requests where nothing outside asks for them.
    class NoTermination final : public TerminationRequests {
    public:
        std::unique_ptr<TerminationWatch> watch(std::function<void()> handler) override {
            return watches_.add(std::move(handler));
        }

    private:
        TerminationWatchList watches_;
    };

    SystemClock clock_;
    SystemRandom random_{clock_};
    QtEventLoop events_;
    posix::RegFileRegistry registry_;
    posix::LinuxScreenSaver screenSaver_;
    QtScreenMetrics screen_;
    DesktopShell shell_;
    QtMessageBox messageBox_;
    LinuxSystemQueries system_;
    posix::IniSettingsStore store_;
    posix::LinuxProcessInfo process_;
    posix::DiskUserFiles files_;
    NoTermination noTermination_;
    Platform platform_;
};

}  // namespace vexa::x11
