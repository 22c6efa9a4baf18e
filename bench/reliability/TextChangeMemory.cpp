/*
 * Drives one text renderer through a long run of changes to its text, colour, angles and depth,
 * and reads the process's resident memory around and during the run, so that growth shows as the
 * gap between the settled and final figures. Each change pumps the Qt event queue until the
 * renderer has painted, so a run needs a live QGuiApplication. The warm-up changes go through the
 * same steps first and stay out of the counts and the time.
 */
#include "bench/reliability/TextChangeMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "controls/renderer/GLTextRenderer.h"
#include "core/Swing.h"
#include "core/TextColor.h"
#include "settings/store/Effects.h"
#include "settings/store/SettingsTable.h"
#include "theme/Messages.h"

namespace vexa::reliability {
namespace {

// The control draws when the event queue is pumped; one change, one picture.
bool Drawn(gltext::GLTextRenderer& control, int before) {
    // Gives up after two seconds without a new paint and returns false, so a stalled renderer
    // slows the run but cannot hang it.
    QElapsedTimer wait;
    wait.start();
    while (control.paintCount() == before && wait.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return control.paintCount() > before;
}

}  // namespace

// The second field of statm is the resident size in pages: with 4096-byte pages, 25000 pages give
// 25000 * 4 = 100000 KiB. Returns -1 when the file cannot be opened or parsed.
long ResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

TextChangeMemory MeasureTextChanges(int changes, int warmup) {
    TextChangeMemory result;
    // A small black window stands for the saver's; the size of the picture does not change what
    // a text change allocates.
    QWindow screen;
    screen.setSurfaceType(QSurface::RasterSurface);
    screen.setFlags(Qt::FramelessWindowHint);
    screen.setGeometry(0, 0, 320, 240);
    screen.show();

    gltext::RendererOptions options;
    options.paced = false;  // pacing only sleeps between pictures
    // Declared after the window, so it is destroyed first, while the window whose id it was given
    // still exists.
    gltext::GLTextRenderer control(RendererKind::Saver, settings::NearestEffectDepth(),
                                   static_cast<WindowId>(screen.winId()), options);
    const QScreen* s = QGuiApplication::primaryScreen();
    // Twips per pixel: at 96 dpi 1440 / 96 = 15, so the height of 240 pixels becomes 3600 twips.
    const float twips = static_cast<float>(1440.0 / (s ? s->logicalDotsPerInch() : 96.0));
    control.putHeight(240 * twips);
    control.putWidth(320 * twips);
    control.putLeft(0);
    control.putTop(0);
    control.putBackColor(0);
    control.putSetupFlag(false);
    control.ZOrder(1);
    control.putVisible(true);

    // The swing of the saver's default effect.
    const ZoomBounds swing = settings::EffectAt(*settings::kEffect.saverDefault)->zoom;
    double zoom = -kZoomStep;
    int n = 0;
    auto change = [&] {
        // Both run from 1 and wrap separately; entry 0 of the colour table is never picked.
        const auto message = static_cast<std::int16_t>(1 + n % theme::kMessageCount);
        const auto color = static_cast<std::size_t>(1 + n % kColorCount);
        ++n;
        // Read ahead of the setters, so that a paint made during one of them counts too.
        const int before = control.paintCount();
        control.putText(theme::MessageText(message));
        control.putColor(static_cast<std::int32_t>(kTextColorValues[color]));
        control.putAngleX(control.getAngleX() + kTurnStep);
        control.putAngleY(control.getAngleY() + kTurnStep);
        control.putAngleZ(control.getAngleZ() + kTurnStep);
        // The depth turns round only once it is past a bound.
        if (control.getDepth() < swing.low) zoom = kZoomStep;
        if (control.getDepth() > swing.high) zoom = -kZoomStep;
        control.putDepth(control.getDepth() + zoom);
        return Drawn(control, before);
    };

    for (int i = 0; i < warmup; ++i) change();
    result.settledKiB = ResidentKiB();
    result.peakKiB = result.settledKiB;
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < changes; ++i) {
        if (change()) ++result.drawn;
        ++result.changes;
        // With 250 changes this samples after the 1st, 101st and 201st; a peak between samples
        // goes unseen.
        if (i % 100 == 0) result.peakKiB = std::max(result.peakKiB, ResidentKiB());
    }
    result.seconds = static_cast<double>(took.elapsed()) / 1000.0;
    result.finalKiB = ResidentKiB();
    result.peakKiB = std::max(result.peakKiB, result.finalKiB);
    return result;
}

}  // namespace vexa::reliability
