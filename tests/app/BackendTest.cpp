// Which backend each mode runs on, from the session's facts, and when the compositor is asked.
#include <gtest/gtest.h>

#include <string>

#include "app/Backend.h"
#include "tests/support/Named.h"

namespace vexa::test {
namespace {

// One row: the command line, the forced backend and the session flag go in at the start, reached
// and layerShell are what the compositor answers if asked, and the last three fields are expected.
struct Case {
    const char* name;
    const char* commandLine;
    const char* forced;
    bool waylandSession;
    bool reached;
    bool layerShell;
    Backend backend;
    const char* error;  // "" when the mode can run
    bool asked;         // whether the compositor had to be asked
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The compositor is asked only for the saver in a Wayland session, and not when x11 is forced.
// Without layer shell an unforced saver falls back to X11 with no error, while a forced wayland
// reports why it cannot run. Rows with an error still expect X11 as the backend.
const Case kCases[] = {
    {"SaverOnLayerShell", "/S", "", true, true, true, Backend::WaylandSaver, "", true},
    {"SaverLowerCase", "/s", "", true, true, true, Backend::WaylandSaver, "", true},
    // GNOME, weston: through Xwayland, as on any X display.
    {"SaverWithoutLayerShellGoesToX11", "/S", "", true, true, false, Backend::X11, "", true},
    {"SaverWhenTheCompositorIsGone", "/S", "", true, false, false, Backend::X11, "", true},
    {"SaverOffWayland", "/S", "", false, false, false, Backend::X11, "", false},
    {"SaverForcedX11", "/S", "x11", true, true, true, Backend::X11, "", false},
    {"SaverForcedWaylandWithoutLayerShell", "/S", "wayland", true, true, false, Backend::X11,
     "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)", true},
    {"SaverForcedWaylandWithoutSession", "/S", "wayland", false, false, false, Backend::X11,
     "no Wayland compositor: WAYLAND_DISPLAY is not set", false},
    {"SaverForcedWaylandUnreached", "/S", "wayland", true, false, false, Backend::X11,
     "cannot reach it", true},
    {"DialogOnWayland", "/C", "", true, false, false, Backend::WaylandDialog, "", false},
    {"EmptyCommandLineIsTheDialog", "", "", true, false, false, Backend::WaylandDialog, "", false},
    {"DialogOffWayland", "/c", "", false, false, false, Backend::X11, "", false},
    {"DialogForcedX11", "/C", "x11", true, true, true, Backend::X11, "", false},
    // Another program's X window: X11 only, whatever is forced.
    {"PreviewStaysOnX11", "/P 1234", "", true, true, true, Backend::X11, "", false},
    {"PreviewForcedWaylandStaysOnX11", "/P 1234", "wayland", true, true, true, Backend::X11, "",
     false},
    {"PasswordStaysOnX11", "/A", "", true, true, true, Backend::X11, "", false},
    {"UnknownBackend", "/S", "mir", true, true, true, Backend::X11,
     "VEXA_BACKEND is \"mir\"; it can be x11 or wayland", false},
};

class BackendTest : public ::testing::TestWithParam<Case> {};

TEST_P(BackendTest, ChoosesByModeAndSession) {
    const Case& c = GetParam();
    // Only what is known before asking is filled in here; the callback below supplies the rest.
    BackendFacts facts;
    facts.forced = c.forced;
    facts.waylandSession = c.waylandSession;
    // The callback captures nothing, so the row and the call count reach it through the data
    // pointer.
    struct Probe {
        const Case& c;
        int asked = 0;
    } probe{c};
    const BackendChoice choice = ChooseBackend(
        c.commandLine, facts,
        [](BackendFacts& f, void* data) {
            auto& p = *static_cast<Probe*>(data);
            ++p.asked;
            f.compositorReached = p.c.reached;
            f.layerShell = p.c.layerShell;
            // This text must come back as the error when wayland is forced, as in
            // SaverForcedWaylandUnreached, and be dropped when the saver may fall back to X11.
            f.compositorProblem = p.c.reached ? "" : "cannot reach it";
        },
        &probe);
    EXPECT_EQ(choice.error, c.error);
    EXPECT_EQ(choice.backend, c.backend);
    // The count is exact: asking twice fails a row just as asking needlessly does.
    EXPECT_EQ(probe.asked, c.asked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackendTest, ::testing::ValuesIn(kCases), Named());

}  // namespace
}  // namespace vexa::test
