#include "app/Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/Controller.h"
#include "app/Controls.h"
#include "app/EmbedTarget.h"
#include "app/EmbeddedServices.h"
#include "app/Forms.h"
#include "app/WindowServices.h"
#include "context/Context.h"
#include "core/Failure.h"
#include "platform/posix/SignalTermination.h"
#include "platform/x11/DisplayWatch.h"
#include "platform/x11/RealPlatform.h"
#include "platform/x11/X11WindowFinder.h"

namespace vexa {
namespace {

void Report(const char* what) {
    // A failure that comes of the display going away (a window search, a control that lost its
    // connection) is that loss, said once.
    if (x11::DisplayLost(20)) x11::ExitForLostDisplay("vexascr");
    std::fprintf(stderr, "vexascr: %s\n", what);
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

int RunProgram(const std::string& commandLine) {
    try {
        // From here SIGTERM, SIGINT and SIGHUP end the run the orderly way, with status 0.
        posix::SignalTermination termination;
        const EmbedTarget target =
            FindEmbedTarget(commandLine, std::getenv(kXScreenSaverWindowVariable));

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
        WindowSystem& windows =
            embedded ? static_cast<WindowSystem&>(embedded->windows) : *ownWindows;
        x11::RealPlatform real(windows, embedded ? embedded->cursor : *ownCursor, *hosts,
                               embedded ? embedded->controls : *controls, &termination,
                               embedded ? &embedded->screen : nullptr);

        // The picture of each step shows during the pause after it, not after the pause.
        real.clock().setBeforePause(&ShowPendingControlPictures);
        // Input ends the pauses from the moment the saver's window appears, not from the
        // first pause on: a key pressed at once must not wait for the next one.
        if (ownWindows) ownWindows->setBeforeShow([&real] { real.clock().watchInput(); });

        Context ctx(real.platform());
        ctx.commandLine = commandLine;
        ctx.tell = [](const std::string& line) {
            std::fprintf(stderr, "vexascr: %s\n", line.c_str());
        };
        try {
            WireForms(ctx);
            Controller::Main(ctx);
            // The process lives on while a form is loaded; the last form's unload quits the loop.
            while (ctx.loadedForms > 0 && !real.events().endedFromOutside()) real.events().run();
        } catch (...) {
            ctx.abandonForms();
            throw;
        }
        // The forms go here, with the context, while the platform and Qt are still there.
        return 0;
    } catch (const Failure& f) {
        Report(f.what());
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("an unknown failure");
    }
    return 1;
}

}  // namespace vexa
