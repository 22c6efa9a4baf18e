#pragma once
// A headless Wayland compositor of the test's own (sway, or weston for a compositor without the
// layer shell), and the programs a test runs on it, all as an unprivileged user: sway refuses to
// run as root, and the tests run as root in CI. Its runtime folder (the socket) and the
// programs' settings folder are private to the test and belong to that user.
//
// With Xwayland on, the compositor and every program of the session run in a mount and network
// namespace of their own with a /tmp of their own: both compositors take the first free X
// display number from :0 by the lock files in /tmp and the sockets in /tmp/.X11-unix (and an
// abstract socket of that name, which the network namespace keeps private), so outside the
// namespace nothing of theirs shows and no other display is taken. That needs root.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace vexa::wayland_test {

using Ms = std::chrono::milliseconds;

struct OutputSpec {
    int width = 1024, height = 768;
    int x = 0, y = 0;
    double scale = 1;  // sway's output scale: 1.5 is a fractional one
};

// One output's picture as the compositor shows it (grim), 8-bit RGB.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool ok() const { return width > 0 && height > 0; }
    // Pixels brighter than level in any channel, and pure white ones.
    int lit(int level = 40) const;
    int white() const;
    // The box around the white pixels, "x0,y0-x1,y1", for messages.
    std::string whiteBox() const;
    // The box around the lit pixels, left, top, right and bottom inclusive; nullopt when none
    // is lit.
    struct Box {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    std::optional<Box> litBox(int level = 40) const;
    // The mean place of the lit pixels, x and y; nullopt when none is lit.
    std::optional<std::pair<double, double>> litCentre(int level = 40) const;
    // Pure red ones: the test session's panel.
    int red() const;
    // Neighbouring columns (rows) that both hold lit pixels, and how many of those pairs
    // differ. A picture drawn N pixels wide and scaled up to the output's M by the compositor
    // (wlroots' software renderer takes the nearest pixel) repeats whole columns: about N / M
    // of such pairs differ, where a picture drawn at the output's own size has every pair
    // differ.
    struct Pairs {
        int pairs = 0, differ = 0;
    };
    Pairs columnPairs() const;
    Pairs rowPairs() const;
};

// A program started on the compositor; ended (its whole process group) at the end if it still
// runs.
class Client {
public:
    bool started() const { return process_.started(); }
    pid_t pid() const { return process_.pid(); }
    // The exit code once ended within `within` (128 + the signal for a signal); nullopt while
    // it runs.
    std::optional<int> waitFor(Ms within);
    void signal(int number) const { process_.signal(number); }
    // Its standard error (and output) so far.
    std::string output() const { return process_.errors(); }
    // Its standard output to the end.
    std::string readAll(Ms within);
    // Writes a line to its standard input and waits for its answer line ("ok" for the pointer).
    std::string ask(const std::string& line, Ms within = Ms(3000));

private:
    friend class Compositor;
    explicit Client(test::Launch launch) : process_(std::move(launch)) {}
    test::ChildProcess process_;
};

class Compositor {
public:
    // NestedSway: a sway whose outputs are windows on a headless sway (its wayland backend),
    // named WL-1, WL-2, ...: closing such a window unplugs that output, which a headless sway
    // 1.7 cannot do (disabling its outputs fails, and it has no unplug).
    enum class Kind { Sway, Weston, NestedSway };
    enum class Xwayland { Off, On };
    // Xwayland is off unless asked for: it would take the first free X display number from :0.
    explicit Compositor(const std::vector<OutputSpec>& outputs, Kind kind = Kind::Sway,
                        Xwayland xwayland = Xwayland::Off);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // HEADLESS-1, HEADLESS-2, ... (a nested sway's WL-1, WL-2, ...) in the order the outputs were
    // made.
    std::vector<std::string> outputNames() const { return names_; }
    pid_t pid() const { return pid_; }
    const std::string& configHome() const { return config_; }
    // The X display of its Xwayland (":0" inside its namespace), which every program started
    // on the session gets as DISPLAY; empty with Xwayland off.
    const std::string& xDisplay() const { return xDisplay_; }

    // Starts a program as the session's user with the session's environment plus env
    // (VAR=value; VAR= alone removes VAR).
    Client start(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // Runs a program to its end; its exit code, or -1 when it did not end in time.
    int run(const std::vector<std::string>& args, Ms within = Ms(10000));
    // swaymsg with args; whether it succeeded.
    bool swaymsg(const std::vector<std::string>& args);
    // Adds an output during the run: its name.
    std::string addOutput(const OutputSpec& spec);
    // Unplugs an output during the run (a nested sway's only); whether that was done.
    bool removeOutput(const std::string& name);
    // Every output's picture now.
    Shot screenshot(const std::string& output);
    // The output modes sway reports, as "NAME WxH" lines.
    std::string modes();
    // An X window of this title on the Xwayland display, from xwininfo: its place and size
    // "WxH+X+Y" while it is viewable, else empty.
    std::string viewableXWindow(const std::string& title);
    // The settings file of the program, written as the store writes it.
    void writeSettings(const std::map<std::string, std::map<std::string, std::string>>& sections);
    std::string readSettings();
    // The messages file of the program, beside its settings.
    void writeMessages(const std::string& text);

private:
    std::vector<std::string> environment(const std::vector<std::string>& extra) const;
    void startNested(const std::vector<OutputSpec>& outputs);
    bool outerSwaymsg(const std::vector<std::string>& args);
    std::string runtime() const { return runtime_.path().string(); }
    // A program of the build as the session's user can run it: its own path, or a link in the
    // session's home when its checkout is closed to other users (a home of mode 0700, a
    // `mktemp -d`) or hidden under a /tmp the session does not see.
    std::string reachable(const std::string& program);

    Kind kind_;
    test::TempFolder runtime_{"vexa-wayland-run"};
    test::TempFolder home_{"vexa-wayland-home"};
    std::string config_;
    std::string socket_;
    std::string swaySocket_;
    std::vector<std::string> names_;
    std::unique_ptr<test::ChildProcess> process_;
    std::unique_ptr<test::ChildProcess> outer_;  // a nested sway's outer one
    pid_t pid_ = -1;
    std::string outerSocket_;  // and its IPC socket
    bool private_ = false;     // the session is in a namespace of its own, the compositor's
    std::string xDisplay_;
    std::string error_;
    int shots_ = 0;
};

// The user the session runs as: nobody when the test runs as root, else the test's own.
bool RunningAsRoot();

// Why the compositor with Xwayland cannot be started here (its private namespace needs root);
// empty when it can.
std::string XwaylandUnavailable();

}  // namespace vexa::wayland_test
