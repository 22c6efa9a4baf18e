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
#include "tests/support/WaitStatus.h"

namespace vexa::e2e {
namespace {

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
        if (!Settings::FindSetting(s.section, s.key))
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
    std::ofstream(folder / "Morvane Vexa SS.ini") << text.str();
}

namespace {

test::Launch VexascrLaunch(const std::string& display, const std::string& configHome,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& env,
                           const test::BusyProcessor* sharing) {
    const std::string runtime = configHome + "/runtime";
    mkdir(runtime.c_str(), 0700);
    test::Launch launch;
    launch.args = {VEXASCR_PATH};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    // The program opens its help file by its bare name: it runs where that file is.
    launch.folder = std::filesystem::path(VEXASCR_PATH).parent_path().string();
    launch.sharing = sharing;
    launch.env = {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + configHome,
                  "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM"};
    for (const std::string& entry : env)
        if (entry.find('=') != std::string::npos) launch.env.push_back(entry);
    launch.errors = test::Stream::File(configHome + "/vexascr-errors.txt");
    return launch;
}

}  // namespace

Vexascr::Vexascr(const std::string& display, const std::string& configHome,
                 const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const test::BusyProcessor* sharing)
    : process_(VexascrLaunch(display, configHome, args, env, sharing)) {}

Vexascr::~Vexascr() = default;

std::optional<int> Vexascr::waitFor(Ms timeout) {
    const std::optional<int> status = process_.waitFor(timeout);
    if (!status) return std::nullopt;
    return test::ExitCode(*status);
}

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
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    picture.save((folder / (name + ".png")).string());
}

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
    if (2 * box.width < area.width)
        return ::testing::AssertionFailure()
               << "the text spans " << box.width << " pixels of a share " << area.width << " wide";
    const int dx = box.x + box.width / 2 - (screen.x + screen.width / 2);
    const int dy = box.y + box.height / 2 - (screen.y + screen.height / 2);
    if (std::abs(dx) > screen.width / 20 || std::abs(dy) > screen.height / 20)
        return ::testing::AssertionFailure()
               << "the text swings about a point " << dx << "," << dy << " off the middle";
    return ::testing::AssertionSuccess();
}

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
        if (last && p == *last) continue;
        const std::optional<Box> box = p.litBox();
        if (!box) continue;
        ++seen;
        if (widest && box->width > widestWidth) {
            widestWidth = box->width;
            *widest = p;
        }
        last = std::move(p);
        if (!all) all = box;
        const int left = std::min(all->x, box->x), top = std::min(all->y, box->y);
        const int right = std::max(all->right(), box->right());
        const int bottom = std::max(all->bottom(), box->bottom());
        all = Box{left, top, right - left, bottom - top};
    }
    return all;
}

}  // namespace vexa::e2e
