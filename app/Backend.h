#pragma once
// Which display backend a mode runs on, chosen when the program starts, the way a windowing
// library picks its platform:
//
//   /S            natively on Wayland where the session's compositor ($WAYLAND_DISPLAY) offers
//                 the layer shell; else on X11 through $DISPLAY (Xwayland on a Wayland session)
//   /C, nothing   on Qt's wayland platform on a Wayland session, else on xcb
//   /P, /A, ...   on X11: the preview embeds into another program's X window
//
// VEXA_BACKEND=x11 or =wayland forces a backend, for tests and for compositors that misbehave.
#include <memory>
#include <string>

namespace vexa {

namespace wayland {
class WaylandDisplay;
}

inline constexpr const char* kBackendVariable = "VEXA_BACKEND";

enum class Backend {
    X11,            // as the program always ran: Qt on xcb, $DISPLAY
    WaylandSaver,   // the saver on layer-shell surfaces of the compositor
    WaylandDialog,  // the settings dialog on Qt's wayland platform
};

// What the choice looks at.
struct BackendFacts {
    std::string forced;           // VEXA_BACKEND's value, empty when unset
    bool waylandSession = false;  // WAYLAND_DISPLAY is set
    bool xDisplay = false;        // DISPLAY is set
    // Asked only when the answer matters: whether the compositor can be reached, with the
    // reason when not, and whether it offers the layer shell.
    bool compositorReached = false;
    std::string compositorProblem;
    bool layerShell = false;
};

struct BackendChoice {
    Backend backend = Backend::X11;
    // Empty when the mode can run; else the one line that says why not (status 1).
    std::string error;
};

// The rule, on facts already gathered; probe is called at most once, and only where the
// compositor's answer decides, to fill in compositorReached, compositorProblem and layerShell.
BackendChoice ChooseBackend(const std::string& commandLine, BackendFacts facts,
                            void (*probe)(BackendFacts&, void*), void* probeData);

// The rule on this process's environment, connecting to the compositor where that decides.
// A Wayland saver keeps the connection it made in display.
BackendChoice ChooseBackend(const std::string& commandLine,
                            std::unique_ptr<wayland::WaylandDisplay>& display);

}  // namespace vexa
