/*
 * Runs the program under test as a child process and measures what it draws. A test writes the
 * settings first, then constructs a Vexascr, which forks and execs at once, so the file must be
 * complete by then. From there the process id and the exit code are the shared state: waitFor
 * reaps the child and stores the code, and signal and the destructor do nothing once it is set.
 * The picture helpers work apart from the process, on what an XClient sees: SwingBox gathers the
 * box of the lit pixels over many frames and SwingsAboutTheMiddle judges it.
 */
#include "tests/e2e/Harness.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings/store/SettingsTable.h"
#include "tests/support/TestProcesses.h"

namespace vexa::e2e {
namespace {

// Section and key names are written with each space as %20, so "Auto Res" becomes "Auto%20Res".
// Other characters pass unchanged, and values do not go through here.
std::string IniName(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

}  // namespace

Ms Since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<Ms>(SteadyClock::now() - start);
}

void WriteSettings(const std::string& configHome, const std::vector<Setting>& settings) {
    // A key the program does not have would leave the run on its default, unnoticed.
    for (const auto& s : settings) {
        // ADD_FAILURE marks the test failed but does not stop it: the file is still written,
        // unknown key included.
        if (!settings::FindSetting(s.section, s.key))
            ADD_FAILURE() << "the program has no setting \"" << s.key << "\" in [" << s.section
                          << "]";
    }
    const std::filesystem::path folder = std::filesystem::path(configHome) / "vexascr";
    std::filesystem::create_directories(folder);
    // One block per section, in the order the sections first come.
    std::vector<std::string> sections;
    for (const auto& s : settings)
        if (std::find(sections.begin(), sections.end(), s.section) == sections.end())
            sections.push_back(s.section);
    std::ostringstream text;
    for (const auto& section : sections) {
        text << '[' << IniName(section) << "]\n";
        for (const auto& s : settings)
            if (s.section == section) text << IniName(s.key) << '=' << s.value << '\n';
        text << '\n';
    }
    // The temporary stream is flushed and closed at the end of this statement, so a program
    // started afterwards reads the whole file.
    std::ofstream(folder / "Morvane Vexa SS.ini") << text.str();
}

Vexascr::Vexascr(const std::string& display, const std::string& configHome,
                 const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const test::BusyProcessor* sharing) {
    const std::string program = VEXASCR_PATH;
    const std::string folder = std::filesystem::path(program).parent_path().string();
    const std::string runtime = configHome + "/runtime";
    // XDG asks for a runtime folder only its owner can enter. The result is not looked at, so a
    // folder left by an earlier run on the same configHome is used again.
    mkdir(runtime.c_str(), 0700);
    errorFile_ = configHome + "/vexascr-errors.txt";
    // Taken before the fork, so times measured from it include starting the process.
    start_ = SteadyClock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // The program opens its help file by its bare name: it runs where that file is.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // Before exec: every thread of the program starts on that processor.
        if (sharing && !sharing->confineCaller()) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // A platform inherited from the test's own environment, such as offscreen, would keep Qt
        // off the display given here.
        unsetenv("QT_QPA_PLATFORM");
        // Applied last, so an entry can override the variables set above. The split is at the
        // first '=': "QT_SCREEN_SCALE_FACTORS=VNC-0=1;VNC-1=2" gives the value "VNC-0=1;VNC-1=2".
        // An entry without '=' is skipped.
        for (const std::string& entry : env) {
            const auto equals = entry.find('=');
            if (equals != std::string::npos)
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        const int devnull = open("/dev/null", O_RDWR);
        const int errors = open(errorFile_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        if (errors >= 0) dup2(errors, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and buffered output
        // the child inherited from the test; the test sees 127 here, or 126 when the preparation
        // above failed.
        _exit(127);
    }
    test::MarkRunning(pid_);
}

// SIGTERM comes first so the program can still clean up, such as putting a lowered resolution
// back. SIGKILL follows after three seconds, and the last wait reaps the child so no zombie stays.
Vexascr::~Vexascr() {
    if (pid_ <= 0 || code_) return;
    kill(pid_, SIGTERM);
    if (waitFor(3000ms)) return;
    kill(pid_, SIGKILL);
    waitFor(3000ms);
}

// Polls every 2 ms without blocking. The child is looked at before the deadline, so a timeout of 0
// still makes one check, which running() relies on. Once a code is stored, later calls return it
// at once.
std::optional<int> Vexascr::waitFor(Ms timeout) {
    if (code_ || pid_ <= 0) return code_;
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            end_ = SteadyClock::now();
            test::MarkEnded(pid_);
            // An exit gives its own code, a signal 128 plus its number: SIGKILL, 9, gives 137.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return code_;
        }
        if (SteadyClock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

// A reaped process id may be given to another process, so nothing is sent once the code is known.
void Vexascr::signal(int number) const {
    if (pid_ > 0 && !code_) kill(pid_, number);
}

std::string Vexascr::errors() const {
    std::ifstream in(errorFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits without a time limit until xdotool ends. True only for exit code 0: a failed fork, an
// xdotool not found on the PATH (127) and an end by a signal all give false.
bool Xdotool(const std::string& display, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("xdotool")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

unsigned long MapWindow(XClient& look, const std::string& title, Box where, std::uint32_t rgb) {
    test::NewWindow window;
    window.where = where;
    window.rgb = rgb;
    window.title = title;
    return look.makeWindow(window);
}

void SaveShot(const Picture& picture, const std::string& name) {
    const std::filesystem::path folder = VEXA_E2E_SHOTS;
    // With an error code the call does not throw, so a folder that cannot be made does not end the
    // test here.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    picture.save((folder / (name + ".png")).string());
}

// Sizes are cut to whole pixels: 0.6 of 1024x768 is 614x460, placed at 205,154 from the screen's
// corner.
Box Centre(const Box& screen, double fraction) {
    const int w = static_cast<int>(screen.width * fraction);
    const int h = static_cast<int>(screen.height * fraction);
    return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

::testing::AssertionResult SwingsAboutTheMiddle(const Box& box, const Box& screen, double share) {
    const Box area = Centre(screen, share);
    if (box.x < screen.x || box.y < screen.y || box.right() > screen.right() ||
        box.bottom() > screen.bottom())
        return ::testing::AssertionFailure()
               << "the text reaches " << box.x << "," << box.y << " to " << box.right() << ","
               << box.bottom() << ", off the screen";
    // Doubling the width avoids rounding a half: for a share 614 wide, 307 passes and 306 fails.
    // Only the width is held against the share.
    if (2 * box.width < area.width)
        return ::testing::AssertionFailure()
               << "the text spans " << box.width << " pixels of a share " << area.width << " wide";
    const int dx = box.x + box.width / 2 - (screen.x + screen.width / 2);
    const int dy = box.y + box.height / 2 - (screen.y + screen.height / 2);
    // On 1024x768 the middle may be off by up to 51 pixels across and 38 down.
    if (std::abs(dx) > screen.width / 20 || std::abs(dy) > screen.height / 20)
        return ::testing::AssertionFailure()
               << "the text swings about a point " << dx << "," << dy << " off the middle";
    return ::testing::AssertionSuccess();
}

// On a timeout the result is nullopt, yet widest may already hold a picture from the frames seen.
std::optional<Box> SwingBox(XClient& look, int frames, Picture* widest) {
    std::optional<Box> all;
    int widestWidth = 0;
    int seen = 0;
    std::optional<Picture> last;
    // Each new picture is at least one more frame of the saver, however slowly a loaded
    // machine shows them.
    const auto latest = SteadyClock::now() + 60s;
    while (seen < frames) {
        if (SteadyClock::now() >= latest) return std::nullopt;
        Picture p = look.picture();
        // The same picture again is no new frame. The comparison is with the last one counted, as
        // dark pictures are dropped below without being kept.
        if (last && p == *last) continue;
        const std::optional<Box> box = p.litBox();
        if (!box) continue;
        ++seen;
        if (widest && box->width > widestWidth) {
            widestWidth = box->width;
            *widest = p;
        }
        // Moved only after the copy into widest, since p holds no usable picture afterwards.
        last = std::move(p);
        if (!all) all = box;
        // Grows the box to hold both: {100,100,200,50} and {80,120,150,60} give {80,100,220,80}.
        const int left = std::min(all->x, box->x), top = std::min(all->y, box->y);
        const int right = std::max(all->right(), box->right());
        const int bottom = std::max(all->bottom(), box->bottom());
        all = Box{left, top, right - left, bottom - top};
    }
    return all;
}

}  // namespace vexa::e2e
