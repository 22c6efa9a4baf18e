// At a device pixel ratio of 2 the picture has twice the pixels each way, and the text fills
// the same share of the control as at 1.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "tests/controls/renderer/RendererFixture.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

using HighDpi = RendererFixture;

TEST_F(HighDpi, TextFillsTheControlInDevicePixels) {
    ASSERT_EQ(host->devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 not in effect";
    control = makeControl(*host, area);
    control->putText(theme::MessageText(30));
    const QImage picture = frame();
    SavePicture(picture, QStringLiteral("high-dpi"));
    const qreal ratio = picture.devicePixelRatio() > 1 ? picture.devicePixelRatio() : 2.0;
    ASSERT_GE(picture.width(), 640 * ratio);
    const QRect device(area.topLeft() * ratio, area.size() * ratio);
    const Ink ink = MeasureInk(picture, device, 0);
    EXPECT_EQ(ink.bands(), 3);
    EXPECT_GT(ink.box.width(), 0.85 * device.width());
    EXPECT_NEAR(QRectF(ink.box).center().x(), QRectF(device).center().x(), 0.02 * device.width());
    EXPECT_NEAR(QRectF(ink.box).center().y(), QRectF(device).center().y(), 0.04 * device.height());
}

}  // namespace
}  // namespace vexa::gltext::test
