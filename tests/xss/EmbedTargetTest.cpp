// Which window the saver draws into, from its arguments and XSCREENSAVER_WINDOW.
#include <gtest/gtest.h>

#include <string>

#include "app/EmbedTarget.h"
#include "core/Failure.h"
#include "tests/support/Named.h"

namespace vexa {
namespace {

using Kind = EmbedTarget::Kind;

// One call of FindEmbedTarget and its full result. source names what decided, in one spelling:
// "--window-id" also stands for "-window-id". window is 0 for the kinds that carry no id.
struct TargetCase {
    const char* name;
    const char* commandLine;
    const char* variable;  // nullptr: not set
    Kind kind;
    WindowId window;
    const char* source;
};

class EmbedTargetTest : public ::testing::TestWithParam<TargetCase> {};

// Both inputs are passed in as text, so a case does not depend on the environment the test itself
// runs in.
TEST_P(EmbedTargetTest, ChoosesTheWindow) {
    const TargetCase& c = GetParam();
    const EmbedTarget t = FindEmbedTarget(c.commandLine, c.variable);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.window, c.window);
    EXPECT_EQ(t.source, c.source);
}

// The order of choice: the first word must be a switch beginning with S in either case. Then the
// last of --window-id and --root counts. A window id given there beats the variable, which is not
// even parsed ("junk" does no harm), while --root gives way to a variable that holds an id.
// 0x3a00007 and 60817415 are the same id in two notations, and 0x1f is 31. A loose number such as
// the 12 after "fast" is not taken as an id.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbedTargetTest,
    ::testing::Values(
        TargetCase{"OwnWindow", "/S", nullptr, Kind::OwnWindow, 0, ""},
        TargetCase{"VariableHex", "/S", "0x3a00007", Kind::Window, 0x3a00007,
                   "XSCREENSAVER_WINDOW"},
        TargetCase{"VariableDecimalLowerCaseSwitch", "/s", "60817415", Kind::Window, 60817415,
                   "XSCREENSAVER_WINDOW"},
        TargetCase{"VariableUpperCaseHex", "/S", "0X3A00007", Kind::Window, 0x3a00007,
                   "XSCREENSAVER_WINDOW"},
        TargetCase{"EmptyVariable", "/S", "", Kind::OwnWindow, 0, ""},
        TargetCase{"ArgumentBeforeVariable", "/S --window-id 0x3200007", "junk", Kind::Window,
                   0x3200007, "--window-id"},
        TargetCase{"SingleDashDecimal", "/S -window-id 123", nullptr, Kind::Window, 123,
                   "--window-id"},
        TargetCase{"WithEquals", "/S --window-id=0x1f", nullptr, Kind::Window, 31, "--window-id"},
        TargetCase{"Root", "/S --root", nullptr, Kind::Root, 0, "--root"},
        TargetCase{"SingleDashRoot", "/S -root", nullptr, Kind::Root, 0, "--root"},
        TargetCase{"RootWithEmptyVariable", "/S --root", "", Kind::Root, 0, "--root"},
        // Under XScreenSaver, the root is XScreenSaver's window.
        TargetCase{"RootUnderXScreenSaver", "/S --root", "0x5", Kind::Window, 5,
                   "XSCREENSAVER_WINDOW"},
        TargetCase{"SingleDashRootUnderXScreenSaver", "/S -root", "60817415", Kind::Window,
                   60817415, "XSCREENSAVER_WINDOW"},
        TargetCase{"LastOneCounts", "/S --window-id 7 --root", nullptr, Kind::Root, 0, "--root"},
        TargetCase{"WindowIdAfterRoot", "/S --root --window-id 7", "0x5", Kind::Window, 7,
                   "--window-id"},
        TargetCase{"LongSwitch", "/Save --window-id 9", nullptr, Kind::Window, 9, "--window-id"},
        TargetCase{"OtherWordsIgnored", "/S fast 12 --mono", nullptr, Kind::OwnWindow, 0, ""},
        TargetCase{"LargestId", "/S", "0x1fffffff", Kind::Window, 0x1fffffff,
                   "XSCREENSAVER_WINDOW"},
        // Only the saver draws into a window it is given.
        TargetCase{"Preview", "/P 1234", "0x3a00007", Kind::OwnWindow, 0, ""},
        TargetCase{"Dialog", "/C --window-id 5", "0x3a00007", Kind::OwnWindow, 0, ""},
        TargetCase{"NoArguments", "", "0x3a00007", Kind::OwnWindow, 0, ""},
        TargetCase{"NotASwitch", "S --window-id 5", nullptr, Kind::OwnWindow, 0, ""}),
    test::Named());

// message is the complete text of the failure, starting with the input that held the bad value.
struct BadCase {
    const char* name;
    const char* commandLine;
    const char* variable;
    const char* message;
};

class EmbedTargetErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(EmbedTargetErrorTest, NamesTheBadValue) {
    const BadCase& c = GetParam();
    try {
        (void)FindEmbedTarget(c.commandLine, c.variable);
        // Without this, a call that returned normally would pass the test. An exception of another
        // type is not caught here and fails the test through GoogleTest.
        ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Argument);
        // Compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(f.what(), c.message);
    }
}

// The whole text must be a number, so "12ab" is refused rather than read as 12. A sign and a
// leading blank, which strtoul would accept, are refused too, and so is zero in both notations.
// 0x20000000 is one more than the largest id, 0x1fffffff, since X resource ids have 29 bits.
// 18446744073709551616 is 2 to the power 64, which would wrap to 0 in 64-bit arithmetic, so
// overflow has to be noticed while parsing. With --root the variable is parsed, and a bad one is
// an error, not a reason to use the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbedTargetErrorTest,
    ::testing::Values(
        BadCase{"Letters", "/S", "abc", "XSCREENSAVER_WINDOW: \"abc\" is not a window id"},
        BadCase{"Zero", "/S", "0", "XSCREENSAVER_WINDOW: \"0\" is not a window id"},
        BadCase{"HexZero", "/S", "0x0", "XSCREENSAVER_WINDOW: \"0x0\" is not a window id"},
        BadCase{"Negative", "/S", "-5", "XSCREENSAVER_WINDOW: \"-5\" is not a window id"},
        BadCase{"Blank", "/S", " 12", "XSCREENSAVER_WINDOW: \" 12\" is not a window id"},
        BadCase{"PrefixOnly", "/S", "0x", "XSCREENSAVER_WINDOW: \"0x\" is not a window id"},
        BadCase{"Beyond29Bits", "/S", "0x20000000",
                "XSCREENSAVER_WINDOW: \"0x20000000\" is not a window id"},
        BadCase{"Beyond64Bits", "/S", "18446744073709551616",
                "XSCREENSAVER_WINDOW: \"18446744073709551616\" is not a window id"},
        BadCase{"HexDigitInDecimal", "/S --window-id 12ab", nullptr,
                "--window-id: \"12ab\" is not a window id"},
        BadCase{"BadHexDigit", "/S --window-id 0xg1", nullptr,
                "--window-id: \"0xg1\" is not a window id"},
        BadCase{"MissingId", "/S --window-id", nullptr, "--window-id needs a window id"},
        BadCase{"RootUnderABadVariable", "/S --root", "0x",
                "XSCREENSAVER_WINDOW: \"0x\" is not a window id"},
        BadCase{"EmptyAfterEquals", "/S --window-id=", "0x5",
                "--window-id: \"\" is not a window id"}),
    test::Named());

}  // namespace
}  // namespace vexa
