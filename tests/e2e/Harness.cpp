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

#include "tests/support/WaitStatus.h"

namespace vexa::e2e {

Ms Since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<Ms>(SteadyClock::now() - start);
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
