#include "app/Backend.h"

#include <cstdlib>

#include "platform/wayland/WaylandDisplay.h"

namespace vexa {
namespace {

// The mode as Main reads it: the first two characters, upper-cased; nothing is "/C".
std::string Switch(const std::string& commandLine) {
    std::string s = commandLine.substr(0, 2);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s.empty() ? "/C" : s;
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

BackendChoice ChooseBackend(const std::string& commandLine, BackendFacts facts,
                            void (*probe)(BackendFacts&, void*), void* probeData) {
    BackendChoice choice;
    if (!facts.forced.empty() && facts.forced != "x11" && facts.forced != "wayland") {
        choice.error = std::string(kBackendVariable) + " is \"" + facts.forced +
                       "\"; it can be x11 or wayland";
        return choice;
    }
    const std::string mode = Switch(commandLine);
    const bool saver = mode == "/S", dialog = mode == "/C";
    // Everything else embeds into, or answers for, an X window: X11 alone has them.
    if (facts.forced == "x11" || (!saver && !dialog)) return choice;
    const bool forced = facts.forced == "wayland";
    if (!facts.waylandSession) {
        if (forced) choice.error = "no Wayland compositor: WAYLAND_DISPLAY is not set";
        return choice;
    }
    if (dialog) {
        // Qt's wayland platform, which falls back to xcb where the compositor does not answer
        // and there is an X display.
        choice.backend = Backend::WaylandDialog;
        return choice;
    }
    if (probe) probe(facts, probeData);
    if (!facts.compositorReached) {
        if (forced) choice.error = facts.compositorProblem;
        return choice;
    }
    if (!facts.layerShell) {
        // GNOME's mutter and weston: the saver runs through Xwayland, as on any X display.
        if (forced)
            choice.error = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)";
        return choice;
    }
    choice.backend = Backend::WaylandSaver;
    return choice;
}

BackendChoice ChooseBackend(const std::string& commandLine,
                            std::unique_ptr<wayland::WaylandDisplay>& display) {
    BackendFacts facts;
    if (const char* forced = std::getenv(kBackendVariable)) facts.forced = forced;
    facts.waylandSession = Set("WAYLAND_DISPLAY");
    facts.xDisplay = Set("DISPLAY");
    const auto probe = [](BackendFacts& f, void* data) {
        auto& slot = *static_cast<std::unique_ptr<wayland::WaylandDisplay>*>(data);
        slot = wayland::WaylandDisplay::Connect(f.compositorProblem);
        f.compositorReached = slot != nullptr;
        f.layerShell = slot && slot->layerShell();
    };
    BackendChoice choice = ChooseBackend(commandLine, facts, probe, &display);
    // Only the native saver keeps the connection.
    if (choice.backend != Backend::WaylandSaver) display.reset();
    return choice;
}

}  // namespace vexa
