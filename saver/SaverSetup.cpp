#include <algorithm>
#include <array>
#include <string>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/Swing.h"
#include "core/TextColor.h"
#include "platform/Clock.h"
#include "platform/ResolutionChanger.h"
#include "platform/SaverWindow.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/TextRenderer.h"
#include "saver/FrmSaver.h"
#include "saver/Saver.h"
#include "settings/store/Effects.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"
#include "theme/Messages.h"
#include "theme/OwnMessages.h"
#include "theme/SelectMessage.h"

namespace vexa::saver {
namespace {

// An entry as a message names it: "KEY" in [SECTION] of FILE.
std::string EntryName(Context& ctx, const char* section, const std::string& key) {
    const std::string file = ctx.platform.store.location(settings::kAppName);
    return "\"" + key + "\" in [" + section + "]" + (file.empty() ? "" : " of " + file);
}

// Runs step, and a failure in it names the interval entry whose seconds it was working on.
template <class Step>
auto ForInterval(Context& ctx, const settings::Setting& total, std::int32_t seconds, Step step) {
    try {
        return step();
    } catch (const Failure& f) {
        throw Failure(f.kind(), std::string(f.what()) + ": " +
                                    EntryName(ctx, total.section, total.key) + " is " +
                                    std::to_string(seconds) + " seconds");
    }
}

// Says why a run ended before it began, where someone can be told.
void TellNotStarted(Context& ctx, const Failure& f) {
    if (ctx.tell) ctx.tell(std::string(f.what()) + "; the saver did not start");
}

// Pause after each frame for speeds 1 (slowest) to 9.
constexpr std::array<std::int16_t, 10> kSpeedDelayMs = {0,   1000, 700, 400, 200,
                                                        150, 100,  50,  25,  1};

// Share of the screen for viewports 0 to 4.
constexpr std::array<float, 5> kViewportFractions = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};

// Counts the enabled colours. Two or more switch on random choice, a single one is used
// throughout, and none falls back to blue. After the loop colorIndex holds the last enabled
// colour, which is the right one when the count is 1.
void ChooseFirstColor(Context& ctx) {
    SaverState& state = ctx.state;
    state.randomColors = false;
    int count = 0;
    for (std::int16_t i = 1; i <= kColorCount; ++i) {
        // Only exactly 1 enables a colour; a stored 2 or -1 counts as off.
        if (ctx.settings.colorEnabled[static_cast<std::size_t>(i)] == 1) {
            ++count;
            state.colorIndex = i;
        }
    }
    if (count >= 2) {
        state.randomColors = true;
        state.colorIndex = 8;
        // Index and flag are in place before PickNextColor, which receives them through ctx.
        state.firstColorPending = true;
        PickNextColor(ctx);
    } else if (count == 1) {
        ApplyColorIndex(ctx, state.colorIndex);
    } else {
        // Only a hand-edited store allows no colour at all; the text still has to show.
        const std::int16_t blue = static_cast<std::int16_t>(TextColor::Blue);
        ApplyColorIndex(ctx, blue);
    }
}

void SetMotion(SaverState& state, std::int16_t effect) {
    state.zoomStep = -kZoomStep;
    state.rotateX = state.rotateY = state.rotateZ = true;
    state.rotationStep = kTurnStep;
    state.zoomStepSize = -kZoomStep;
    // An effect the table does not have (a hand-edited store) turns all three axes and keeps the
    // bounds as they were.
    const settings::Effect* e = settings::EffectAt(effect);
    if (!e) return;
    state.zoomLow = e->zoom.low;
    state.zoomHigh = e->zoom.high;
    state.rotateX = e->turnX;
    state.rotateY = e->turnY;
    state.rotateZ = e->turnZ;
}

void LowerResolution(Context& ctx, ResolutionChanger& resChange) {
    SaverState& state = ctx.state;
    state.resolutionLowered = false;
    std::int16_t width = 0;
    std::int16_t height = 0;
    if (ctx.settings.autoRes == 1) {
        width = 800;
        height = 600;
    } else if (ctx.settings.autoRes == 2) {
        width = 640;
        height = 480;
    } else {
        return;
    }
    state.savedScreenWidth = resChange.CurrentWidth();
    state.savedScreenHeight = resChange.CurrentHeight();
    // Only the width decides; a screen as narrow as the target is left alone.
    if (state.savedScreenWidth > width) {
        try {
            resChange.ChangeResolution(width, height);
        } catch (const Failure& f) {
            if (f.kind() != FailureKind::ModeRefused) throw;
            // The display refused and kept its mode (Xwayland, a compositor that cannot scale):
            // the run goes on at the full size, and says so.
            if (ctx.tell)
                ctx.tell(std::string(f.what()) + "; the saver goes on at " +
                         std::to_string(state.savedScreenWidth) + "x" +
                         std::to_string(state.savedScreenHeight));
            return;
        }
        state.resolutionLowered = true;
    }
}

// The timer control takes no negative interval.
void SetTimerInterval(Timer& timer, std::int32_t ms) {
    // An entry of -11 seconds gets here: -1.1 rounds down to -2, plus 1 is -1, which makes -1000
    // ms.
    if (ms < 0) throw Failure(FailureKind::Argument, "a timer interval cannot be negative");
    timer.setInterval(ms);
}

}  // namespace

// Gives a tenth of the seconds, rounded down, plus one second, and at most a minute: 30 seconds
// give 3 + 1 = 4, so 4000 ms, and from 590 seconds on the result is 60000 ms.
std::int32_t ChangeTimerIntervalMs(std::int32_t seconds) {
    // The 16-bit conversion comes before the cap, so 327670 seconds make 32768 and fail as an
    // overflow; they do not become 60.
    std::int16_t period = RoundToInt16(Int(seconds / 10.0) + 1);
    if (period > 60) period = 60;
    return static_cast<std::int32_t>(period) * 1000;
}

double NearestSwingDepth(const SaverState& state) {
    return std::max(settings::NearestEffectDepth(), NearestDepth({state.zoomLow, state.zoomHigh}));
}

void LoadSaverSettings(Context& ctx) {
    SaverSettings& settings = ctx.settings;
    try {
        for (const settings::Setting& entry : settings::kSettings) {
            if (!entry.saverDefault) continue;
            const std::string text =
                settings::GetSetting(ctx, settings::kAppName, entry.section, entry.key,
                                     DecimalText(*entry.saverDefault));
            settings::SetField(
                settings, entry,
                settings::ReadAtWidth(entry, text, EntryName(ctx, entry.section, entry.key)));
        }
        settings.settingsLoaded = true;
    } catch (const Failure& f) {
        settings.settingsLoaded = false;
        TellNotStarted(ctx, f);
    }
}

void StartSaverRun(Context& ctx) {
    SaverState& state = ctx.state;
    const SaverSettings& settings = ctx.settings;
    state.messageCount = theme::kMessageCount;
    LoadSaverSettings(ctx);
    if (!settings.settingsLoaded) {
        state.aborted = true;
        return;
    }
    state.aborted = false;
    FrmSaver& form = frmSaver(ctx);
    try {
        // The user's messages, where there are any, and the theme's otherwise.
        state.messageCount = theme::LoadMessages(ctx);
        state.messageIndex = 1;
        theme::SelectMessage(ctx, state.messageIndex);

        ChooseFirstColor(ctx);
        form.GLText->putColor(state.currentColor);

        if (settings.speed >= 1 && settings.speed <= 9)
            state.baseDelayMs = kSpeedDelayMs[static_cast<std::size_t>(settings.speed)];
        state.frameDelayMs = state.baseDelayMs;
        if (settings.reduce != 0) form.trmReduce->setEnabled(true);

        SetMotion(state, settings.effect);
        if (settings.viewport >= 0 && settings.viewport <= 4)
            state.sizeFraction = kViewportFractions[static_cast<std::size_t>(settings.viewport)];

        LowerResolution(ctx, *form.ResChange);

        PlaceTextControl(ctx);
        if (state.aborted) return;

        // Both periods first: an overflow in either leaves both timers untouched.
        const std::int32_t textMs =
            ForInterval(ctx, settings::kTextTotSec, settings.textIntervalSec,
                        [&] { return ChangeTimerIntervalMs(settings.textIntervalSec); });
        const std::int32_t colorMs =
            ForInterval(ctx, settings::kColorTotSec, settings.colorIntervalSec,
                        [&] { return ChangeTimerIntervalMs(settings.colorIntervalSec); });

        ForInterval(ctx, settings::kTextTotSec, settings.textIntervalSec,
                    [&] { SetTimerInterval(*form.tmrText, textMs); });
        form.tmrText->setEnabled(true);
        state.lastTextChangeMs = ctx.platform.clock.milliseconds();
        CheckShownTime(ctx);
        if (!state.randomColors) {
            state.colorWithText = false;
            return;
        }
        if (settings.colorIntervalSec == settings.textIntervalSec) {
            state.colorWithText = true;
            return;
        }
        ForInterval(ctx, settings::kColorTotSec, settings.colorIntervalSec,
                    [&] { SetTimerInterval(*form.tmrColor, colorMs); });
        form.tmrColor->setEnabled(true);
        state.lastColorChangeMs = ctx.platform.clock.milliseconds();
        state.colorWithText = false;
    } catch (const Failure& f) {
        state.aborted = true;
        TellNotStarted(ctx, f);
    }
}

// Sizes the text control to sizeFraction of the screen, centres it on the primary monitor and
// shows it. A Failure does not leave this method; it becomes state.aborted.
void PlaceTextControl(Context& ctx) {
    SaverState& state = ctx.state;
    try {
        ScreenMetrics& screen = ctx.platform.screen;
        const double sh = screen.heightTwips();
        const double sw = screen.widthTwips();
        // The products are exact in double and rounded down from there (9000 x 0.7f is 6299).
        // Sizes are 32-bit: a 2560-pixel screen at 90 % is 34 559 twips wide, beyond 16 bits.
        const std::int32_t h = RoundToInt32(Int(sh * static_cast<double>(state.sizeFraction)));
        const std::int32_t w = RoundToInt32(Int(sw * static_cast<double>(state.sizeFraction)));
        FrmSaver& form = frmSaver(ctx);
        // "The screen" is the primary monitor; on a window over several monitors its place is
        // added. With one monitor it is at 0, 0.
        const TwipsRect primary = form.window->primaryArea();
        TextRenderer& glText = *form.GLText;
        glText.putHeight(static_cast<float>(h));
        glText.putWidth(static_cast<float>(w));
        // sw is a double, so half a twip survives: 15360 wide at 0.9f gives w = 13823 and a left
        // margin of 768.5.
        glText.putLeft(static_cast<float>(primary.left + (sw - w) / 2));
        glText.putTop(static_cast<float>(primary.top + (sh - h) / 2));
        glText.putBackColor(0);
        glText.putSetupFlag(false);
        glText.ZOrder(1);
        // Shown last, once size, place and background are set.
        glText.putVisible(true);
    } catch (const Failure&) {
        state.aborted = true;
    }
}

}  // namespace vexa::saver
