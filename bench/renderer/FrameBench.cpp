// One frame of the saver on llvmpipe: an animation step's puts, then one pass over the event
// queue, in which the control draws and swaps. The screen is a private 1024x768 Xvfb, and
// llvmpipe gets the threads the program gives it (LP_NUM_THREADS, set before OpenGL loads;
// run with LP_NUM_THREADS=N to try another count).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/renderer/XvfbBenchMain.h"
#include "controls/renderer/GLTextRenderer.h"
#include "controls/renderer/SoftwareGL.h"
#include "core/Swing.h"
#include "settings/store/Effects.h"
#include "settings/store/SettingsTable.h"
#include "theme/Messages.h"

namespace {

// args: control width and height in pixels, multisampling, paced to the refresh rate (1) or
// drawn as fast as the CPU allows (0), the kind of control (0 saver, 1 preview)
void SaverFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto kind = state.range(4) == 1 ? vexa::RendererKind::Preview : vexa::RendererKind::Saver;
    QWidget screen;
    screen.setWindowFlags(Qt::FramelessWindowHint);
    screen.setStyleSheet(QStringLiteral("background: black"));
    screen.setGeometry(0, 0, 1024, 768);
    screen.show();

    vexa::gltext::RendererOptions options;
    options.samples = static_cast<int>(state.range(2));
    options.paced = state.range(3) != 0;
    // Made for the nearest Depth the program's saver or preview tells its control.
    const double nearest = kind == vexa::RendererKind::Saver
                               ? vexa::settings::NearestEffectDepth()
                               : vexa::NearestDepth(vexa::kPreviewZoom);
    vexa::gltext::GLTextRenderer control(kind, nearest, static_cast<vexa::WindowId>(screen.winId()),
                                         options);
    const float tpp = 15.0f;  // Xvfb runs at 96 dpi
    control.putHeight(static_cast<float>(height) * tpp);
    control.putWidth(static_cast<float>(width) * tpp);
    control.putLeft(static_cast<float>(1024 - width) / 2 * tpp);
    control.putTop(static_cast<float>(768 - height) / 2 * tpp);
    control.putBackColor(0);
    control.putSetupFlag(false);
    control.ZOrder(1);
    control.putVisible(true);
    control.putText(vexa::theme::MessageText(30));
    control.putColor(0xFF0000);
    QElapsedTimer timer;
    timer.start();
    while (!(control.window()->isExposed() && control.paintCount() > 0) && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Late expose events of the new window are drawn at once; let them pass before counting.
    timer.restart();
    while (timer.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The swing of the saver's default effect.
    const vexa::ZoomBounds swing =
        vexa::settings::EffectAt(*vexa::settings::kEffect.saverDefault)->zoom;
    double zoom = -vexa::kZoomStep;
    for (auto _ : state) {
        const int before = control.paintCount();
        control.putAngleX(control.getAngleX() + vexa::kTurnStep);
        control.putAngleY(control.getAngleY() + vexa::kTurnStep);
        control.putAngleZ(control.getAngleZ() + vexa::kTurnStep);
        if (control.getDepth() < swing.low) zoom = vexa::kZoomStep;
        if (control.getDepth() > swing.high) zoom = -vexa::kZoomStep;
        control.putDepth(control.getDepth() + zoom);
        QCoreApplication::processEvents();
        if (control.paintCount() != before + 1) {
            state.SkipWithError("the frame was not drawn");
            break;
        }
    }
    state.counters["samples"] = control.window()->format().samples();
    state.counters["software"] =
        static_cast<vexa::gltext::GLTextWindow*>(control.window())->softwareRenderer();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(control.mesh()->vertices.size() / 3);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.counters["lp_threads"] = threads ? std::atoi(threads) : -1;
}
BENCHMARK(SaverFrame)
    ->Args({1024, 768, 0, 0, 0})
    ->Args({1024, 768, 4, 0, 0})
    ->Args({614, 460, 0, 0, 0})
    ->Args({614, 460, 4, 0, 0})
    ->Args({1024, 768, 0, 1, 0})
    ->Args({614, 460, 0, 1, 0})
    ->Args({103, 77, 4, 0, 1})
    ->Args({103, 77, 0, 0, 1})
    ->ArgNames({"w", "h", "samples", "paced", "preview"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return vexa::bench::RunOnPrivateXvfb(argc, argv); }
