/*
 * Compares the theme's message table with the expected lines in kExpected, then checks the raw
 * strings themselves. The first test splits each text at its carriage returns, so a message passes
 * when both its words and its line breaks match. Messages are numbered from 1, so message n is
 * compared with kExpected[n - 1]. The later tests check the separators and characters within each
 * text, and that the title is the first message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "theme/Messages.h"

namespace vexa::theme {
namespace {

// The theme, line by line.
const std::vector<std::vector<std::string>> kExpected = {
    {"Morvane"},
    {"#1"},
    {"Put", "God", "First"},
    {"Who is", "#1 in", "Your Life?"},
    {"#2"},
    {"Don't", "Substitute", "for God"},
    {"Creator", "not", "Created"},
    {"#3"},
    {"Honor", "God's", "Name"},
    {"Its", "God's", "Reputation"},
    {"#4"},
    {"Worship", "God", "Weekly"},
    {"Holy Day", "or", "Holiday?"},
    {"#5"},
    {"Honor", "Your", "Parents"},
    {"Take Care", "of Them"},
    {"#6"},
    {"Do", "Not", "Murder"},
    {"Abortion", "is", "Murder"},
    {"#7"},
    {"Do Not", "Commit", "Adultery"},
    {"Preserve", "Marriage"},
    {"#8"},
    {"Do", "Not", "Steal"},
    {"From People", "From God"},
    {"#9"},
    {"Speak", "The", "Truth"},
    {"Be", "Honest"},
    {"#10"},
    {"Do Not", "Wrongfully", "Desire"},
    {"Be", "Content"},
};

// Starts with one empty line, so a stray return shows up as an extra empty piece: "A\r" gives
// {"A", ""}, which no longer equals {"A"}.
std::vector<std::string> SplitAtCarriageReturns(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') lines.emplace_back();
        else lines.back().push_back(c);
    }
    return lines;
}

TEST(MessagesTest, TableHoldsTheThirtyOneMessagesInOrder) {
    ASSERT_EQ(kMessageCount, 31);
    // Stops the test here on a wrong size, since the loop below indexes kExpected up to
    // kMessageCount - 1.
    ASSERT_EQ(kExpected.size(), 31u);
    for (std::int16_t n = 1; n <= kMessageCount; ++n)
        EXPECT_EQ(SplitAtCarriageReturns(MessageText(n)),
                  kExpected[static_cast<std::size_t>(n - 1)])
            << "message " << n;
}

TEST(MessagesTest, LinesAreJoinedByASingleCarriageReturnAndNothingElse) {
    EXPECT_EQ(MessageText(3), std::string("Put\rGod\rFirst"));
    // 3 + 1 + 3 + 1 + 5: each line break counts as one character.
    EXPECT_EQ(MessageText(3).size(), 13u);
    EXPECT_EQ(MessageText(2), "#1");
    for (std::int16_t n = 1; n <= kMessageCount; ++n) {
        const std::string& text = MessageText(n);
        EXPECT_EQ(text.find('\n'), std::string::npos) << n;
        EXPECT_NE(text.back(), '\r') << n;
        EXPECT_EQ(text.find("\r\r"), std::string::npos) << n;
        EXPECT_NE(text.front(), '\r') << n;
        for (char c : text) EXPECT_TRUE(c == '\r' || (c >= 32 && c < 127)) << n;
    }
}

TEST(MessagesTest, TitleIsMessageOne) {
    EXPECT_EQ(TitleText(), "Morvane");
    EXPECT_EQ(TitleText(), MessageText(1));
}

}  // namespace
}  // namespace vexa::theme
