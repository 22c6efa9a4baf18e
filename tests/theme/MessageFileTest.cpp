// The text of a messages file as a user writes it: what it gives, what it refuses and skips,
// and the time fields in it.
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Locales.h"
#include "tests/support/Named.h"
#include "theme/MessageFile.h"
#include "theme/TimeFields.h"

namespace vexa::theme {
namespace {

// The part of a message these tests compare: its text and the line of the file it starts on. It
// has its own equality and printing so that whole lists can go into one EXPECT_EQ.
struct Kept {
    std::string text;
    int line;
    bool operator==(const Kept& o) const { return text == o.text && line == o.line; }
};
// gtest uses this to show a mismatch readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Kept& k) {
    return os << "line " << k.line << ": \"" << k.text << "\"";
}

std::vector<Kept> KeptOf(const MessageFileText& read) {
    std::vector<Kept> kept;
    for (const OwnMessage& m : read.messages) kept.push_back({m.text, m.line});
    return kept;
}

// Adds a line break after each copy, on top of any that line already ends in: "m\n" comes out as
// "m\n\n", a message and the blank line that parts it from the next.
std::string Lines(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line + "\n";
    return out;
}

struct GoodCase {
    const char* name;
    std::string text;
    std::vector<Kept> kept;
};
// gtest finds this by argument lookup and prints the case's name in place of the struct's bytes;
// the other case types below do the same.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodTextTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodTextTest, GivesEachParagraphAsAMessageInOrder) {
    const GoodCase& c = GetParam();
    const MessageFileText read = ReadMessageText(c.text);
    EXPECT_EQ(read.refusal, "");
    // The streamed reason is evaluated only when the check fails, that is, when skipped has a
    // first element.
    EXPECT_TRUE(read.skipped.empty()) << read.skipped.front().why;
    EXPECT_EQ(KeptOf(read), c.kept);
    EXPECT_EQ(read.paragraphs, c.kept.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GoodTextTest,
    ::testing::Values(
        GoodCase{"OneWord", "Morvane", {{"Morvane", 1}}},
        GoodCase{"ThreeMessages",
                 "Hello\n\nGone for lunch\nback at two\n\nOne\nTwo\nThree\n",
                 {{"Hello", 1}, {"Gone for lunch\rback at two", 3}, {"One\rTwo\rThree", 6}}},
        GoodCase{"WindowsLineEnds", "A\r\nB\r\n\r\nC\r\n", {{"A\rB", 1}, {"C", 4}}},
        GoodCase{"OldMacLineEnds", "A\rB\r\rC", {{"A\rB", 1}, {"C", 4}}},
        GoodCase{"ByteOrderMark", "\xEF\xBB\xBFMorvane\n", {{"Morvane", 1}}},
        GoodCase{"BlanksAroundAndBlankLines",
                 "\n\n  \t\n  Indented \t\n\tTabbed\n \t \n\n\nLast  ",
                 {{"Indented\rTabbed", 4}, {"Last", 9}}},
        GoodCase{"BlanksInsideStay", "a  b", {{"a  b", 1}}},
        GoodCase{"Letters",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e\n\xE2\x82\xAC 5\n\xF0\x9F\x98\x80",
                 {{"Gr\xC3\xBC\xC3\x9F"
                   "e\r\xE2\x82\xAC 5\r\xF0\x9F\x98\x80",
                   1}}},
        GoodCase{
            "TimeFieldsAsWritten", "It is %H:%M\n100%% sure", {{"It is %H:%M\r100%% sure", 1}}},
        GoodCase{"AThousandMessages", Lines(1000, "m\n"), std::vector<Kept>([] {
                     std::vector<Kept> v;
                     for (int i = 0; i < 1000; ++i) v.push_back({"m", 2 * i + 1});
                     return v;
                 }())},
        GoodCase{"ALineOfAThousand", std::string(1000, 'W'), {{std::string(1000, 'W'), 1}}}),
    vexa::test::Named());

// An empty text is no error: the reader gives neither a refusal nor a message, and blanks alone do
// not count as a paragraph.
TEST(ReadMessageTextTest, NothingButBlanksHoldsNoMessage) {
    for (const char* text : {"", "\n\n", "  \t \r\n \n"}) {
        const MessageFileText read = ReadMessageText(text);
        EXPECT_EQ(read.refusal, "");
        EXPECT_EQ(read.paragraphs, 0u);
        EXPECT_TRUE(read.messages.empty());
    }
}

// A text can fail in two ways. Bytes that are not UTF-8, a NUL or too many messages refuse all of
// it, so kept is empty even where a good message comes first. A fault within one message skips
// just that one, and its neighbours are still kept.
struct BadCase {
    const char* name;
    std::string text;
    std::string refusal;  // the whole text is refused
    std::vector<int> skippedLines;
    std::string firstWhy;    // the first skip's reason
    std::vector<Kept> kept;  // what is left
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadTextTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTextTest, RefusesTheTextOrSkipsTheMessageAndSaysWhy) {
    const BadCase& c = GetParam();
    const MessageFileText read = ReadMessageText(c.text);
    EXPECT_EQ(read.refusal, c.refusal);
    std::vector<int> lines;
    // A skip is known by the line its message starts on, even where the reason names another
    // limit.
    for (const auto& s : read.skipped) lines.push_back(s.line);
    EXPECT_EQ(lines, c.skippedLines);
    // The list is empty for a refused text, so front() needs this guard; with several skips only
    // the first reason is compared.
    if (!read.skipped.empty()) {
        EXPECT_EQ(read.skipped.front().why, c.firstWhy);
    }
    EXPECT_EQ(KeptOf(read), c.kept);
}

// Line breaks count towards the 1000 characters: 500 + 1 + 499 + 1 + 1 is 1002, though no single
// line is too long. The time is counted at its widest: 991 letters, a blank and "%A" are 994 as
// written, but "Wednesday" makes them 1001. Texts with a NUL inside are given with their length,
// since a plain literal would end there. In PercentBeforeALetterOfTwoBytes the reason must quote
// both bytes of the letter, or the message itself would not be valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadTextTest,
    ::testing::Values(
        BadCase{"Latin1", "Hello\n\nCaf\xE9\n", "line 3 is not UTF-8 text", {}, "", {}},
        BadCase{"Utf16", std::string("\xFF\xFEH\0i\0", 6), "line 1 is not UTF-8 text", {}, "", {}},
        BadCase{"OverlongSlash", "a\n\xC0\xAF", "line 2 is not UTF-8 text", {}, "", {}},
        BadCase{"Surrogate", "\xED\xA0\x80", "line 1 is not UTF-8 text", {}, "", {}},
        BadCase{"CutAtTheEnd", "Hello\r\n\xE2\x82", "line 2 is not UTF-8 text", {}, "", {}},
        BadCase{"NulByte",
                std::string("One\n\nT\0wo", 9),
                "line 3 holds a NUL byte, which no text does",
                {},
                "",
                {}},
        BadCase{"MoreThanAThousand",
                Lines(1001, "m\n"),
                "it holds 1001 messages, more than the 1000 the saver takes",
                {},
                "",
                {}},
        BadCase{"FourLines",
                "A\n\nOne\nTwo\nThree\nFour\n\nB",
                "",
                {3},
                "the message at line 3 has 4 lines; a message has at most 3",
                {{"A", 1}, {"B", 8}}},
        BadCase{"ALineTooLong",
                "Short\n\n" + std::string(1001, 'W') + "\nx",
                "",
                {3},
                "line 3 has 1001 characters; the text control takes 1000",
                {{"Short", 1}}},
        BadCase{"LinesTooLongTogether",
                std::string(500, 'a') + "\n" + std::string(499, 'b') + "\nc",
                "",
                {1},
                "the message at line 1 comes to 1002 characters; the text control takes 1000",
                {}},
        BadCase{"TimeTooLongFilledIn",
                std::string(991, 'a') + " %A",
                "",
                {1},
                "the message at line 1 comes to 1001 characters with the time filled in; the "
                "text control takes 1000",
                {}},
        BadCase{"UnknownField",
                "It is %H:%M\n\nNow %Q here\n\n100% sure",
                "",
                {3, 5},
                "line 3: \"%Q\" is not a time field (%% gives a percent sign)",
                {{"It is %H:%M", 1}}},
        BadCase{"LonePercentAtTheEnd",
                "Up 5%",
                "",
                {1},
                "line 1: a line ends in a lone % (%% gives a percent sign)",
                {}},
        BadCase{"MinusOnAName",
                "%-A",
                "",
                {1},
                "line 1: \"%-A\" is not a time field (%% gives a percent sign)",
                {}},
        BadCase{"PercentBeforeALetterOfTwoBytes",
                "%\xC3\xA9t\xC3\xA9",
                "",
                {1},
                "line 1: \"%\xC3\xA9\" is not a time field (%% gives a percent sign)",
                {}}),
    vexa::test::Named());

// A moment whose every field differs from every other's: Thursday, 7 March 2024, 21:05:09.
LocalTime Moment() {
    // Months count from 1 here, weekdays from Sunday as 0, and days of the year from 0: 31 + 29 +
    // 7 makes 7 March the 67th day, hence 66. Hour 21 lets %H (21) and %I (09) be told apart.
    LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    t.weekday = 4;
    t.yearDay = 66;
    t.hour = 21;
    t.minute = 5;
    t.second = 9;
    t.millisecond = 500;
    return t;
}

// One text and what each of the time functions must make of it. timed says that it holds a time
// field, bySecond that it shows seconds; "%%" is an escape and sets neither.
struct FieldCase {
    const char* name;
    const char* text;
    const char* filled;  // at Moment(), in the C locale the tests run in
    bool timed, bySecond;
    const char* widest;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class TimeFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TimeFieldTest, FillsInTheLocalTime) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(TimeFieldError(c.text), "");
    EXPECT_EQ(FillTimeFields(c.text, Moment()), c.filled);
    EXPECT_EQ(HasTimeFields(c.text), c.timed);
    EXPECT_EQ(ShowsSeconds(c.text), c.bySecond);
    EXPECT_EQ(WidestTimeFields(c.text), c.widest);
}

// The widest text takes each field at its longest on its own, so it need not be a real date: "%d
// %B" gives "31 September". "Wednesday" wins among the weekdays with nine letters. A minus drops
// the leading zero, so 09 becomes 9, yet the widest value still has two digits where the field can
// reach them. A \r between lines passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fields, TimeFieldTest,
    ::testing::Values(
        FieldCase{"Clock", "%H:%M", "21:05", true, false, "23:59"},
        FieldCase{"TwelveHours", "%I:%M %p", "09:05 PM", true, false, "11:59 PM"},
        FieldCase{"NoLeadingZeros", "%-I:%M %-d.%-m.", "9:05 7.3.", true, false, "11:59 31.12."},
        FieldCase{"Seconds", "%H:%M:%S", "21:05:09", true, true, "23:59:59"},
        FieldCase{"SecondsWithoutZero", "%-S s", "9 s", true, true, "59 s"},
        FieldCase{"Weekday", "%A", "Thursday", true, false, "Wednesday"},
        FieldCase{"ShortWeekday", "%a", "Thu", true, false, "Thu"},
        FieldCase{"DayAndMonth", "%d %B", "07 March", true, false, "31 September"},
        FieldCase{"ShortMonth", "%b %m", "Mar 03", true, false, "Dec 12"},
        FieldCase{"Years", "%Y or %y", "2024 or 24", true, false, "2000 or 00"},
        FieldCase{"PercentOnly", "100%% sure", "100% sure", false, false, "100% sure"},
        FieldCase{"NoField", "Morvane", "Morvane", false, false, "Morvane"},
        FieldCase{"Lines", "%H\r%M", "21\r05", true, false, "23\r59"}),
    vexa::test::Named());

// Names come in the language of the locale Qt sets from the user's environment, as strftime gives
// them, and the widest is that language's.
TEST(TimeFieldLocaleTest, NamesComeInTheLocalesLanguage) {
    // Without this locale on the machine the names cannot be right, so the test stops here.
    ASSERT_TRUE(test::UseLocale("de_DE.UTF-8"));
    const std::string filled = FillTimeFields("%A, %-d. %B", Moment());
    const std::string widest = WidestTimeFields("%A");
    // The locale belongs to the whole process and the other tests expect English names, so it is
    // set back before the checks, with the results already held in strings.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(filled, "Donnerstag, 7. M\xC3\xA4rz");
    // "Donnerstag" has ten letters, more than any other German weekday, so the widest name is not
    // simply the translation of "Wednesday".
    EXPECT_EQ(widest, "Donnerstag");
}

TEST(UnescapeTextOptionTest, BackslashNPartsLines) {
    // Seen without the C++ escapes: \n becomes a line break, and a doubled backslash becomes a
    // single one that leaves the n after it a plain letter, so a\\nb gives a\nb. A backslash
    // before another letter, as in C:\temp, or at the very end stays as it is, and a real line
    // break passes through.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello\\nWorld", "Hello\nWorld"},
        {"real\nbreak", "real\nbreak"},
        {"a\\\\nb", "a\\nb"},
        {"C:\\temp", "C:\\temp"},
        {"trailing\\", "trailing\\"},
        {"\\n\\n", "\n\n"},
        {"", ""},
    };
    for (const auto& [given, want] : cases) EXPECT_EQ(UnescapeTextOption(given), want) << given;
}

}  // namespace
}  // namespace vexa::theme
