#include "app/WaylandProgram.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "app/Controller.h"
#include "app/Controls.h"
#include "app/Forms.h"
#include "context/Context.h"
#include "controls/renderer/GLTextFactory.h"
#include "core/Failure.h"
#include "platform/posix/SignalTermination.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/wayland/WaylandScreen.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "platform/x11/RealPlatform.h"

namespace vexa {
namespace {

// The text goes onto the saver window's surface on its output; the resolution is the one the
// picture is drawn at.
class WaylandControls final : public ControlFactory {
public:
    WaylandControls(wayland::WaylandWindowSystem& windows, wayland::WaylandDisplay& display)
        : windows_(windows), display_(display) {}
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, WindowId parent,
                                                     TextReach reach) override {
        DrawingSurface* surface = windows_.drawingSurface(parent);
        if (!surface)
            throw Failure(
                FailureKind::Renderer,
                "the text control cannot draw: no surface for window " + std::to_string(parent));
        return CreateSurfaceTextRenderer(kind, *surface, std::move(reach));
    }
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override {
        return std::make_unique<wayland::WaylandResolution>(display_);
    }

private:
    wayland::WaylandWindowSystem& windows_;
    wayland::WaylandDisplay& display_;
};

}  // namespace

int RunWaylandSaver(const ProgramArguments& arguments, wayland::WaylandDisplay& display) {
    try {
        posix::SignalTermination termination;
        display.attachToEventLoop([] { wayland::ExitForLostCompositor("vexascr"); });
        wayland::WaylandWindowSystem windows(display);
        wayland::WaylandCursor cursor;
        wayland::NoHostWindows hosts;
        wayland::WaylandScreenMetrics screen(display);
        WaylandControls controls(windows, display);
        x11::RealPlatform real(windows, cursor, hosts, controls, &termination, &screen);
        // The picture of each step shows during the pause after it; input ends the pause.
        real.clock().setBeforePause(&ShowPendingControlPictures);
        real.clock().setWait([&display](std::int32_t ms) {
            return display.waitForInput(ms, posix::TerminationRequestFd());
        });

        Context ctx(real.platform());
        ctx.commandLine = arguments.commandLine;
        ctx.messageOptions = arguments.messages;
        ctx.tell = [](const std::string& line) {
            std::fprintf(stderr, "vexascr: %s\n", line.c_str());
        };
        try {
            WireForms(ctx);
            Controller::Main(ctx);
            while (ctx.loadedForms > 0 && !real.events().endedFromOutside()) real.events().run();
        } catch (...) {
            ctx.abandonForms();
            throw;
        }
        return 0;
    } catch (const Failure& f) {
        std::fprintf(stderr, "vexascr: %s\n", f.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexascr: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vexascr: an unknown failure\n");
    }
    return 1;
}

}  // namespace vexa
