/*
 * Pins down how text becomes a number, how numbers are rounded to 16 or 32 bits, and how they are
 * written out again. Reading is lenient: it takes the longest leading number and gives 0 when
 * there is none. Narrowing is strict: a result out of range throws a Failure of kind Overflow.
 * Tables drive the reading and rounding tests, and one reading table is repeated under several
 * locales, because the process-wide locale changes what the C library does.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Failure.h"
#include "core/Numbers.h"
#include "tests/support/Locales.h"

namespace vexa {
namespace {

struct ReadCase {
    const char* text;
    double value;
};

class ReadNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsLongestLeadingNumber) {
    // The text is quoted in the message so that blanks at its ends can be seen.
    EXPECT_DOUBLE_EQ(ReadNumber(GetParam().text), GetParam().value)
        << '"' << GetParam().text << '"';
}

// Spaces, tabs and newlines are skipped even between digits, so "\t1\n2 3" is 123, but a carriage
// return ends the reading. &H and &O introduce hexadecimal and octal: &h1F is 31 and &O17 is 15. D
// serves as an exponent letter like E, and an exponent without digits is dropped, so "1E+" is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumberTest,
    ::testing::Values(ReadCase{"  12  ", 12}, ReadCase{"\t1\n2 3", 123}, ReadCase{"7.5", 7.5},
                      ReadCase{"abc", 0}, ReadCase{"", 0}, ReadCase{"12abc", 12},
                      ReadCase{"&H10", 16}, ReadCase{"&h1F", 31}, ReadCase{"&O17", 15},
                      ReadCase{"&H", 0}, ReadCase{"&", 0}, ReadCase{"-5", -5}, ReadCase{"+5", 5},
                      ReadCase{"- 5", -5}, ReadCase{"-", 0}, ReadCase{".", 0}, ReadCase{"+.", 0},
                      ReadCase{".5", 0.5}, ReadCase{"1.2.3", 1.2}, ReadCase{"1E3", 1000},
                      ReadCase{"1d3", 1000}, ReadCase{"2.5E-1", 0.25}, ReadCase{"1E", 1},
                      ReadCase{"1E+", 1}, ReadCase{"1 E 2", 100}, ReadCase{"--5", 0},
                      ReadCase{"\r5", 0}, ReadCase{"30 seconds", 30}));

// Qt sets the user's locale when it starts; the rule reads one decimal point, '.', in every one.
class ReadNumberInLocaleTest : public ::testing::TestWithParam<std::string> {
protected:
    // The locale belongs to the whole process; left in force, it would reach the tests that run
    // afterwards.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(ReadNumberInLocaleTest, ReadsThePointAsTheDecimalPoint) {
    ASSERT_TRUE(test::UseLocale(GetParam())) << GetParam() << " cannot be loaded";
    // Where the locale's own separator is a comma, the C library's reading differs: the locale is
    // really in force.
    if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        // With a comma as separator, strtod stops at the point and returns 1.
        ASSERT_EQ(std::strtod("1.6", nullptr), 1.0);
    }
    // A comma ends the number in every locale, so "1,5" reads as 1 even where it is the local
    // separator.
    const ReadCase cases[] = {{"1.6", 1.6}, {"7.5", 7.5},   {"2.5E-1", 0.25}, {" 1 . 5 ", 1.5},
                              {"1,5", 1},   {"-0.5D1", -5}, {"&H10", 16},     {".25", 0.25}};
    for (const ReadCase& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << c.text;
    // The integer readings round the value rather than cut it: 1.6 becomes 2, while the tie 6.5
    // goes to the even 6.
    EXPECT_EQ(ReadInt16("1.6"), 2) << "\"Auto Res\" 1.6 is 640x480 in every locale";
    EXPECT_EQ(ReadInt32("6.5"), 6);
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadNumberInLocaleTest,
                         ::testing::ValuesIn(test::TestLocaleNames()),
                         [](const ::testing::TestParamInfo<std::string>& locale) {
                             // Test names may hold only letters, digits and underscores, so the
                             // encoding is cut off: "de_DE.UTF-8" gives de_DE. A name without a
                             // point is kept whole.
                             return locale.param.substr(0, locale.param.find('.'));
                         });

struct RoundCase {
    double value;
    int expected;
};

class RoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, HalvesGoToEven) {
    EXPECT_EQ(RoundToInt16(GetParam().value), GetParam().expected);
    EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().expected);
}

// Range is judged after rounding: -32768.5 ties to the even -32768 and still fits 16 bits. Every
// value here must fit, as both widths are checked.
INSTANTIATE_TEST_SUITE_P(Table, RoundTest,
                         ::testing::Values(RoundCase{7.5, 8}, RoundCase{6.5, 6}, RoundCase{2.5, 2},
                                           RoundCase{3.5, 4}, RoundCase{-2.5, -2},
                                           RoundCase{-3.5, -4}, RoundCase{0.49, 0},
                                           RoundCase{-0.5, 0}, RoundCase{32767.4, 32767},
                                           RoundCase{-32768.5, -32768}));

TEST(NumbersTest, SixteenBitsOverflowWhereThirtyTwoDoNot) {
    EXPECT_THROW(ReadInt16("40000"), Failure);
    EXPECT_EQ(ReadInt32("40000"), 40000);
    // The tie goes to the even 32768, one above the largest 16-bit value.
    EXPECT_THROW(RoundToInt16(32767.5), Failure);
    EXPECT_THROW(RoundToInt16(-32769), Failure);
    EXPECT_THROW(ReadInt32("2147483648"), Failure);
    EXPECT_EQ(ReadInt32("-2147483648"), INT32_MIN);
    // 1E400 is too large even for a double, and has to end in the same Failure.
    EXPECT_THROW(ReadInt16("1E400"), Failure);
    try {
        ReadInt16("99999");
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Overflow);
    }
}

TEST(NumbersTest, ANamedReadingSaysWhatOverflowed) {
    EXPECT_EQ(ReadInt16("32767", "the entry"), 32767);
    EXPECT_EQ(ReadInt32("&H7FFFFFFF", "the entry"), 2147483647);
    // The message repeats the text as it was given, so 1E999 appears as written.
    const struct {
        const char* text;
        bool wide;
        const char* said;
    } cases[] = {
        {"32768", false, "overflow: the entry is 32768, beyond 16 bits"},
        {"-99999999999", true, "overflow: the entry is -99999999999, beyond 32 bits"},
        {"1E999", true, "overflow: the entry is 1E999, beyond 32 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.wide ? (void)ReadInt32(c.text, "the entry") : (void)ReadInt16(c.text, "the entry");
            ADD_FAILURE() << "no overflow";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Overflow);
            EXPECT_STREQ(f.what(), c.said);
        }
    }
}

// Rounds towards minus infinity, not towards zero, which shows only below zero: -0.5 gives -1.
TEST(NumbersTest, IntRoundsDown) {
    EXPECT_EQ(Int(2.9), 2);
    EXPECT_EQ(Int(-0.5), -1);
    EXPECT_EQ(Int(-1.0), -1);
    EXPECT_EQ(Int(65.536), 65);
}

TEST(NumbersTest, FormatPadsToThreeDigits) {
    EXPECT_EQ(Format000(1), "001");
    EXPECT_EQ(Format000(0), "000");
    EXPECT_EQ(Format000(1234), "1234");
    EXPECT_EQ(Format000(4294967296.0), "4294967296");
}

TEST(NumbersTest, FormatWritesAnyFiniteValueAndRefusesTheOthers) {
    // Three is the least number of digits and the sign is not one of them: -2.6 rounds to -3 and
    // is written "-003".
    EXPECT_EQ(Format000(-2.6), "-003");
    EXPECT_EQ(Format000(1e20), "100000000000000000000") << "beyond 64 bits";
    EXPECT_EQ(Format000(-9.3e18), "-9300000000000000000");
    for (double v : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        try {
            Format000(v);
            ADD_FAILURE() << v << " was written";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Overflow) << v;
        }
    }
}

// True is -1 because all its bits are set, so the bitwise operators work as logical ones: -1 & ~0
// is -1, and -1 & ~-1 is 0.
TEST(NumbersTest, FlagsAreMinusOneAndZero) {
    EXPECT_EQ(Flag(true), -1);
    EXPECT_EQ(Flag(false), 0);
    EXPECT_EQ(Flag(true) & ~Flag(false), -1);
    EXPECT_EQ(Flag(true) & ~Flag(true), 0);
}

}  // namespace
}  // namespace vexa
