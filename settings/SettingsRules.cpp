/*
 * Turns stored numbers and machine facts into the values a settings dialog shows, and works out
 * where its forms and labels go. The functions share no state: each takes what it needs from its
 * arguments and the Context. Centring multiplies pixel sizes by twips per pixel, halves the space
 * left over, and converts back where the result is wanted in pixels.
 */
#include "settings/SettingsRules.h"

#include <QWidget>

#include <algorithm>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "platform/ScreenMetrics.h"
#include "sysinfo/SystemInfo.h"

namespace vexa::settings {
namespace {

std::int16_t Checked16(std::int32_t v) {
    if (v < INT16_MIN || v > INT16_MAX) throw Failure(FailureKind::Overflow, "overflow");
    return static_cast<std::int16_t>(v);
}

}  // namespace

// Products are formed in 32 bits, where two 16-bit factors cannot overflow, then checked. Unit 1
// with number 30 gives 60 x 30 = 1800; with number 547 it gives 32820, above 32767, and throws. A
// unit of 547 throws at the first product even when number is 0.
std::int16_t ToTotalSeconds(std::int16_t number, std::int16_t unit) {
    if (unit == 0) return number;
    // Each product must fit 16 bits, as it would in 16-bit arithmetic.
    const std::int16_t perUnit = Checked16(std::int32_t{unit} * 60);
    return Checked16(std::int32_t{perUnit} * number);
}

bool IsLowEndMachine(Context& ctx) {
    SystemInfo info(ctx);
    if (!info.IsWin95()) return false;
    // 16,777,216 bytes come to 16.384 and count as low-end; 17,825,792 come to about 17.4 and do
    // not.
    const double megabytes = Int(static_cast<double>(info.TotalPhysical()) / 1024000.0);
    return megabytes < 17;
}

std::string ColorName(std::int32_t colorBits) {
    switch (colorBits) {
        case 4:
            return "16 color";
        case 8:
            return "256 color";
        case 16:
            return "16 bit color";
        case 24:
            return "24 bit color";
        default:
            return "Unknown color";
    }
}

SystemSummaryLines SystemSummary(Context& ctx) {
    SystemInfo info(ctx);
    Screen screen(ctx);
    SystemSummaryLines s;
    // Linux reports the NT family's platform id (the session owns passwords) but its own name.
    if (std::string own = ctx.platform.system.getSystemName(); !own.empty()) {
        s.osName = own;
    } else if (info.IsWin95()) {
        s.osName = "Windows 95";
    } else if (info.IsWinNT()) {
        s.osName = "Windows NT";
    } else {
        s.osName = "Linux";
    }
    s.lines[0] = "V" + DecimalText(info.OSMajorVersion()) + "." +
                 DecimalText(info.OSMinorVersion()) + "  (Build " + DecimalText(info.OSBuild()) +
                 info.OSExtraInfo() + ")";
    // The same divisor as in IsLowEndMachine, so the figure shown agrees with that rule.
    const double megabytes = Int(static_cast<double>(info.TotalPhysical()) / 1024000.0);
    s.lines[1] = DecimalText(static_cast<std::int64_t>(megabytes)) + " MB Ram";
    s.lines[2] =
        DecimalText(screen.ScreenX()) + "x" + DecimalText(screen.ScreenY()) + " resolution";
    s.lines[3] = ColorName(screen.ColorBits());
    return s;
}

std::string SystemSummaryLines::joined() const {
    return lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3];
}

void CenterForm(Context& ctx, QWidget& form) {
    ScreenMetrics& screen = ctx.platform.screen;
    const float tppX = screen.twipsPerPixelX();
    const float tppY = screen.twipsPerPixelY();
    const QRect frame = form.frameGeometry();
    const double formWidth = frame.width() * static_cast<double>(tppX);
    const double formHeight = frame.height() * static_cast<double>(tppY);
    // A monitor 15360 twips wide and a 400 pixel form at 15 twips per pixel leave 15360 - 6000 =
    // 9360, so left is 4680 twips, or pixel 312 from the monitor's edge. A larger form gives a
    // negative half, which max() raises to 0.
    const std::int32_t left = std::max(0, RoundToInt32(screen.widthTwips() - formWidth) / 2);
    const std::int32_t top = std::max(0, RoundToInt32(screen.heightTwips() - formHeight) / 2);
    // move() places the frame's top-left corner, whatever the window manager draws.
    form.move(RoundToInt32((screen.leftTwips() + static_cast<float>(left)) / tppX),
              RoundToInt32((screen.topTwips() + static_cast<float>(top)) / tppY));
}

std::int16_t CenterLabelOnForm(Context& ctx, const QWidget& label, const QWidget& form) {
    const float tpp = ctx.platform.screen.twipsPerPixelX();
    const std::int16_t t = RoundToInt16(tpp);
    const double formWidthTwips = form.frameGeometry().width() * static_cast<double>(tpp);
    // The label's width stays in pixels, so the form's is divided back by t first: 400 and 100
    // pixels give 150. A label wider than the form gives a negative result.
    return static_cast<std::int16_t>(RoundToInt16(formWidthTwips / t - label.width()) / 2);
}

std::int16_t CenterLabelInTab(Context& ctx, const QWidget& label, const QWidget& tab) {
    const float tpp = ctx.platform.screen.twipsPerPixelX();
    const std::int16_t t = RoundToInt16(tpp);
    const std::int16_t w = RoundToInt16(static_cast<double>(tab.width()) * t);
    const double labelTwips = label.width() * static_cast<double>(tpp);
    // Both widths are in twips here: at 15 per pixel, 6000 - 1500 halves to 2250.
    return static_cast<std::int16_t>(RoundToInt16(w - labelTwips) / 2);
}

}  // namespace vexa::settings
