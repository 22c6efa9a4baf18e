#include "platform/x11/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/Failure.h"

namespace vexa::x11 {
namespace {

QScreen& Primary() {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (!screen) throw Failure(FailureKind::Platform, "there is no screen to measure");
    return *screen;
}

float TwipsPerPixel(qreal dotsPerInch) {
    return dotsPerInch > 0 ? static_cast<float>(1440.0 / dotsPerInch) : 15.0f;
}

}  // namespace

float QtScreenMetrics::twipsPerPixelX() { return TwipsPerPixel(Primary().logicalDotsPerInch()); }
float QtScreenMetrics::twipsPerPixelY() { return TwipsPerPixel(Primary().logicalDotsPerInch()); }

float QtScreenMetrics::widthTwips() {
    return static_cast<float>(Primary().size().width()) * twipsPerPixelX();
}

float QtScreenMetrics::heightTwips() {
    return static_cast<float>(Primary().size().height()) * twipsPerPixelY();
}

}  // namespace vexa::x11
