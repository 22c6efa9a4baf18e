#include "tests/wayland/Compositor.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/Poll.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitStatus.h"

namespace vexa::wayland_test {
namespace {

namespace fs = std::filesystem;

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

User SessionUser() {
    if (!RunningAsRoot()) return {getuid(), getgid()};
    const passwd* pw = getpwnam("nobody");
    return pw ? User{pw->pw_uid, pw->pw_gid} : User{65534, 65534};
}

void GiveToUser(const fs::path& path, mode_t mode) {
    const User u = SessionUser();
    if (RunningAsRoot() && chown(path.c_str(), u.uid, u.gid) != 0) return;
    chmod(path.c_str(), mode);
}

// Whether a user who is neither the owner nor in the group of any folder above path (the
// session's user, when the tests run as root) can run it: each folder must let others through.
bool OthersReach(const fs::path& path) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0 || !(facts.st_mode & S_IXOTH)) return false;
    for (fs::path folder = path.parent_path();; folder = folder.parent_path()) {
        if (stat(folder.c_str(), &facts) != 0 || !(facts.st_mode & S_IXOTH)) return false;
        if (folder == folder.root_path()) return true;
    }
}

// Where a program runs: in the test's own namespaces, in new ones with a /tmp of their own (the
// compositor with Xwayland), or in those of such a compositor (every program of its session).
// Everything the child needs is opened and written here, before the fork.
struct Place {
    // New namespaces: the folders under /tmp that the session uses (its runtime and settings
    // folders), made again in the new /tmp and bound to what they are outside.
    bool fresh = false;
    std::vector<std::string> keep;       // the folders, and every folder above them under /tmp
    std::vector<std::string> keepPaths;  // the ones bound
    // Joining: the compositor's network and mount namespaces, opened before the fork.
    int net = -1, mnt = -1;
    ~Place() {
        if (net >= 0) close(net);
        if (mnt >= 0) close(mnt);
    }
};

// A place in new namespaces keeping folders (absolute paths) at their names.
void KeepFolders(Place& place, const std::vector<std::string>& folders) {
    place.fresh = true;
    for (const std::string& folder : folders) {
        if (folder.rfind("/tmp/", 0) != 0) continue;  // outside /tmp: not hidden
        place.keepPaths.push_back(folder);
        for (std::size_t slash = folder.find('/', 5);; slash = folder.find('/', slash + 1)) {
            place.keep.push_back(folder.substr(0, slash));
            if (slash == std::string::npos) break;
        }
    }
}

void JoinNamespacesOf(Place& place, pid_t pid) {
    const std::string ns = "/proc/" + std::to_string(pid) + "/ns/";
    place.net = open((ns + "net").c_str(), O_RDONLY | O_CLOEXEC);
    place.mnt = open((ns + "mnt").c_str(), O_RDONLY | O_CLOEXEC);
}

// In the child, as root still: the namespaces of place. Null when that worked, else the step
// that failed.
const char* EnterPlace(const Place& place) {
    if (place.net >= 0 || place.mnt >= 0) {
        if (place.net < 0 || place.mnt < 0) return "the compositor's namespaces are gone";
        if (setns(place.net, CLONE_NEWNET) != 0) return "setns of the network namespace";
        if (setns(place.mnt, CLONE_NEWNS) != 0) return "setns of the mount namespace";
        return nullptr;
    }
    if (!place.fresh) return nullptr;
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return "unshare";
    // Nothing mounted here reaches the test's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "a private /";
    // The folders as they are, opened in the new namespace (a mount of another namespace's
    // cannot be bound), before the new /tmp hides them.
    int kept[8];
    const std::size_t count = std::min(place.keepPaths.size(), std::size(kept));
    for (std::size_t i = 0; i < count; ++i) {
        kept[i] = open(place.keepPaths[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (kept[i] < 0) return "the session's folders";
    }
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return "a /tmp of its own";
    for (const std::string& folder : place.keep) mkdir(folder.c_str(), 0755);
    for (std::size_t i = 0; i < count; ++i) {
        char from[32];
        std::snprintf(from, sizeof from, "/proc/self/fd/%d", kept[i]);
        if (mount(from, place.keepPaths[i].c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "the session's folders in the new /tmp";
        close(kept[i]);
    }
    // weston binds its X socket there and makes no folder for it.
    if (mkdir("/tmp/.X11-unix", 01777) != 0 || chmod("/tmp/.X11-unix", 01777) != 0)
        return "/tmp/.X11-unix";
    return nullptr;
}

// What starts args as the session's user, at place, in a process group of its own; out becomes
// its standard output when given (a pipe, and its standard input another), errors its standard
// error (and output otherwise).
test::Launch SessionLaunch(std::vector<std::string> args, std::vector<std::string> env, bool pipes,
                           const std::string& errors, const Place& place) {
    test::Launch launch;
    launch.args = std::move(args);
    launch.env = std::move(env);
    launch.cleanEnvironment = true;
    launch.ownGroup = true;
    // The signals a shell may have ignored are the program's to handle.
    launch.defaultSignals = true;
    launch.input = pipes ? test::Stream::Pipe() : test::Stream::Null();
    launch.output = pipes ? test::Stream::Pipe() : test::Stream::Errors();
    launch.errors = test::Stream::File(errors, true);
    launch.ending = test::Ending::TerminateGroup;
    const User u = SessionUser();
    launch.beforeExec = [&place, u]() -> const char* {
        if (const char* failed = EnterPlace(place)) return failed;
        if (RunningAsRoot() &&
            (setgroups(0, nullptr) != 0 || setgid(u.gid) != 0 || setuid(u.uid) != 0))
            return "the session's user";
        return nullptr;
    };
    return launch;
}

// An output's scale as sway reads it: "2", "1.5".
std::string ScaleText(double scale) {
    std::ostringstream text;
    text << scale;
    return text.str();
}

// sway's IPC socket in the runtime folder, named after its user and process; empty when it
// did not come within five seconds.
std::string IpcSocket(const fs::path& runtime, pid_t pid) {
    const fs::path socket =
        runtime / ("sway-ipc." + std::to_string(RunningAsRoot() ? SessionUser().uid : getuid()) +
                   "." + std::to_string(pid) + ".sock");
    return test::PollUntil([&] { return fs::exists(socket); }, Ms(5000)) ? socket.string() : "";
}

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

std::string XwaylandUnavailable() {
    if (!RunningAsRoot()) return "a private mount and network namespace needs root";
    return "";
}

int Shot::lit(int level) const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > level || rgb[i + 1] > level || rgb[i + 2] > level) ++n;
    return n;
}

int Shot::white() const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 240 && rgb[i + 1] > 240 && rgb[i + 2] > 240) ++n;
    return n;
}

std::string Shot::whiteBox() const {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (rgb[i] > 240 && rgb[i + 1] > 240 && rgb[i + 2] > 240) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    if (x1 < 0) return "nowhere";
    return std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," +
           std::to_string(y1);
}

std::optional<Shot::Box> Shot::litBox(int level) const {
    Box box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (rgb[i] > level || rgb[i + 1] > level || rgb[i + 2] > level) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
            }
        }
    if (box.x1 < 0) return std::nullopt;
    return box;
}

std::optional<std::pair<double, double>> Shot::litCentre(int level) const {
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (rgb[i] > level || rgb[i + 1] > level || rgb[i + 2] > level) {
                sx += x, sy += y;
                ++n;
            }
        }
    if (n == 0) return std::nullopt;
    return std::pair{sx / n, sy / n};
}

int Shot::red() const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 200 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++n;
    return n;
}

namespace {

// The pairs of neighbouring lines along one axis: across (columns) or down (rows).
Shot::Pairs LinePairs(const Shot& shot, bool columns) {
    const int lines = columns ? shot.width : shot.height;
    const int length = columns ? shot.height : shot.width;
    const auto at = [&](int line, int i) {
        const int x = columns ? line : i, y = columns ? i : line;
        const std::size_t p = (static_cast<std::size_t>(y) * shot.width + x) * 3;
        return std::max({shot.rgb[p], shot.rgb[p + 1], shot.rgb[p + 2]});
    };
    const auto lit = [&](int line) {
        for (int i = 0; i < length; ++i)
            if (at(line, i) > 40) return true;
        return false;
    };
    Shot::Pairs out;
    bool litBefore = lines > 0 && lit(0);
    for (int line = 1; line < lines; ++line) {
        const bool litNow = lit(line);
        if (litBefore && litNow) {
            ++out.pairs;
            for (int i = 0; i < length; ++i) {
                const std::size_t a = columns ? (static_cast<std::size_t>(i) * shot.width + line)
                                              : (static_cast<std::size_t>(line) * shot.width + i);
                const std::size_t b = columns ? a - 1 : a - static_cast<std::size_t>(shot.width);
                if (std::memcmp(&shot.rgb[a * 3], &shot.rgb[b * 3], 3) != 0) {
                    ++out.differ;
                    break;
                }
            }
        }
        litBefore = litNow;
    }
    return out;
}

}  // namespace

Shot::Pairs Shot::columnPairs() const { return LinePairs(*this, true); }
Shot::Pairs Shot::rowPairs() const { return LinePairs(*this, false); }

std::optional<int> Client::waitFor(Ms within) {
    if (!process_.started()) return -1;
    const std::optional<int> status = process_.waitFor(within);
    if (!status) return std::nullopt;
    return test::ExitCode(*status);
}

std::string Client::readAll(Ms within) {
    std::string text = process_.readAll(within);
    waitFor(Ms(1000));
    return text;
}

std::string Client::ask(const std::string& line, Ms within) {
    if (process_.inputFd() < 0 || process_.outputFd() < 0) return "error: no pipe";
    if (!process_.input(line + "\n")) return "error: cannot write";
    return process_.readLine(within).value_or("error: no answer");
}

Compositor::Compositor(const std::vector<OutputSpec>& outputs, Kind kind, Xwayland xwayland)
    : kind_(kind) {
    if (!runtime_.ok() || !home_.ok()) {
        error_ = "no temporary folders";
        return;
    }
    Place place;
    if (xwayland == Xwayland::On) {
        error_ = XwaylandUnavailable();
        if (!error_.empty()) return;
        KeepFolders(place, {runtime(), home_.path().string()});
        private_ = true;
    }
    GiveToUser(runtime_.path(), 0700);
    GiveToUser(home_.path(), 0755);
    config_ = home_.path().string();
    socket_ = "wayland-vexa";
    const std::string log = (home_.path() / "compositor.log").string();
    std::vector<std::string> args;
    if (kind == Kind::NestedSway) {
        // The outer sway only shows the inner one's outputs, as windows of the size asked for.
        const fs::path file = home_.path() / "outer.conf";
        std::ofstream(file) << "xwayland disable\ndefault_border none\n"
                               "default_floating_border none\n"
                               "for_window [app_id=\"^wlroots$\"] floating enable\n";
        GiveToUser(file, 0644);
        args = {"sway", "-c", file.string()};
    } else if (kind == Kind::Sway) {
        std::ostringstream conf;
        // White, so that any pixel left uncovered shows; panels and windows come from the test.
        conf << "output * bg #ffffff solid_color\n";
        if (xwayland == Xwayland::Off) {
            conf << "xwayland disable\n";
            // A panel on the top layer of every output, red so that any pixel of it shows. (With
            // Xwayland there is none: sway draws its top layer above every X window.)
            conf << "bar {\n  position top\n  status_command while :; do echo panel; sleep 5; "
                    "done\n"
                 << "  colors {\n    background #ff0000\n    statusline #ff0000\n  }\n}\n";
        }
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const OutputSpec& o = outputs[i];
            conf << "output HEADLESS-" << i + 1 << " resolution " << o.width << "x" << o.height
                 << " position " << o.x << " " << o.y << " scale " << ScaleText(o.scale) << "\n";
        }
        const fs::path file = home_.path() / "sway.conf";
        std::ofstream(file) << conf.str();
        GiveToUser(file, 0644);
        args = {"sway", "-c", file.string()};
    } else {
        args = {"weston",
                "--backend=headless-backend.so",
                "--socket=" + socket_,
                "--width=" + std::to_string(outputs.empty() ? 1024 : outputs[0].width),
                "--height=" + std::to_string(outputs.empty() ? 768 : outputs[0].height),
                "--idle-time=0"};
        if (xwayland == Xwayland::On) args.push_back("--xwayland");
    }
    std::vector<std::string> env =
        environment({"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
    // sway names its socket itself: wayland-1 in a folder of its own.
    if (kind != Kind::Weston) socket_ = "wayland-1";
    process_ = std::make_unique<test::ChildProcess>(SessionLaunch(args, env, false, log, place));
    pid_ = process_->pid();
    const fs::path socket = runtime_.path() / socket_;
    if (!test::PollUntil([&] { return fs::exists(socket); }, Ms(10000))) {
        error_ = "the compositor did not start: " + test::ReadWholeFile(log);
        return;
    }
    if (private_) {
        // The X socket its Xwayland listens on, in the namespace's /tmp: X0, unless something
        // there took that number first.
        const fs::path sockets = "/proc/" + std::to_string(pid_) + "/root/tmp/.X11-unix";
        test::PollUntil(
            [&] {
                std::error_code ignored;
                for (const auto& e : fs::directory_iterator(sockets, ignored)) {
                    const std::string name = e.path().filename().string();
                    if (name.size() > 1 && name[0] == 'X') xDisplay_ = ":" + name.substr(1);
                }
                return !xDisplay_.empty();
            },
            Ms(10000));
        if (xDisplay_.empty()) {
            error_ = "Xwayland has no X socket: " + test::ReadWholeFile(log);
            return;
        }
    }
    if (kind == Kind::NestedSway) {
        startNested(outputs);
        return;
    }
    if (kind == Kind::Sway) {
        swaySocket_ = IpcSocket(runtime_.path(), pid_);
        // Outputs past the first are made now; the first is there from the start.
        for (std::size_t i = 1; i < outputs.size(); ++i) swaymsg({"create_output"});
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const OutputSpec& o = outputs[i];
            const std::string name = "HEADLESS-" + std::to_string(i + 1);
            swaymsg({"output", name, "resolution",
                     std::to_string(o.width) + "x" + std::to_string(o.height), "position",
                     std::to_string(o.x), std::to_string(o.y), "scale", ScaleText(o.scale)});
            names_.push_back(name);
        }
    }
}

void Compositor::startNested(const std::vector<OutputSpec>& outputs) {
    outer_ = std::move(process_);
    pid_ = -1;
    outerSocket_ = IpcSocket(runtime_.path(), outer_->pid());
    if (outerSocket_.empty()) {
        error_ = "the outer sway has no IPC socket";
        return;
    }
    // The inner sway: its outputs are windows on the outer one; a white background and a red
    // panel on each, as on the headless one.
    std::ostringstream conf;
    conf << "xwayland disable\noutput * bg #ffffff solid_color\n"
         << "bar {\n  position top\n  status_command while :; do echo panel; sleep 5; done\n"
         << "  colors {\n    background #ff0000\n    statusline #ff0000\n  }\n}\n";
    const fs::path file = home_.path() / "sway.conf";
    std::ofstream(file) << conf.str();
    GiveToUser(file, 0644);
    const std::string log = (home_.path() / "inner.log").string();
    process_ = std::make_unique<test::ChildProcess>(SessionLaunch(
        {"sway", "-c", file.string()},
        environment({"WLR_BACKENDS=wayland", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                     "WLR_WL_OUTPUTS=" + std::to_string(outputs.size()), "SWAYSOCK="}),
        false, log, Place{}));
    pid_ = process_->pid();
    swaySocket_ = IpcSocket(runtime_.path(), pid_);
    if (swaySocket_.empty()) {
        error_ = "the inner sway did not start: " + test::ReadWholeFile(log);
        return;
    }
    socket_ = "wayland-2";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputSpec& o = outputs[i];
        const std::string name = "WL-" + std::to_string(i + 1);
        // Its window may not be on the outer sway yet.
        const std::vector<std::string> resize = {"[title=\"^wlroots - " + name + "$\"]", "resize",
                                                 "set", std::to_string(o.width),
                                                 std::to_string(o.height)};
        if (!test::PollUntil([&] { return outerSwaymsg(resize); }, Ms(5000), Ms(50))) {
            error_ = "no window of the outer sway shows " + name;
            return;
        }
        swaymsg({"output", name, "position", std::to_string(o.x), std::to_string(o.y)});
        names_.push_back(name);
    }
    // The sizes are the outer sway's to give: the inner one takes them as its outputs' modes.
    const bool sized = test::PollUntil(
        [&] {
            const std::string now = modes();
            for (const OutputSpec& o : outputs)
                if (now.find(std::to_string(o.width) + "x" + std::to_string(o.height)) ==
                    std::string::npos)
                    return false;
            return true;
        },
        Ms(5000), Ms(50));
    if (!sized) error_ = "the inner sway's outputs did not get their sizes: " + modes();
}

bool Compositor::outerSwaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"swaymsg"};
    all.insert(all.end(), args.begin(), args.end());
    Client c = start(all, {"SWAYSOCK=" + outerSocket_, "WAYLAND_DISPLAY=wayland-1"});
    const auto code = c.waitFor(Ms(10000));
    return code && *code == 0;
}

bool Compositor::removeOutput(const std::string& name) {
    if (kind_ != Kind::NestedSway) return false;
    if (!outerSwaymsg({"[title=\"^wlroots - " + name + "$\"]", "kill"})) return false;
    names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
    return true;
}

Compositor::~Compositor() {
    // The inner sway before the outer one that shows it.
    process_.reset();
    outer_.reset();
}

std::vector<std::string> Compositor::environment(const std::vector<std::string>& extra) const {
    std::map<std::string, std::string> vars = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", config_},
        {"XDG_RUNTIME_DIR", runtime()},
        {"XDG_CONFIG_HOME", config_},
        {"WAYLAND_DISPLAY", socket_},
        {"LANG", "C.UTF-8"},
    };
    if (!swaySocket_.empty()) vars["SWAYSOCK"] = swaySocket_;
    if (!xDisplay_.empty()) vars["DISPLAY"] = xDisplay_;
    for (const std::string& e : extra) {
        const auto eq = e.find('=');
        const std::string name = e.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : e.substr(eq + 1);
        if (value.empty() && eq != std::string::npos && e.back() == '=') vars.erase(name);
        else vars[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
    return out;
}

std::string Compositor::reachable(const std::string& program) {
    if (!RunningAsRoot() || program.empty() || program[0] != '/') return program;
    // A session with a /tmp of its own sees nothing of the test's /tmp but its own folders.
    const bool hidden = private_ && program.rfind("/tmp/", 0) == 0;
    if (!hidden && OthersReach(program)) return program;
    const fs::path from(program);
    const fs::path folder = home_.path() / "programs";
    std::error_code failed;
    fs::create_directory(folder, failed);
    chmod(folder.c_str(), 0755);
    // The program and what it looks for beside itself: the guardian and the help file.
    for (const std::string& name :
         {from.filename().string(), std::string("vexascr-restore"), std::string("vexascr.hlp")}) {
        const fs::path source = from.parent_path() / name, copy = folder / name;
        if (!fs::exists(source) || fs::exists(copy)) continue;
        fs::create_hard_link(source, copy, failed);
        if (failed) fs::copy_file(source, copy, failed);  // on another file system
    }
    return (folder / from.filename()).string();
}

Client Compositor::start(const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    const std::string output =
        (home_.path() / ("client-" + std::to_string(++shots_) + ".txt")).string();
    Place place;
    if (private_) JoinNamespacesOf(place, pid_);
    std::vector<std::string> launched = args;
    if (!launched.empty()) launched[0] = reachable(launched[0]);
    return Client(SessionLaunch(launched, environment(env), true, output, place));
}

int Compositor::run(const std::vector<std::string>& args, Ms within) {
    Client c = start(args);
    const auto code = c.waitFor(within);
    return code ? *code : -1;
}

bool Compositor::swaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"swaymsg"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all) == 0;
}

std::string Compositor::addOutput(const OutputSpec& spec) {
    const std::string name = "HEADLESS-" + std::to_string(names_.size() + 1);
    swaymsg({"create_output"});
    swaymsg({"output", name, "resolution",
             std::to_string(spec.width) + "x" + std::to_string(spec.height), "position",
             std::to_string(spec.x), std::to_string(spec.y), "scale", ScaleText(spec.scale)});
    names_.push_back(name);
    return name;
}

Shot Compositor::screenshot(const std::string& output) {
    const fs::path file = runtime_.path() / ("shot-" + std::to_string(++shots_) + ".ppm");
    Shot shot;
    if (run({"grim", "-t", "ppm", "-o", output, file.string()}) != 0) return shot;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return Shot{};
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    if (!in) return Shot{};
    fs::remove(file);
    return shot;
}

std::string Compositor::modes() {
    Client c = start({"swaymsg", "-t", "get_outputs", "-p"});
    std::string text = c.readAll(Ms(5000));
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
        if (line.find("Current mode") != std::string::npos || line.rfind("Output ", 0) == 0)
            out += line + "\n";
    return out;
}

std::string Compositor::viewableXWindow(const std::string& title) {
    Client c = start({"xwininfo", "-name", title});
    std::istringstream lines(c.readAll(Ms(5000)));
    std::map<std::string, std::string> facts;
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto from = line.find_first_not_of(' ');
        const auto value = line.find_first_not_of(' ', colon + 1);
        if (value != std::string::npos) facts[line.substr(from, colon - from)] = line.substr(value);
    }
    if (facts["Map State"] != "IsViewable") return "";
    return facts["Width"] + "x" + facts["Height"] + "+" + facts["Absolute upper-left X"] + "+" +
           facts["Absolute upper-left Y"];
}

void Compositor::writeSettings(
    const std::map<std::string, std::map<std::string, std::string>>& sections) {
    std::vector<test::SettingsEntry> entries;
    for (const auto& [section, keys] : sections)
        for (const auto& [key, value] : keys) entries.push_back({section, key, value});
    test::WriteSettings(home_.path(), entries);
    // The program runs as the unprivileged user: the folder and the file are its own.
    GiveToUser(home_.path() / "vexascr", 0755);
    GiveToUser(test::SettingsFile(home_.path()), 0644);
}

void Compositor::writeMessages(const std::string& text) {
    const fs::path folder = home_.path() / "vexascr";
    fs::create_directories(folder);
    const fs::path file = folder / "messages.txt";
    std::ofstream(file) << text;
    GiveToUser(folder, 0755);
    GiveToUser(file, 0644);
}

std::string Compositor::readSettings() {
    return test::ReadWholeFile(test::SettingsFile(home_.path()).string());
}

}  // namespace vexa::wayland_test
