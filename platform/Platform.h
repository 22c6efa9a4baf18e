#pragma once
// Every system service the program uses, gathered for the composition code to hand over.
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/EventLoop.h"
#include "platform/HostWindows.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "platform/SaverWindow.h"
#include "platform/Services.h"
#include "platform/SystemQueries.h"
#include "platform/Termination.h"
#include "platform/UserFiles.h"

namespace vexa {

struct Platform {
    Clock& clock;
    RandomSource& random;
    EventLoop& events;
    WindowSystem& windows;
    CursorService& cursor;
    HostWindows& hosts;
    Registry& registry;
    ScreenSaverServices& screenSaver;
    ScreenMetrics& screen;
    Shell& shell;
    MessageBoxService& messageBox;
    SystemQueries& system;
    ControlFactory& controls;
    SettingsStore& store;
    ProcessInfo& process;
    UserFiles& files;
    // Requests from outside to end the program; none come where this is null.
    TerminationRequests* termination = nullptr;
    // The saver's lock on its display; none is taken where this is null (a saver drawing into
    // a window it was given, of which a launcher may start one per monitor).
    RunLock* saverLock = nullptr;
};

}  // namespace vexa
