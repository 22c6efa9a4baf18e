// LoadSaverSettings with any texts in the fourteen entries it reads (one input line per entry,
// in reading order; see FuzzSupport.h). settingsLoaded is false exactly when some entry does not
// fit its field's width or the store fails; the fields read before that keep their new values
// and the others keep what they held. Then a saver run is set up and animated for a while on the
// same context: nothing may crash, and the run keeps its few invariants, across the wrap of the
// millisecond counter too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/TextColor.h"
#include "fuzz/FuzzSupport.h"
#include "platform/fake/FakePlatform.h"
#include "saver/FrmSaver.h"
#include "saver/Saver.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"

namespace vexa::fuzz {
namespace {

// The saver's entries in the order it reads them.
constexpr std::size_t kSaverCount = static_cast<std::size_t>(
    std::count_if(settings::kSettings.begin(), settings::kSettings.end(),
                  [](const settings::Setting& s) { return s.saverDefault.has_value(); }));
constexpr std::array<settings::Setting, kSaverCount> kEntries = [] {
    std::array<settings::Setting, kSaverCount> entries{};
    std::size_t n = 0;
    for (const settings::Setting& s : settings::kSettings) {
        if (s.saverDefault) entries[n++] = s;
    }
    return entries;
}();

bool Wide(std::size_t i) { return kEntries[i].width() == settings::Width::Bits32; }

std::int64_t Field(const SaverSettings& s, std::size_t i) {
    return settings::FieldValue(s, kEntries[i]);
}

// Values no field starts with, one per entry, so an untouched field is recognised.
std::int64_t Sentinel(std::size_t i) {
    return Wide(i) ? 0x5EED0000 + static_cast<std::int64_t>(i)
                   : 0x7A00 + static_cast<std::int64_t>(i);
}

void FillWithSentinels(SaverSettings& s) {
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        settings::SetField(s, kEntries[i], static_cast<std::int32_t>(Sentinel(i)));
}

struct Expected {
    std::size_t failAt = kEntries.size();  // the entry whose reading fails; size() when none
    // Entries from failAt on stay 0 here; CheckLoad compares those fields with their sentinels
    // instead.
    std::array<std::int64_t, kEntries.size()> values{};
};

Expected Expect(const std::vector<StoreText>& texts) {
    Expected e;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (texts[i].kind == StoreText::Fails) {
            e.failAt = i;
            return e;
        }
        const std::string text = texts[i].kind == StoreText::Missing
                                     ? DecimalText(*kEntries[i].saverDefault)
                                     : texts[i].text;
        try {
            e.values[i] = Wide(i) ? std::int64_t{ReadInt32(text)} : std::int64_t{ReadInt16(text)};
        } catch (const Failure&) {
            e.failAt = i;
            return e;
        }
    }
    return e;
}

void Prepare(fake::FakePlatform& fake, const std::vector<StoreText>& texts) {
    // A failure planned for an earlier load may still be waiting, for example when a text that
    // does not fit stopped that load before the failing read.
    fake.log.clearFailures();
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (texts[i].kind == StoreText::Text)
            fake.store.set(kEntries[i].section, kEntries[i].key, texts[i].text);
        if (texts[i].kind == StoreText::Fails) {
            // The last argument is the number of reads that succeed first: a failure on Red, row
            // 3, lets three reads through. Later rows need no text, because the load does not get
            // that far.
            fake.log.failOn("store.get", 1, static_cast<int>(i));
            break;
        }
    }
}

std::string Describe(std::size_t i) { return std::string("entry \"") + kEntries[i].key + "\""; }

void CheckLoad(const SaverSettings& s, const Expected& e) {
    const bool complete = e.failAt == kEntries.size();
    // Describe indexes the table, so it may run only when failAt is a real row and not the 14 that
    // means no failure.
    FUZZ_EXPECT(s.settingsLoaded == complete,
                complete ? "every entry fits, yet settingsLoaded is false"
                         : Describe(e.failAt) + " fails, yet settingsLoaded is true");
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        // With failAt 9, rows 0 to 8 must hold their new values and Speed must still be 0x7A09.
        const std::int64_t want = i < e.failAt ? e.values[i] : Sentinel(i);
        FUZZ_EXPECT(Field(s, i) == want,
                    Describe(i) + (i < e.failAt ? " read before the failure has not its new value"
                                                : " at or after the failure was changed"));
    }
}

// The change interval's timer period fits 16 bits and is not negative.
bool TimerPeriodFits(std::int32_t seconds) { return seconds >= -10 && seconds <= 327669; }

void CheckSetup(fake::FakePlatform& fake, Context& ctx, bool loaded) {
    const SaverSettings& s = ctx.settings;
    const SaverState& state = ctx.state;
    FUZZ_EXPECT(s.settingsLoaded == loaded, "the run reads the settings as the load did");
    if (!loaded) {
        FUZZ_EXPECT(state.aborted, "a run whose settings did not load is aborted");
        // The count is tested first because renderer may be null when no text control was created.
        FUZZ_EXPECT(fake.controls.renderersCreated == 0 || fake.controls.renderer->puts.empty(),
                    "a run whose settings did not load puts nothing into the text control");
        return;
    }
    if (TimerPeriodFits(s.textIntervalSec) && TimerPeriodFits(s.colorIntervalSec))
        FUZZ_EXPECT(!state.aborted, "a run with readable settings and sound intervals sets up");
    // This is not the exact opposite of the check above: with a sound message interval, a colour
    // interval of -11 meets neither condition, so the run may abort or set up.
    if (!TimerPeriodFits(s.textIntervalSec) || s.colorIntervalSec > 327669)
        FUZZ_EXPECT(state.aborted, "a timer period beyond 16 bits or below 0 aborts the run");
    if (state.aborted) return;

    const fake::FakeTextRenderer* glText = fake.controls.renderer;
    FUZZ_EXPECT(glText != nullptr && glText->visible, "the text control is shown");
    const fake::FakeTimer* tmrText = fake.events.timer("tmrText");
    FUZZ_EXPECT(
        tmrText && tmrText->enabled() && tmrText->interval() >= 0 && tmrText->interval() <= 60000,
        "tmrText runs with a period of at most a minute");
    bool anyAllowed = false, currentAllowed = false;
    for (std::size_t i = 1; i <= kColorCount; ++i) {
        // Only the value 1 allows a colour; a stored 2 or -1 counts as not allowed.
        if (s.colorEnabled[i] != 1) continue;
        anyAllowed = true;
        currentAllowed = currentAllowed || state.currentColor == kTextColorValues[i];
    }
    FUZZ_EXPECT(anyAllowed ? currentAllowed : state.currentColor == kBlue,
                "the first colour is an allowed one (Blue when none is allowed)");
    FUZZ_EXPECT(glText->color == state.currentColor, "the text control shows the first colour");
    const bool lower = s.autoRes == 1 || s.autoRes == 2;
    FUZZ_EXPECT(state.resolutionLowered == lower, "autoRes 1 and 2 lower a 1024-wide screen");
    if (lower) {
        const std::int32_t width = s.autoRes == 1 ? 800 : 640;
        FUZZ_EXPECT(fake.display.widthPixels == width, "the screen is lowered to the target");
    }
}

// Counts since the text control was created, so callers compare two counts. The control must
// exist.
std::size_t TextPuts(const fake::FakePlatform& fake) {
    std::size_t n = 0;
    for (const auto& put : fake.controls.renderer->puts) n += put.name == "Text";
    return n;
}

// A few frames, then enough minutes of timers for the messages to come round once; the
// millisecond counter wraps half-way.
void Animate(fake::FakePlatform& fake, Context& ctx) {
    for (int frame = 0; frame < 20 && !ctx.state.aborted; ++frame) {
        saver::AnimateStep(ctx);
        fake.clock.sleep(ctx.state.frameDelayMs);
        fake.events.processPendingEvents();
    }
    std::size_t textsBeforeLastPasses = 0;
    for (int pass = 0; pass < 40 && !ctx.state.aborted; ++pass) {
        if (pass == 20) textsBeforeLastPasses = TextPuts(fake);
        fake.clock.advance(61 * 1000);
        fake.events.processPendingEvents();
    }
    const SaverState& state = ctx.state;
    // tmrText is due in every pass, and each brings the next message once the interval is over.
    const std::int32_t interval = ctx.settings.textIntervalSec;
    if (!state.aborted && interval >= 0 && interval <= 60)
        FUZZ_EXPECT(TextPuts(fake) - textsBeforeLastPasses == 20,
                    "a message interval of at most a minute changes the message every minute, "
                    "across the counter's wrap too");
    FUZZ_EXPECT(!state.aborted, "nothing in an animated run fails on the fake platform");
    FUZZ_EXPECT(state.messageIndex >= 0 && state.messageIndex <= state.messageCount,
                "the message index stays within the table");
    FUZZ_EXPECT(!state.currentText.empty(), "there is always a message to show");
    FUZZ_EXPECT(state.frameDelayMs == state.baseDelayMs || state.frameDelayMs == 1000,
                "the frame delay is the speed's or the reduced one");
}

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    using namespace vexa::fuzz;
    const std::vector<StoreText> texts = StoreTexts(data, size, kEntries.size());
    const Expected expected = Expect(texts);
    const bool loaded = expected.failAt == kEntries.size();

    fake::FakePlatform fake;
    Context ctx{fake.platform()};
    fake.clock.setCounterStart(0xFFFFFFFFu - 20u * 60u * 1000u);  // wraps within the run

    Prepare(fake, texts);
    FillWithSentinels(ctx.settings);
    ctx.settings.settingsLoaded = !loaded;
    saver::LoadSaverSettings(ctx);
    CheckLoad(ctx.settings, expected);

    Prepare(fake, texts);
    saver::StartSaverRun(ctx);
    CheckSetup(fake, ctx, loaded);
    if (!ctx.state.aborted) Animate(fake, ctx);
    return 0;
}
