// What a frame costs the other clients of the display when the control draws inside another
// program's window: the preview in a settings program's pane, the saver in the window a screen
// saver daemon gives it. There each frame holds the server from the check that the window is
// still there to the end of the painting (controls/renderer/ServerHold.h); a bystander client
// doing round trips all the while sees how long it is kept waiting. The same frames drawn in a
// window of the program's own, which holds nothing, are the comparison. A private 1024x768 Xvfb,
// llvmpipe with the program's rasteriser threads.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/renderer/XvfbBenchMain.h"
#include "controls/renderer/GLTextRenderer.h"
#include "controls/renderer/SoftwareGL.h"
#include "core/Swing.h"
#include "platform/kit/XHandles.h"
#include "settings/store/Effects.h"
#include "theme/Messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another program on the display, asking the server something again and again and noting how
// long each answer took.
class Bystander {
public:
    Bystander() : connection_(xcb_connect(nullptr, nullptr)) {
        thread_ = std::thread([this] {
            xcb_connection_t* c = connection_.get();
            while (!stop_) {
                const auto start = Clock::now();
                const vexa::XcbReply<xcb_get_input_focus_reply_t> answer(
                    xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                waits_.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                // Often enough to meet every hold of a tenth of a millisecond or more, seldom
                // enough to leave the processors to the frames.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    ~Bystander() { stop(); }
    // The waits it saw, in microseconds.
    const std::vector<double>& stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return waits_;
    }

private:
    vexa::XcbConnection connection_;
    std::atomic<bool> stop_{false};
    std::vector<double> waits_;
    std::thread thread_;
};

// A window of another program: black, mapped, at the top left.
class HostWindow {
public:
    HostWindow(int width, int height) : connection_(xcb_connect(nullptr, nullptr)) {
        xcb_connection_t* c = connection_.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id_ = xcb_generate_id(c);
        const std::uint32_t black = screen->black_pixel;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &black);
        xcb_map_window(c, id_);
        const vexa::XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::uint32_t id() const { return id_; }

private:
    vexa::XcbConnection connection_;
    std::uint32_t id_ = 0;
};

// args: the control's width and height in pixels (placed in a host of the screen's size, or of
// the preview pane's 152x112 for a control of the preview's size), where it is: in another
// program's window (1) or in one of its own (0), and whether the frames are paced to the
// display's refresh (1, as the program draws) or drawn as fast as the CPU allows (0).
void FrameInHost(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool foreign = state.range(2) != 0;
    const bool preview = width < 200;
    const int hostWidth = preview ? 152 : 1024, hostHeight = preview ? 112 : 768;

    std::unique_ptr<HostWindow> host;
    std::unique_ptr<QWidget> own;
    vexa::WindowId parent = 0;
    if (foreign) {
        host = std::make_unique<HostWindow>(hostWidth, hostHeight);
        parent = host->id();
    } else {
        own = std::make_unique<QWidget>();
        own->setWindowFlags(Qt::FramelessWindowHint);
        own->setStyleSheet(QStringLiteral("background: black"));
        own->setGeometry(0, 0, hostWidth, hostHeight);
        own->show();
        parent = static_cast<vexa::WindowId>(own->winId());
    }
    // Paced as the program draws, a hold that took in the pacing sleep would keep the bystander
    // waiting for most of a refresh period; unpaced, the frames show what the hold costs them.
    vexa::gltext::RendererOptions options;
    options.paced = state.range(3) != 0;
    // Made for the nearest Depth the program's saver or preview tells its control.
    vexa::gltext::GLTextRenderer control(
        preview ? vexa::RendererKind::Preview : vexa::RendererKind::Saver,
        preview ? vexa::NearestDepth(vexa::kPreviewZoom) : vexa::settings::NearestEffectDepth(),
        parent, options);
    const float tpp = 15.0f;  // Xvfb runs at 96 dpi
    control.putHeight(static_cast<float>(height) * tpp);
    control.putWidth(static_cast<float>(width) * tpp);
    control.putLeft(static_cast<float>(hostWidth - width) / 2 * tpp);
    control.putTop(static_cast<float>(hostHeight - height) / 2 * tpp);
    control.putVisible(true);
    control.putText(preview ? vexa::theme::TitleText() : vexa::theme::MessageText(30));
    control.putColor(0xFF0000);
    QElapsedTimer timer;
    timer.start();
    while (!(control.window()->isExposed() && control.paintCount() > 0) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    timer.restart();
    while (timer.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    Bystander bystander;
    for (auto _ : state) {
        const int before = control.paintCount();
        control.putAngleX(control.getAngleX() + vexa::kTurnStep);
        control.putAngleY(control.getAngleY() + vexa::kTurnStep);
        control.putAngleZ(control.getAngleZ() + vexa::kTurnStep);
        QCoreApplication::processEvents();
        if (control.paintCount() != before + 1) {
            state.SkipWithError("the frame was not drawn");
            break;
        }
    }
    std::vector<double> waits = bystander.stop();
    std::sort(waits.begin(), waits.end());
    if (!waits.empty()) {
        double sum = 0;
        for (double w : waits) sum += w;
        state.counters["bystander_mean_us"] = sum / static_cast<double>(waits.size());
        state.counters["bystander_p99_us"] = waits[waits.size() * 99 / 100];
        state.counters["bystander_p999_us"] = waits[waits.size() * 999 / 1000];
        state.counters["bystander_max_us"] = waits.back();
        state.counters["bystander_over_1ms"] =
            static_cast<double>(waits.end() - std::upper_bound(waits.begin(), waits.end(), 1000.0));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameInHost)
    ->Args({103, 77, 0, 0})
    ->Args({103, 77, 1, 0})
    ->Args({1024, 768, 0, 0})
    ->Args({1024, 768, 1, 0})
    ->Args({103, 77, 0, 1})
    ->Args({103, 77, 1, 1})
    ->Args({1024, 768, 0, 1})
    ->Args({1024, 768, 1, 1})
    ->ArgNames({"w", "h", "foreign", "paced"})
    ->Unit(benchmark::kMillisecond)
    // The CPU time is the main thread's: the bystander's round trips would swamp the process's.
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return vexa::bench::RunOnPrivateXvfb(argc, argv); }
