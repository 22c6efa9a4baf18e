#pragma once
// Every system service the program uses, gathered for the composition code to hand over. Only
// named here: whoever calls a service includes its header (platform/Clock.h, ...), so that a
// change to one interface rebuilds only what uses it.
namespace vexa {

class Clock;                // platform/Clock.h
class RandomSource;         // platform/Clock.h
class EventLoop;            // platform/EventLoop.h
class WindowSystem;         // platform/SaverWindow.h
class CursorService;        // platform/SaverWindow.h
class HostWindows;          // platform/HostWindows.h
class Registry;             // platform/Registry.h
class ScreenSaverServices;  // platform/ScreenSaverServices.h
class ScreenMetrics;        // platform/ScreenMetrics.h
class Shell;                // platform/Shell.h
class MessageBoxService;    // platform/MessageBoxService.h
class SystemQueries;        // platform/SystemQueries.h
class ControlFactory;       // platform/ControlFactory.h
class SettingsStore;        // platform/SettingsStore.h
class ProcessInfo;          // platform/ProcessInfo.h
class TerminationRequests;  // platform/Termination.h
class RunLock;              // platform/RunLock.h
class UserFiles;            // platform/UserFiles.h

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
