// `vexascr /p <window>` as a settings program runs it: a host window made with raw Xlib on a
// private Xvfb, the real program from the build, pictures of the host taken from the screen.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "tests/preview/e2e/PreviewProcess.h"
#include "tests/support/Poll.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XClient.h"
#include "tests/support/XResources.h"
#include "tests/support/XServer.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// Waits that only a broken program runs into; generous for a loaded machine.
constexpr auto kPatience = 20s;

// Where the text control sits inside the host, in pixels: its place in twips (165, 156,
// 1548 x 1152) at the display's dots per inch, both edges rounded.
struct PixelBox {
    int left, top, right, bottom;
    bool contains(int x, int y, int margin = 0) const {
        return x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin;
    }
};

bool IsBlue(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b >= 96 && b >= r + 48 && b >= g + 48;
}

// Lit blue letters, their smoothed edges and the black around them: nowhere is red or green
// the strongest (a white highlight adds to all three alike).
bool IsBlueOrBlack(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b >= r && b >= g;
}

int BlueInside(const Picture& p, const PixelBox& box) {
    int n = 0;
    for (int y = box.top; y < box.bottom && y < p.height; ++y)
        for (int x = box.left; x < box.right && x < p.width; ++x) n += IsBlue(p.at(x, y));
    return n;
}

bool SameInside(const Picture& a, const Picture& b, const PixelBox& box) {
    for (int y = box.top; y < box.bottom && y < a.height; ++y)
        for (int x = box.left; x < box.right && x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

long Milliseconds(Clock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The host program's window: a mapped top-level window with a white inside, as large as asked, at
// 40, 40; the client hears of every window mapped inside it.
Window MakeHost(XClient& x, int width, int height) {
    NewWindow host;
    host.where = {40, 40, width, height};
    host.rgb = 0xFFFFFF;
    host.watchesChildren = true;
    host.waitViewable = false;
    return x.makeWindow(host);
}

std::string Decimal(Window w) { return std::to_string(static_cast<unsigned long>(w)); }

// Processes running this build's vexascr on the given display.
std::vector<pid_t> VexascrOnDisplay(const std::string& display) {
    std::vector<pid_t> found;
    std::error_code ec;
    const auto program = std::filesystem::canonical(VEXASCR_PATH, ec);
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::filesystem::path dir = std::filesystem::path("/proc") / name;
        if (std::filesystem::read_symlink(dir / "exe", ec) != program || ec) continue;
        std::ifstream environ(dir / "environ", std::ios::binary);
        std::string var;
        while (std::getline(environ, var, '\0'))
            if (var == "DISPLAY=" + display) found.push_back(std::stoi(name));
    }
    closedir(proc);
    return found;
}

int ThreadCount(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

class PreviewEndToEnd : public ::testing::Test {
protected:
    void StartServer(int dpi = 96) {
        server = std::make_unique<XServer>(XServer::Kind::Xvfb, 1024, 768, 24, dpi);
        ASSERT_TRUE(server->started()) << server->error();
        host = std::make_unique<XClient>(server->name());
        ASSERT_TRUE(host->ok());
        ASSERT_TRUE(scratch.ok());
        std::filesystem::create_directories(scratch.path() / "config");
        std::filesystem::create_directories(scratch.path() / "runtime");
        std::filesystem::permissions(scratch.path() / "runtime", std::filesystem::perms::owner_all);
    }
    void SetUp() override { StartServer(); }
    void TearDown() override {
        previews.clear();  // kills whatever a failed test left running, before its server goes
        host.reset();
        server.reset();
    }

    PreviewProcess& Start(const std::vector<std::string>& args,
                          const std::vector<std::string>& extra = {}) {
        std::vector<std::string> env = {"DISPLAY=" + server->name(),
                                        "XDG_CONFIG_HOME=" + (scratch.path() / "config").string(),
                                        "XDG_RUNTIME_DIR=" + (scratch.path() / "runtime").string(),
                                        "QT_QPA_PLATFORM",
                                        "XSCREENSAVER_WINDOW",
                                        "QT_SCALE_FACTOR",
                                        "QT_SCREEN_SCALE_FACTORS"};
        env.insert(env.end(), extra.begin(), extra.end());
        previews.push_back(std::make_unique<PreviewProcess>(VEXASCR_PATH, args, env));
        return *previews.back();
    }

    // The preview's picture box once it is in the host, shown, with the text control inside;
    // 0 when that does not happen (the process ended, or it took far too long).
    Window WaitForPictureBox(Window hostWindow, PreviewProcess& preview) {
        Window box = 0;
        PollUntil(
            [&] {
                if (!preview.running() || preview.waitExit(0ms)) return true;
                auto kids = host->children(hostWindow);
                if (kids.size() != 1) return false;
                if (!host->viewable(kids[0])) return false;
                for (Window inner : host->children(kids[0]))
                    if (host->viewable(inner)) box = kids[0];
                return box != 0;
            },
            kPatience, 10ms);
        return box;
    }

    // A picture of the host with at least a few blue pixels in the text's box.
    std::optional<Picture> WaitForBlue(Window hostWindow, const PixelBox& box) {
        std::optional<Picture> shot;
        PollUntil(
            [&] {
                shot = host->picture(hostWindow);
                return shot && BlueInside(*shot, box) >= 20;
            },
            kPatience, 10ms);
        if (shot && BlueInside(*shot, box) >= 20) return shot;
        return std::nullopt;
    }

    std::string SavePicture(const Picture& p, const std::string& what) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + what;
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string path = name + ".ppm";
        return p.save(path) ? " (picture in " + path + ")" : "";
    }

    void ExpectAllWhite(Window hostWindow, const std::string& what) {
        auto shot = host->picture(hostWindow);
        ASSERT_TRUE(shot);
        const auto white = std::count(shot->pixels.begin(), shot->pixels.end(), 0xFFFFFFu);
        EXPECT_EQ(white, static_cast<long>(shot->pixels.size()))
            << "the host does not show its own white" << SavePicture(*shot, what)
            << Diagnose(hostWindow);
    }

    // Where the host and the top-level windows are, for a failure's message.
    std::string Diagnose(Window h) {
        std::string out = " host " + std::to_string(h);
        out += !host->exists(h) ? " gone" : host->viewable(h) ? " viewable" : " NOT viewable";
        for (Window w : host->children(host->root())) {
            auto wg = host->geometry(w);
            if (!wg) continue;
            out += "\n top " + std::to_string(w) + " " + std::to_string(wg->width) + "x" +
                   std::to_string(wg->height) + "+" + std::to_string(wg->x) + "+" +
                   std::to_string(wg->y) + (host->viewable(w) ? " viewable" : "");
            for (Window c : host->children(w)) out += " child " + std::to_string(c);
        }
        return out;
    }
    std::unique_ptr<XServer> server;
    std::unique_ptr<XClient> host;
    TempFolder scratch{"vexa-preview-e2e"};
    std::vector<std::unique_ptr<PreviewProcess>> previews;
};

// --- The picture -----------------------------------------------------------------------------

struct PictureCase {
    const char* name;
    int width, height, dpi;
    PixelBox text;  // device pixels
    std::vector<std::string> env = {};
    const char* resources = "";  // X resources on the root
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PreviewPicture : public PreviewEndToEnd, public ::testing::WithParamInterface<PictureCase> {
protected:
    void SetUp() override { StartServer(GetParam().dpi); }
};

// Blue turning text in the text control's box, black everywhere else in the host: the picture
// box covers the host's whole inside, although the host itself is white.
TEST_P(PreviewPicture, BlueTurningTextInsideTheHost) {
    const PictureCase& c = GetParam();
    if (*c.resources) {
        ASSERT_TRUE(SetXResources(server->name(), c.resources));
    }
    const Window hostWindow = MakeHost(*host, c.width, c.height);
    PreviewProcess& preview = Start({"/p", Decimal(hostWindow)}, c.env);
    ASSERT_TRUE(preview.started());

    const Window box = WaitForPictureBox(hostWindow, preview);
    ASSERT_NE(box, 0u) << "no picture box in the host; the preview "
                       << (preview.running() ? "runs on" : "ended") << ": " << preview.errors();
    auto g = host->geometry(box);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, c.width);
    EXPECT_EQ(g->height, c.height);

    const auto first = WaitForBlue(hostWindow, c.text);
    ASSERT_TRUE(first) << "no blue text appeared in the host";
    int stray = 0, wrongColour = 0;
    for (int y = 0; y < first->height; ++y) {
        for (int x = 0; x < first->width; ++x) {
            const std::uint32_t p = first->at(x, y);
            // The box's edges may round either way by a pixel.
            if (!c.text.contains(x, y, 1)) stray += p != 0;
            if (c.text.contains(x, y)) wrongColour += !IsBlueOrBlack(p);
        }
    }
    EXPECT_EQ(stray, 0) << "pixels not black outside the text's box" << SavePicture(*first, "a");
    EXPECT_EQ(wrongColour, 0) << "pixels neither blue nor black" << SavePicture(*first, "a");

    // A few ticks later the text has turned and moved.
    std::optional<Picture> later;
    const bool changed = PollUntil(
        [&] {
            std::this_thread::sleep_for(250ms);
            later = host->picture(hostWindow);
            return later && !SameInside(*first, *later, c.text);
        },
        kPatience, 10ms);
    EXPECT_TRUE(changed) << "the text stood still" << SavePicture(*first, "a");

    host->destroy(hostWindow);
    auto status = preview.waitExit(kPatience);
    ASSERT_TRUE(status) << "the preview outlived its host";
    EXPECT_EQ(*status, 0) << DescribeStatus(*status);
    EXPECT_EQ(preview.errors().find("vexascr:"), std::string::npos) << preview.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PreviewPicture,
    ::testing::Values(
        PictureCase{"DisplayPropertiesPane", 152, 112, 96, {11, 10, 114, 87}},
        PictureCase{"LargerWindow", 400, 300, 96, {11, 10, 114, 87}},
        // 12 twips per pixel: the box is larger, still inside the small pane.
        PictureCase{"PaneAt120Dpi", 152, 112, 120, {14, 13, 143, 109}},
        // Scaled twice, as a HiDPI desktop has it, with the host's pane twice
        // as large: the box fills the host in device pixels, the text's box is
        // twice the 96-dpi one.
        PictureCase{"ScaleFactor2", 304, 224, 96, {22, 20, 228, 174}, {"QT_SCALE_FACTOR=2"}},
        PictureCase{
            "ScreenScaleFactor2", 304, 224, 96, {22, 20, 228, 174}, {"QT_SCREEN_SCALE_FACTORS=2"}},
        PictureCase{"XftDpi192", 304, 224, 96, {22, 20, 228, 174}, {}, "Xft.dpi:\t192\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// --- Ending ----------------------------------------------------------------------------------

// Once the preview's tick has seen the end, the process is gone: no tick is 100 ms away, and
// the rest is the program's own exit.
constexpr auto kEndLimit = 200ms;

enum class Stop { DestroyHost, CloseRequestToPictureBox, DestroyPictureBox };

struct StopCase {
    const char* name;
    Stop how;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PreviewEnding : public PreviewEndToEnd, public ::testing::WithParamInterface<StopCase> {};

// Measured from the moment the server has handled the host's request to the moment the
// process is reaped, on three runs (the request lands at a different point of the tick each
// time).
TEST_P(PreviewEnding, ProcessEndsWithin200Milliseconds) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const Window hostWindow = MakeHost(*host, 152, 112);
        const std::vector<Window> windowsBefore = host->allWindows();
        PreviewProcess& preview = Start({"/p", Decimal(hostWindow)});
        const Window box = WaitForPictureBox(hostWindow, preview);
        ASSERT_NE(box, 0u) << preview.errors();
        // Running for a moment first, as a user sees it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * run));

        switch (GetParam().how) {
            case Stop::DestroyHost:
                host->destroy(hostWindow);
                break;
            case Stop::CloseRequestToPictureBox:
                host->sendDeleteWindow(box);
                break;
            case Stop::DestroyPictureBox:
                host->destroy(box);
                break;
        }
        const auto sent = Clock::now();
        auto status = preview.waitExit(kPatience);
        ASSERT_TRUE(status) << "the preview did not end";
        RecordProperty("ended_after_ms_" + std::to_string(run + 1),
                       std::to_string(Milliseconds(preview.reapedAt() - sent)));
        EXPECT_EQ(*status, 0) << DescribeStatus(*status) << preview.errors();
        EXPECT_LE(preview.reapedAt() - sent, kEndLimit)
            << "ended after " << Milliseconds(preview.reapedAt() - sent) << " ms";
        EXPECT_EQ(preview.errors().find("vexascr:"), std::string::npos) << preview.errors();

        if (GetParam().how == Stop::CloseRequestToPictureBox) {
            // The host is left as it was, free for the next preview, and shows its own white
            // once the server has let go of the preview's windows.
            EXPECT_TRUE(host->exists(hostWindow));
            EXPECT_TRUE(host->children(hostWindow).empty());
            EXPECT_TRUE(
                PollUntil([&] { return host->allWindows() == windowsBefore; }, kPatience, 10ms))
                << "the preview's windows outlived it";
            ExpectAllWhite(hostWindow, "after");
        }
        if (host->exists(hostWindow)) host->destroy(hostWindow);
    }
}

// The close request takes the picture box out of the host at once, before the tick that ends
// the process.
TEST_F(PreviewEndToEnd, CloseRequestGivesTheHostBackAtOnce) {
    const Window hostWindow = MakeHost(*host, 152, 112);
    PreviewProcess& preview = Start({"/p", Decimal(hostWindow)});
    const Window box = WaitForPictureBox(hostWindow, preview);
    ASSERT_NE(box, 0u) << preview.errors();
    host->sendDeleteWindow(box);
    EXPECT_TRUE(PollUntil([&] { return host->children(hostWindow).empty(); }, kPatience, 10ms));
    // Nothing of the preview covers the host any more, although it may still be running.
    ExpectAllWhite(hostWindow, "released");
    auto status = preview.waitExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PreviewEnding,
    ::testing::Values(StopCase{"HostDestroyed", Stop::DestroyHost},
                      StopCase{"CloseRequestToPictureBox", Stop::CloseRequestToPictureBox},
                      StopCase{"PictureBoxDestroyed", Stop::DestroyPictureBox}),
    [](const auto& c) { return std::string(c.param.name); });

// A settings program starts a preview for each selection and stops it again, sometimes before
// it is even up. Fifty of them leave no process, no window and nothing on the screen behind.
TEST_F(PreviewEndToEnd, FiftyStartsAndStopsLeaveNothingBehind) {
    const std::vector<Window> before = host->allWindows();
    const auto screenBefore = host->picture(host->root());
    ASSERT_TRUE(screenBefore);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE("preview " + std::to_string(i + 1));
        const Window hostWindow = MakeHost(*host, 152, 112);
        PreviewProcess& preview = Start({"/p", Decimal(hostWindow)});
        ASSERT_TRUE(preview.started());
        if (i % 5 == 4) {
            // Stopped while the program is still starting.
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (i % 3)));
            host->destroy(hostWindow);
        } else {
            const Window box = WaitForPictureBox(hostWindow, preview);
            ASSERT_NE(box, 0u) << preview.errors();
            if (i % 2 == 0) host->sendDeleteWindow(box);
            host->destroy(hostWindow);
        }
        auto status = preview.waitExit(kPatience);
        ASSERT_TRUE(status) << "the preview did not end";
        EXPECT_EQ(*status, 0) << DescribeStatus(*status) << preview.errors();
        EXPECT_EQ(preview.errors().find("vexascr:"), std::string::npos) << preview.errors();
        previews.clear();
    }
    EXPECT_TRUE(VexascrOnDisplay(server->name()).empty());
    EXPECT_EQ(host->allWindows(), before);
    auto screenAfter = host->picture(host->root());
    ASSERT_TRUE(screenAfter);
    EXPECT_TRUE(*screenAfter == *screenBefore) << SavePicture(*screenAfter, "screen");
}

// Drawing a picture of about a hundred by eighty pixels ten times a second needs no thread
// per core.
TEST_F(PreviewEndToEnd, KeepsToAFewThreads) {
    const Window hostWindow = MakeHost(*host, 152, 112);
    PreviewProcess& preview = Start({"/p", Decimal(hostWindow)});
    ASSERT_NE(WaitForPictureBox(hostWindow, preview), 0u) << preview.errors();
    ASSERT_TRUE(WaitForBlue(hostWindow, {11, 10, 114, 87}));
    const int threads = ThreadCount(preview.pid());
    EXPECT_GT(threads, 0);
    EXPECT_LE(threads, 8) << "on " << std::thread::hardware_concurrency() << " cores";
}

// --- Numbers that name no window ------------------------------------------------------------

// Nothing of the program is mapped anywhere, the bystander window is left alone, and the
// process ends by itself with a success status.
TEST_F(PreviewEndToEnd, NumbersThatNameNoWindowEndAtOnceWithoutDrawing) {
    const Window bystander = MakeHost(*host, 152, 112);
    const Window gone = MakeHost(*host, 152, 112);
    host->destroy(gone);
    host->watchMaps();
    const auto screenBefore = host->picture(host->root());
    ASSERT_TRUE(screenBefore);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/P", "0"}, {"/P", "-5"}, {"/P", Decimal(gone)}, {"/P"}}) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        PreviewProcess& preview = Start(args);
        auto status = preview.waitExit(kPatience);
        ASSERT_TRUE(status) << "did not end";
        EXPECT_EQ(*status, 0) << DescribeStatus(*status) << preview.errors();
        EXPECT_EQ(preview.errors().find("vexascr:"), std::string::npos) << preview.errors();
        EXPECT_TRUE(host->takeMaps().empty()) << "a window was shown";
        EXPECT_TRUE(host->children(bystander).empty());
    }
    auto screenAfter = host->picture(host->root());
    ASSERT_TRUE(screenAfter);
    EXPECT_TRUE(*screenAfter == *screenBefore) << SavePicture(*screenAfter, "screen");
}

// A number past 32 bits is a failure of the program's start: one line on standard error and a
// failing status, nothing shown.
TEST_F(PreviewEndToEnd, NumberPast32BitsIsOneErrorLine) {
    host->watchMaps();
    for (const char* number : {"99999999999", "2147483648", "-2147483649"}) {
        SCOPED_TRACE(number);
        PreviewProcess& preview = Start({"/P", number});
        auto status = preview.waitExit(kPatience);
        ASSERT_TRUE(status) << "did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
        const std::string& errors = preview.errors();
        EXPECT_EQ(errors.rfind("vexascr: ", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.back(), '\n');
        EXPECT_TRUE(host->takeMaps().empty()) << "a window was shown";
    }
}

}  // namespace
}  // namespace vexa::test
