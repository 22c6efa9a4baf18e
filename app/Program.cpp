#include "app/Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

#include "app/BuiltInControlFactory.h"
#include "app/EmbedTarget.h"
#include "app/EmbeddedServices.h"
#include "app/Forms.h"
#include "app/WindowServices.h"
#include "context/Context.h"
#include "controller/Controller.h"
#include "core/Failure.h"
#include "platform/kit/HeldErrors.h"
#include "platform/posix/FlockRunLock.h"
#include "platform/posix/ResourceLimits.h"
#include "platform/posix/SignalTermination.h"
#include "platform/x11/DisplayIdentity.h"
#include "platform/x11/DisplayWatch.h"
#include "platform/x11/RealPlatform.h"
#include "platform/x11/X11WindowFinder.h"

namespace vexa {
namespace {

void Say(const std::string& what) { WriteOwnLines(("vexascr: " + what + "\n").c_str()); }

// The cause of a failure where it is the process's own limits (the OpenGL driver that could not
// be loaded for want of memory, a pipe that could not be made for want of descriptors); nothing
// otherwise.
std::optional<std::string> Shortage() {
    char line[160];
    if (!posix::DescribeShortage(line, sizeof line)) return std::nullopt;
    return std::string(line);
}

void Report(const std::string& what) {
    // A failure that comes of the display going away (a window search, a control that lost its
    // connection) is that loss, said once.
    if (x11::DisplayLost(20)) x11::ExitForLostDisplay("vexascr");
    Say(Shortage().value_or(what));
}

}  // namespace

namespace {

// How long a process that holds nothing the display needs back takes at most to end after a
// request: its own clean-up takes a few milliseconds, a stopped X server holds it for good.
constexpr int kEndWithinMs = 500;

// The run itself; throws what it does not handle. True when it was cut short for want of memory
// or descriptors, said in its line.
bool Run(const ProgramArguments& arguments, posix::SignalTermination& termination) {
    const std::string& commandLine = arguments.commandLine;
    const EmbedTarget target =
        FindEmbedTarget(commandLine, std::getenv(kXScreenSaverWindowVariable));
    // The saver on the screen in windows of its own may have lowered the resolution and puts it
    // back before it ends, however long the server takes to answer (its guardian covers a death
    // only). The other modes, and the saver in another program's window, have nothing to put
    // back: a request ends them within moments, whatever the X server does.
    if (!IsSaverSwitch(commandLine) || target.kind != EmbedTarget::Kind::OwnWindow)
        termination.endWithin(kEndWithinMs);

    x11::X11WindowFinder finder;
    std::unique_ptr<HostWindows> hosts = MakeHostWindows();
    std::unique_ptr<ControlFactory> controls = MakeControlFactory();
    // The saver in another program's window, or on the screen in windows of its own.
    std::unique_ptr<EmbeddedServices> embedded;
    std::unique_ptr<x11::X11WindowSystem> ownWindows;
    std::unique_ptr<CursorService> ownCursor;
    if (target.kind != EmbedTarget::Kind::OwnWindow) {
        embedded = std::make_unique<EmbeddedServices>(target, *controls);
    } else {
        ownWindows = MakeWindowSystem(finder);
        ownCursor = MakeCursorService();
    }
    // One saver with windows of its own on a display at a time; one drawing into a window it was
    // given has none to keep apart.
    const char* display = std::getenv("DISPLAY");
    posix::FlockRunLock saverLock(x11::DisplayIdentity(display ? display : ""));
    WindowSystem& windows = embedded ? static_cast<WindowSystem&>(embedded->windows) : *ownWindows;
    x11::RealPlatform real(windows, embedded ? embedded->cursor : *ownCursor, *hosts,
                           embedded ? embedded->controls : *controls, &termination,
                           embedded ? &embedded->screen : nullptr, embedded ? nullptr : &saverLock);

    // The picture of each step shows during the pause after it, not after the pause.
    real.clock().setBeforePause(&ShowPendingControlPictures);
    // Input ends the pauses from the moment the saver's window appears, not from the first pause
    // on: a key pressed at once must not wait for the next one.
    if (ownWindows) ownWindows->setBeforeShow([&real] { real.clock().watchInput(); });

    Context ctx(real.platform());
    ctx.commandLine = commandLine;
    ctx.messageOptions = arguments.messages;
    // A run that could not start for want of memory or descriptors ends with that cause and
    // status 1, as the same shortage does anywhere else; its display is put back first.
    bool resourcesShort = false;
    ctx.tell = [&resourcesShort](const std::string& line) {
        if (const auto shortage = Shortage()) {
            if (!resourcesShort) Say(*shortage);
            resourcesShort = true;
            return;
        }
        Say(line);
    };
    try {
        WireForms(ctx);
        controller::Main(ctx);
        // The process lives on while a form is loaded; the last form's unload quits the loop.
        while (ctx.loadedForms > 0 && !real.events().endedFromOutside()) real.events().run();
    } catch (...) {
        ctx.abandonForms();
        throw;
    }
    // The forms go here, with the context, while the platform and Qt are still there.
    return resourcesShort;
}

}  // namespace

ProgramEnd RunProgram(const ProgramArguments& arguments) {
    try {
        // From here SIGTERM, SIGINT and SIGHUP end the run the orderly way.
        posix::SignalTermination termination;
        if (Run(arguments, termination)) return {1, 0};
        // Everything of the run is gone: a request that came meanwhile, even during the clean-up,
        // is the way the process ends.
        return {0, termination.endingSignal()};
    } catch (const Failure& f) {
        Report(f.what());
    } catch (const std::bad_alloc&) {
        Report(posix::OutOfMemoryLine());
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("an unknown failure");
    }
    return {1, 0};
}

int FinishProcess(const ProgramEnd& end) {
    std::fflush(nullptr);
    // A run that ended without a line of its own shows what the libraries said in its start; after
    // a failure's line there is nothing left to show.
    ReleaseLibraryErrors();
    if (end.status != 0) _exit(end.status);
    if (end.signal != 0) posix::EndBySignal(end.signal);
    return 0;
}

}  // namespace vexa
