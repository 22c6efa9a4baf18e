// A saver run on the user's own messages, in virtual time: they turn as the theme's do, and a
// message that shows the time is remade when what it shows changes, between two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/saver/SaverTestSupport.h"
#include "theme/Messages.h"

namespace vexa::test {
namespace {

const std::string kFile = "/home/tester/.config/vexascr/messages.txt";

class OwnMessagesRunTest : public SaverRunTest {
protected:
    void SetUp() override {
        Advanced("Speed", "6");  // 100 ms frames
        Advanced("Reduce", "0");
        ctx.tell = [this](const std::string& line) { told.push_back(line); };
    }
    // A run that a key ends at virtual time t; the pictures of its text control are kept.
    void RunUntilKeyAt(std::uint64_t t) {
        At(t, [this] { pictures = fake.controls.renderer->pictures; });
        KeyAt(t);
        Run();
    }
    // The pictures the text control showed, as (virtual ms, text), one for each new text.
    std::vector<std::pair<std::uint64_t, std::string>> TextChanges() const {
        std::vector<std::pair<std::uint64_t, std::string>> changes;
        for (const auto& p : pictures)
            if (changes.empty() || changes.back().second != p.text)
                changes.emplace_back(p.atMs, p.text);
        return changes;
    }
    std::vector<fake::FakeTextRenderer::Picture> pictures;
    std::vector<std::string> told;
};

TEST_F(OwnMessagesRunTest, TheFilesMessagesTurnInItsOrderAsTheThemesDo) {
    fake.files.put(kFile, "Gone for lunch\nback at two\n\nMorvane\n\n\xC3\x9C"
                          "ber\nall\nhere\n");
    std::vector<std::int16_t> indices;
    for (const std::uint64_t t : {31000, 33000, 65000, 97000, 129000})
        At(t, [&] { indices.push_back(ctx.state.messageIndex); });
    KeyAt(130 * kSecond);
    Run();
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(ctx.state.messageCount, 3);
    // The first at the start, then in turn every 32 s (a 30 s interval, ticks every 4 s).
    EXPECT_EQ(Puts<std::string>("Text"),
              (std::vector<std::string>{"Gone for lunch\rback at two", "Morvane",
                                        "\xC3\x9C"
                                        "ber\rall\rhere",
                                        "Gone for lunch\rback at two", "Morvane"}));
    EXPECT_EQ(indices, (std::vector<std::int16_t>{1, 2, 0, 1, 2}));
    // With every colour but White allowed and equal intervals, a colour before each text after
    // the first, as with the theme.
    EXPECT_EQ(Puts<std::int64_t>("Color").size(), 5u);
    const std::vector<std::string> names = PutNames();
    std::size_t texts = 0;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i] == "Text" && texts++ > 0) {
            EXPECT_EQ(names[i - 1], "Color") << "text put " << texts;
        }
    }
    EXPECT_EQ(fake.files.reads, std::vector<std::string>{kFile});
}

TEST_F(OwnMessagesRunTest, ClockChangesAtTheMinuteAndOnlyThen) {
    General("Text TotSec", "1800");  // one message for the whole run
    fake.files.put(kFile, "It is\n%H:%M");
    fake.clock.setTimeOfDay(12, 58, 30);
    RunUntilKeyAt(3 * kMinute + 10 * kSecond);
    EXPECT_TRUE(told.empty());
    // Once a minute, in the first frame of the new minute: 30 s, then every 60 s.
    EXPECT_EQ(TextChanges(), (std::vector<std::pair<std::uint64_t, std::string>>{
                                 {0, "It is\r12:58"},
                                 {30 * kSecond, "It is\r12:59"},
                                 {90 * kSecond, "It is\r13:00"},
                                 {150 * kSecond, "It is\r13:01"}}));
    EXPECT_EQ(Puts<std::string>("Text").size(), 4u) << "a put for each change, none between";
    // The animation went on without a pause: a frame every 100 ms, however the text changed.
    const std::vector<std::int64_t> sleeps = Sleeps();
    EXPECT_EQ(sleeps.size(), Frames());
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100), static_cast<long>(sleeps.size()));
    EXPECT_GE(Frames(), 1890u);
    // The time was asked about once a minute, and at the start.
    EXPECT_LE(fake.log.count("clock.localTime"), 10u);
}

TEST_F(OwnMessagesRunTest, SecondsAreRemadeEverySecondAndTheDayAtMidnight) {
    General("Text TotSec", "1800");
    fake.files.put(kFile, "%A\n%H:%M:%S");
    fake.clock.setDate(2024, 3, 3);  // a Sunday
    fake.clock.setTimeOfDay(23, 59, 58);
    RunUntilKeyAt(3 * kSecond + 50);
    EXPECT_EQ(TextChanges(), (std::vector<std::pair<std::uint64_t, std::string>>{
                                 {0, "Sunday\r23:59:58"},
                                 {1 * kSecond, "Sunday\r23:59:59"},
                                 {2 * kSecond, "Monday\r00:00:00"},
                                 {3 * kSecond, "Monday\r00:00:01"}}));
}

// The time is remade only while the message on the screen shows it, from the first frame of
// such a message on, however often the messages change.
TEST_F(OwnMessagesRunTest, TheClockRunsOnlyWhileTheMessageShowsTheTime) {
    fake.files.put(kFile, "Plain\n\n%M:%S");
    fake.clock.setTimeOfDay(10, 0, 0);
    RunUntilKeyAt(98 * kSecond + 500);
    // Messages change at 32, 64 and 96 s.
    const auto clock = [](int second) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", second / 60, second % 60);
        return std::string(text);
    };
    std::vector<std::string> want{"Plain"};
    for (int second = 32; second < 64; ++second) want.push_back(clock(second));
    want.push_back("Plain");
    for (int second = 96; second <= 98; ++second) want.push_back(clock(second));
    const std::vector<std::string> got = Puts<std::string>("Text");
    EXPECT_EQ(got, want);
    // Nothing was remade while "Plain" was on the screen.
    for (const auto& [at, text] : TextChanges())
        if (at > 64 * kSecond && at < 96 * kSecond) ADD_FAILURE() << text << " at " << at;
}

TEST_F(OwnMessagesRunTest, TextAndMessagesTakeThePlaceOfTheFile) {
    fake.files.put(kFile, "Not this");
    fake.files.put("/srv/banner.txt", "Banner\n\nSecond");
    ctx.messageOptions = {MessageOptions::Source::File, "/srv/banner.txt"};
    KeyAt(33 * kSecond);
    Run();
    EXPECT_EQ(Puts<std::string>("Text"), (std::vector<std::string>{"Banner", "Second"}));
    EXPECT_EQ(fake.files.reads, std::vector<std::string>{"/srv/banner.txt"});
}

TEST_F(OwnMessagesRunTest, TextIsItsOwnMessage) {
    fake.files.put(kFile, "Not this");
    ctx.messageOptions = {MessageOptions::Source::Text, "Back at\\n%-I %p\n\nSee you"};
    fake.clock.setTimeOfDay(15, 20, 0);
    KeyAt(33 * kSecond);
    Run();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(Puts<std::string>("Text"), (std::vector<std::string>{"Back at\r3 PM", "See you"}));
    EXPECT_TRUE(fake.files.reads.empty());
}

}  // namespace
}  // namespace vexa::test
