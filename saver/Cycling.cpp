#include <cmath>

#include "context/Context.h"
#include "core/Numbers.h"
#include "core/TextColor.h"
#include "platform/Clock.h"
#include "platform/TextRenderer.h"
#include "saver/FrmSaver.h"
#include "saver/Saver.h"
#include "theme/OwnMessages.h"
#include "theme/SelectMessage.h"

namespace vexa::saver {
namespace {

// Milliseconds since an earlier reading of the counter. The counter wraps after 2^32 ms (about
// 49.7 days); the unsigned difference is right across the wrap.
std::int64_t ElapsedMs(Context& ctx, std::uint32_t since) {
    const std::uint32_t now = ctx.platform.clock.milliseconds();
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(now - since));
}

bool IsEnabled(const SaverSettings& settings, std::int16_t index) {
    return index >= 1 && index <= kColorCount &&
           settings.colorEnabled[static_cast<std::size_t>(index)] == 1;
}

}  // namespace

void CheckTextChange(Context& ctx) {
    SaverState& state = ctx.state;
    if (ElapsedMs(ctx, state.lastTextChangeMs) <
        static_cast<std::int64_t>(ctx.settings.textIntervalSec) * 1000)
        return;
    state.messageIndex = RoundToInt16(state.messageIndex + 1.0);
    theme::SelectMessage(ctx, state.messageIndex);
    // The next change shows message 1 again.
    if (state.messageIndex == state.messageCount) state.messageIndex = 0;
    state.lastTextChangeMs = ctx.platform.clock.milliseconds();
    CheckShownTime(ctx);
}

void CheckShownTime(Context& ctx) {
    const std::int32_t untilChange = theme::RefreshShownTime(ctx);
    Timer& timer = *frmSaver(ctx).tmrClock;
    if (untilChange < 0) {
        if (timer.enabled()) timer.setEnabled(false);
        return;
    }
    timer.setInterval(untilChange);
    if (!timer.enabled()) timer.setEnabled(true);
}

void CheckColorChange(Context& ctx) {
    SaverState& state = ctx.state;
    if (ElapsedMs(ctx, state.lastColorChangeMs) <
        static_cast<std::int64_t>(ctx.settings.colorIntervalSec) * 1000)
        return;
    PickNextColor(ctx);
    frmSaver(ctx).GLText->putColor(state.currentColor);
    state.lastColorChangeMs = ctx.platform.clock.milliseconds();
}

void PickNextColor(Context& ctx) {
    const SaverSettings& settings = ctx.settings;
    SaverState& state = ctx.state;
    const std::int16_t blue = static_cast<std::int16_t>(TextColor::Blue);
    if (IsEnabled(settings, blue) && state.firstColorPending) {
        ApplyColorIndex(ctx, blue);
        state.firstColorPending = false;
        return;
    }
    // Without another allowed colour no draw could ever succeed.
    bool another = false;
    for (std::int16_t i = 1; i <= kColorCount; ++i)
        if (i != state.colorIndex && IsEnabled(settings, i)) another = true;
    if (!another) return;

    RandomSource& random = ctx.platform.random;
    std::int16_t index = 0;
    do {
        random.reseedFromClock();
        const float r = random.next();
        const float scaled = r * 7.0f + 1.0f;  // single precision, as the draw always was
        index = static_cast<std::int16_t>(std::floor(scaled));
    } while (index == state.colorIndex || !IsEnabled(settings, index));
    ApplyColorIndex(ctx, index);
}

void ApplyColorIndex(Context& ctx, std::int16_t index) {
    if (index < 1 || index > kColorCount) return;
    ctx.state.currentColor = kTextColorValues[static_cast<std::size_t>(index)];
    ctx.state.colorIndex = index;
}

}  // namespace vexa::saver
