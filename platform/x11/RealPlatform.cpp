/*
 * Binds the Platform to the services this object owns and to those handed in, then has the clock
 * tell the event loop when input cut a sleep short.
 */
#include "platform/x11/RealPlatform.h"

namespace vexa::x11 {

RealPlatform::RealPlatform(WindowSystem& windows, CursorService& cursor, HostWindows& hosts,
                           ControlFactory& controls, TerminationRequests* termination,
                           ScreenMetrics* screen, RunLock* saverLock)
    : platform_{clock_,
                random_,
                events_,
                windows,
                cursor,
                hosts,
                registry_,
                screenSaver_,
                screen ? *screen : screen_,
                shell_,
                messageBox_,
                system_,
                controls,
                store_,
                process_,
                files_,
                termination ? termination : &noTermination_,
                saverLock} {
    // This passes the argument itself, so it is null when none was given, while the platform then
    // holds noTermination_.
    messageBox_.endOnTermination(termination);
    // The input that ends a pause is handled in the event pass right after it.
    clock_.setAfterInput([this] { events_.catchUpWithDisplay(); });
}

}  // namespace vexa::x11
