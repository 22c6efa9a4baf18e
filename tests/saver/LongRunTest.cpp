// Fifty virtual days at speed 1 across the millisecond counter's wrap: messages and colours keep
// changing on their schedule the whole time.
#include <gtest/gtest.h>

#include <string>

#include "core/TextColor.h"
#include "tests/saver/SaverTestSupport.h"
#include "theme/Messages.h"

namespace vexa::test {
namespace {

TEST_F(SaverRunTest, FiftyDaysAcrossTheCounterWrapKeepTheSchedule) {
    constexpr std::uint64_t kRun = 50 * kDay;
    // Ten minutes before the wrap; 2^31 comes about 24.9 days later.
    constexpr std::uint32_t kCounterStart = 0xFFFFFFFFu - 10u * 60u * 1000u + 1u;
    fake.clock.setCounterStart(kCounterStart);
    fake.log.recording = false;
    watchdogMs = kRun + kDay;
    Advanced("Speed", "1");
    AllowOnly({"Blue", "Red"});
    General("Color TotSec", "60");  // its own timer, ticking every 7 s; the text's every 4 s

    // With one-second frames both timers are handled on time: messages change every 32 s and
    // colours every 63 s from the start. A probe runs before its pass's timers.
    int probes = 0;
    auto check = [&] {
        ++probes;
        const std::uint64_t now = fake.clock.now();
        const std::uint64_t lastText = (now - 1) / 32000 * 32000;
        const std::uint64_t lastColor = (now - 1) / 63000 * 63000;
        const SaverState& s = ctx.state;
        ASSERT_EQ(s.lastTextChangeMs, static_cast<std::uint32_t>(kCounterStart + lastText))
            << "at " << now << " ms";
        ASSERT_EQ(s.lastColorChangeMs, static_cast<std::uint32_t>(kCounterStart + lastColor))
            << "at " << now << " ms";
        const auto shown = static_cast<std::int16_t>(lastText / 32000 % 31 + 1);
        ASSERT_EQ(s.currentText, theme::MessageText(shown));
        ASSERT_EQ(s.messageIndex, shown == 31 ? 0 : shown);
        // Blue first, then strictly alternating with Red.
        ASSERT_EQ(s.currentColor, lastColor / 63000 % 2 == 0 ? kBlue : kRed);
        ASSERT_EQ(fake.controls.renderer->text, s.currentText);
        ASSERT_EQ(fake.controls.renderer->color, s.currentColor);
    };
    for (std::uint64_t t = 3500; t < kRun; t += kDay / 24) At(t, check);
    // Around the wrap and around 2^31, every few seconds.
    for (std::uint64_t t = 9 * kMinute; t < 12 * kMinute; t += 3500) At(t, check);
    const std::uint64_t halfWrap = 0x80000000ull - (0xFFFFFFFFull - kCounterStart + 1);
    for (std::uint64_t t = halfWrap - kMinute; t < halfWrap + 2 * kMinute; t += 3500) At(t, check);
    fake.keyAt(kRun, 65);
    Run();

    EXPECT_EQ(probes, 50 * 24 + 52 + 52);
    EXPECT_EQ(loopEndedAt, kRun);
    EXPECT_FALSE(ctx.state.aborted);
    EXPECT_TRUE(Unloaded());
}

}  // namespace
}  // namespace vexa::test
