#include "platform/x11/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/Failure.h"
#include "platform/Types.h"
#include "platform/kit/QtX11.h"
#include "platform/x11/MonitorLayout.h"

namespace vexa::x11 {

namespace {

QScreen& Primary() {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (!screen) throw Failure(FailureKind::Platform, "there is no screen to measure");
    return *screen;
}

// Qt's screen learns of a new mode only when a later pass over the event queue handles the
// server's notice of it, and the saver places its text right after it lowered the resolution.
// So the primary monitor's size is asked of the server, in device pixels, and turned into Qt's
// logical pixels with the scale of Qt's screen of that name (the primary's where none is).
QSizeF LogicalSize(QScreen& primary) {
    const auto layout = ReadMonitorLayout(QtXDisplay());
    if (!layout) return primary.size();
    QScreen* screen = &primary;
    if (const MonitorInfo* m = layout->primary()) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name().toStdString() == m->name) screen = s;
    }
    const DeviceRect area = layout->primaryArea();
    const qreal ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    // Not rounded: twips are finer than logical pixels, so a monitor of an odd number of device
    // pixels at a scale of 2 keeps its exact size.
    return QSizeF(area.width / ratio, area.height / ratio);
}

}  // namespace

float QtScreenMetrics::twipsPerPixelX() {
    return static_cast<float>(TwipsPerPixel(Primary().logicalDotsPerInch()));
}
float QtScreenMetrics::twipsPerPixelY() {
    return static_cast<float>(TwipsPerPixel(Primary().logicalDotsPerInch()));
}

float QtScreenMetrics::widthTwips() {
    return static_cast<float>(LogicalSize(Primary()).width()) * twipsPerPixelX();
}

float QtScreenMetrics::leftTwips() {
    return static_cast<float>(Primary().geometry().x()) * twipsPerPixelX();
}

float QtScreenMetrics::topTwips() {
    return static_cast<float>(Primary().geometry().y()) * twipsPerPixelY();
}

float QtScreenMetrics::heightTwips() {
    return static_cast<float>(LogicalSize(Primary()).height()) * twipsPerPixelY();
}

}  // namespace vexa::x11
