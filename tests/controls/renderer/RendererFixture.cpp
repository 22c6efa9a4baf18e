/*
 * Shows a black host window, puts a text control inside it and reads the result back from the
 * screen. SetUp makes the host, makeControl creates a control on the host's native window id and
 * returns only after waiting for a picture, and frame grabs what the display then shows. A test
 * may place and show a control by itself, using place and waitForPaint in the same order.
 */
#include "tests/controls/renderer/RendererFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/Swing.h"
#include "settings/store/Effects.h"

namespace vexa::gltext::test {

HostWidget::HostWidget() {
    setWindowFlags(Qt::FramelessWindowHint);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
}

void HostWidget::mousePressEvent(QMouseEvent* event) {
    ++presses;
    QWidget::mousePressEvent(event);
}

// A twip is 1/1440 inch, so a screen of 96 dots per inch gives 15 twips per pixel.
double TwipsPerPixel() { return 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch(); }

double ProgramNearestDepth(RendererKind kind) {
    return kind == RendererKind::Saver ? settings::NearestEffectDepth()
                                       : NearestDepth(kPreviewZoom);
}

void RendererFixture::SetUp() {
    host = std::make_unique<HostWidget>();
    host->setGeometry(0, 0, 640, 480);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
}

// The control was made on the host's window id, so it is destroyed while that window still exists.
void RendererFixture::TearDown() {
    control.reset();
    host.reset();
    QCoreApplication::processEvents();
}

void RendererFixture::place(TextRenderer& c, QRect rect) {
    const double tpp = TwipsPerPixel();
    c.putHeight(static_cast<float>(rect.height() * tpp));
    c.putWidth(static_cast<float>(rect.width() * tpp));
    c.putLeft(static_cast<float>(rect.left() * tpp));
    c.putTop(static_cast<float>(rect.top() * tpp));
}

std::unique_ptr<GLTextRenderer> RendererFixture::makeControl(QWidget& h, QRect rect,
                                                             RendererKind kind,
                                                             RendererOptions options) {
    auto c = std::make_unique<GLTextRenderer>(kind, ProgramNearestDepth(kind),
                                              static_cast<WindowId>(h.winId()), options);
    place(*c, rect);
    c->putBackColor(0);
    c->putSetupFlag(false);
    c->ZOrder(1);
    c->putVisible(true);
    // ASSERT_TRUE cannot be used here because it returns void; after a timeout the test goes on
    // with the control.
    EXPECT_TRUE(waitForPaint(*c));
    return c;
}

// Counts from the moment of the call, so a picture drawn earlier does not satisfy it.
bool RendererFixture::waitForPaint(GLTextRenderer& c) {
    const int before = c.paintCount();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (c.paintCount() > before && c.window() && c.window()->isExposed()) return true;
    }
    return false;
}

QImage RendererFixture::frame() {
    QCoreApplication::processEvents();
    // Lets the X server catch up with the requests already sent before the window is read.
    QGuiApplication::sync();
    return GrabWindow(host->winId());
}

}  // namespace vexa::gltext::test
