#include "app/WaylandProgram.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "app/BuiltInControlFactory.h"
#include "app/Forms.h"
#include "context/Context.h"
#include "controller/Controller.h"
#include "controls/renderer/GLTextFactory.h"
#include "core/Failure.h"
#include "platform/TextRenderer.h"
#include "platform/kit/HeldErrors.h"
#include "platform/posix/FlockRunLock.h"
#include "platform/posix/ResourceLimits.h"
#include "platform/posix/SignalTermination.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/wayland/WaylandScreen.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "platform/x11/RealPlatform.h"

namespace vexa {
namespace {

// The text goes onto the surface the saver window hands over, on its output; the resolution is
// the one the picture is drawn at.
class WaylandControlFactory final : public ControlFactory {
public:
    explicit WaylandControlFactory(wayland::WaylandDisplay& display) : display_(display) {}
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                     TextParent parent, TextReach reach) override {
        // Wayland has no native child windows to make a control in.
        if (!parent.surface)
            throw Failure(FailureKind::Renderer, "the text control cannot draw: window " +
                                                     std::to_string(parent.window) +
                                                     " has no surface of its own");
        return CreateSurfaceTextRenderer(kind, nearestDepth, *parent.surface, std::move(reach));
    }
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override {
        return std::make_unique<wayland::WaylandResolution>(display_);
    }

private:
    wayland::WaylandDisplay& display_;
};

// The program's own line, where the user reads it, whatever the libraries' words are held.
void Say(const std::string& what) { WriteOwnLines(("vexascr: " + what + "\n").c_str()); }

// The compositor a saver runs on, as the key of its run lock: the socket's name as the session
// gives it (relative names are in the runtime folder, where the lock is too).
std::string CompositorIdentity() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("wayland-") + (name && *name ? name : "wayland-0");
}

}  // namespace

ProgramEnd RunWaylandSaver(const ProgramArguments& arguments, wayland::WaylandDisplay& display) {
    try {
        posix::SignalTermination termination;
        display.attachToEventLoop([] { wayland::ExitForLostCompositor("vexascr"); });
        wayland::WaylandWindowSystem windows(display);
        wayland::WaylandCursor cursor;
        wayland::NoHostWindows hosts;
        wayland::WaylandScreenMetrics screen(display);
        WaylandControlFactory controls(display);
        // One saver on a compositor at a time: no window search finds another's surfaces there.
        posix::FlockRunLock saverLock(CompositorIdentity());
        x11::RealPlatform real(windows, cursor, hosts, controls, &termination, &screen, &saverLock);
        // The picture of each step shows during the pause after it; input ends the pause.
        real.clock().setBeforePause(&ShowPendingControlPictures);
        real.clock().setWait([&display](std::int32_t ms) {
            return display.waitForInput(ms, posix::TerminationRequestFd());
        });

        Context ctx(real.platform());
        ctx.commandLine = arguments.commandLine;
        ctx.messageOptions = arguments.messages;
        ctx.tell = [](const std::string& line) { Say(line); };
        try {
            WireForms(ctx);
            controller::Main(ctx);
            while (ctx.loadedForms > 0 && !real.events().endedFromOutside()) real.events().run();
        } catch (...) {
            ctx.abandonForms();
            throw;
        }
        return {0, termination.endingSignal()};
    } catch (const Failure& f) {
        Say(f.what());
    } catch (const std::bad_alloc&) {
        Say(posix::OutOfMemoryLine());
    } catch (const std::exception& e) {
        Say(e.what());
    } catch (...) {
        Say("an unknown failure");
    }
    return {1, 0};
}

}  // namespace vexa
