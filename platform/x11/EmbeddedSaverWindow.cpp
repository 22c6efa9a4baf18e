/*
 * Lets the saver use another program's window as its screen: the area in twips is worked out
 * afresh from the host's current size on each request, and the host's destruction becomes the
 * saver's close request.
 */
#include "platform/x11/EmbeddedSaverWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace vexa::x11 {
namespace {

double DevicePixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen or a positive ratio, device pixels count as logical ones.
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

EmbeddedSaverWindow::EmbeddedSaverWindow(ForeignWindow& host) : host_(host) {
    host_.setGoneHandler([this] {
        // Called through a copy, since the callback may destroy this window and handlers_ with it.
        auto closeRequested = handlers_.closeRequested;
        if (closeRequested) closeRequested();
    });
}

// The handler captured this, so the host, which must outlive the window, has to drop it.
EmbeddedSaverWindow::~EmbeddedSaverWindow() { host_.setGoneHandler(nullptr); }

void EmbeddedSaverWindow::setHandlers(SaverWindowHandlers handlers) {
    handlers_ = std::move(handlers);
    // Gone already: the close request is due now.
    if (host_.gone() && handlers_.closeRequested) handlers_.closeRequested();
}

TwipsRect EmbeddedSaverWindow::primaryArea() {
    EmbeddedScreenMetrics metrics(host_);
    return {0, 0, metrics.widthTwips(), metrics.heightTwips()};
}

std::unique_ptr<SaverWindow> EmbeddedWindowSystem::createSaverWindow(const std::string&) {
    return std::make_unique<EmbeddedSaverWindow>(host_);
}

std::int32_t EmbeddedCursor::showCursor(bool show) {
    if (show && count_ < std::numeric_limits<std::int32_t>::max()) ++count_;
    if (!show && count_ > std::numeric_limits<std::int32_t>::min()) --count_;
    return count_;
}

float EmbeddedScreenMetrics::widthTwips() {
    // At ratio 2, a host 3840 pixels wide counts as 1920 logical pixels.
    return static_cast<float>(host_.width() / DevicePixelRatio()) * twipsPerPixelX();
}

float EmbeddedScreenMetrics::heightTwips() {
    return static_cast<float>(host_.height() / DevicePixelRatio()) * twipsPerPixelY();
}

}  // namespace vexa::x11
