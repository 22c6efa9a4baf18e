// XScreenSaver's list in ~/.xscreensaver: found as XScreenSaver reads it, and the saver's line
// added to it without a change to any other byte, whatever the list's lines look like.
#include "app/XScreenSaverList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Named.h"

namespace vexa::xss {
namespace {

// The saver's line as it goes into a list that goes on after it, and into one that it ends.
const std::string kGoesOn = R"(  GL:  "Morvane 3D Text"  vexascr --root  \n\)";
const std::string kEnds = R"(  GL:  "Morvane 3D Text"  vexascr --root  \n)";
const std::string kRead = R"(GL:  "Morvane 3D Text"  vexascr --root)";

// As xscreensaver-settings writes the file: its header, settings, the list (an entry turned
// off, named ones, one on two lines), an empty line after it, more settings.
const std::string kSettingsHead = R"xss(# XScreenSaver Preferences File
# Written by xscreensaver-settings 6.06 for vexa on Sat Jan  3 10:00:00 2026.
# https://www.jwz.org/xscreensaver/

timeout:	0:10:00
lock:		False
mode:		random
selected:	-1

programs:								      \
				maze --root				    \n\
  GL: 				superquadrics --root			    \n\
-				noseguy --root				    \n\
- GL: 				atlantis --root				    \n\
	     "Qix (solid)" 	qix --root -solid -segments 100		    \n\
	   "Qix (transparent)" 	qix --root -count 4 -solid		      \
				  -transparent				    \n\
  GL: 				gltext --root				    \n\
)xss";
const std::string kSettingsTail = R"xss(

pointerHysteresis:	10
authWarningSlack:	20
)xss";

struct AddCase {
    const char* name;
    std::string before, after;
};
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class WithSaverTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(WithSaverTest, AddsOneLineAndKeepsEveryOtherByte) {
    const AddCase& c = GetParam();
    ASSERT_EQ(FindSaver(c.before), Listing::Absent);
    const std::optional<std::string> after = WithSaver(c.before);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, c.after);

    // XScreenSaver reads the same list with the saver's entry in it, and every other setting as
    // it was.
    EXPECT_EQ(FindSaver(*after), Listing::Listed);
    std::vector<std::string> entries = ListedEntries(*after);
    const auto ours = std::find(entries.begin(), entries.end(), kRead);
    ASSERT_NE(ours, entries.end());
    entries.erase(ours);
    EXPECT_EQ(entries, ListedEntries(c.before));
    EXPECT_EQ(OtherResources(*after), OtherResources(c.before));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WithSaverTest,
    ::testing::Values(
        AddCase{"AsXScreenSaverWritesIt", kSettingsHead + kSettingsTail,
                kSettingsHead + kGoesOn + "\n" + kSettingsTail},
        // As in XScreenSaver's own defaults: the last entry ends the list on its own line.
        AddCase{"LastEntryEndsTheList",
                "programs:  \\\n  maze --root  \\n\\\n  GL: gltext --root  \\n\ntimeout: 0:10:00\n",
                "programs:  \\\n  maze --root  \\n\\\n" + kGoesOn +
                    "\n  GL: gltext --root  \\n\ntimeout: 0:10:00\n"},
        // A backslash written twice and an n end no entry: the line after, which ends the list,
        // still belongs to the last one.
        AddCase{"EscapedBackslashBeforeAnN",
                "programs: \\\n  maze --root \\n\\\n  phosphor --root --program \"echo a\\\\n\\\n"
                "b\"\nlock: False\n",
                "programs: \\\n  maze --root \\n\\\n" + kGoesOn +
                    "\n  phosphor --root --program \"echo a\\\\n\\\nb\"\nlock: False\n"},
        AddCase{"OneListOfOneLine", "programs: gltext --root\nlock: False\n",
                "programs: gltext --root \\n\\\n" + kEnds + "\nlock: False\n"},
        AddCase{"OneLineEndedByANewLine", "programs: gltext --root \\n\nlock: False\n",
                "programs: gltext --root \\n\\\n" + kEnds + "\nlock: False\n"},
        AddCase{"AnEmptyList", "programs:\nlock: False\n",
                "programs:\\\n" + kEnds + "\nlock: False\n"},
        AddCase{"AnEmptyListThatGoesOn", "programs:  \\\n\nlock: False\n",
                "programs:  \\\n" + kGoesOn + "\n\nlock: False\n"},
        // Of two lists XScreenSaver reads the last.
        AddCase{"TheLastOfTwoLists",
                "programs: maze --root\nprograms: \\\n  gltext --root \\n\\\n\n",
                "programs: maze --root\nprograms: \\\n  gltext --root \\n\\\n" + kGoesOn + "\n\n"},
        AddCase{"TheNameInCapitals", "Programs: \\\n  gltext --root \\n\\\n\n",
                "Programs: \\\n  gltext --root \\n\\\n" + kGoesOn + "\n\n"},
        AddCase{"NoNewLineAtTheEnd", "programs: \\\n  gltext --root \\n\\\n  qix --root",
                "programs: \\\n  gltext --root \\n\\\n" + kGoesOn + "\n  qix --root"}),
    test::Named());

struct FindCase {
    const char* name;
    std::string file;
    Listing listing;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindSaverTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindSaverTest, ReadsTheListAsXScreenSaverDoes) {
    EXPECT_EQ(FindSaver(GetParam().file), GetParam().listing);
}

std::string List(const std::string& entries) { return "programs: \\\n" + entries + "\n"; }

INSTANTIATE_TEST_SUITE_P(
    Files, FindSaverTest,
    ::testing::Values(
        FindCase{"ByItsName", List("  gltext --root \\n\\\n  GL: vexascr --root \\n\\\n"),
                 Listing::Listed},
        FindCase{"ByAPath", List("  /usr/libexec/xscreensaver/vexascr --root \\n\\\n"),
                 Listing::Listed},
        FindCase{"Named", List("  GL:  \"Morvane 3D Text\"  vexascr --root \\n\\\n"),
                 Listing::Listed},
        FindCase{"TurnedOff", List("- GL:  \"Morvane 3D Text\"  vexascr --root \\n\\\n"),
                 Listing::ListedOff},
        FindCase{"OffAndOn", List("- vexascr --root \\n\\\n  vexascr \\n\\\n"), Listing::Listed},
        FindCase{"OnTwoLines", List("  GL: qix --root \\n\\\n  GL: vexascr \\\n --root \\n\\\n"),
                 Listing::Listed},
        FindCase{"OtherPrograms",
                 List("  vexascr-old --root \\n\\\n  myvexascr \\n\\\n  gltext --text vexascr "
                      "\\n\\\n"),
                 Listing::Absent},
        FindCase{"OnlyInAnEarlierList", "programs: vexascr\n" + List("  gltext --root \\n\\\n"),
                 Listing::Absent},
        FindCase{"NoFile", "", Listing::NoList},
        FindCase{"AComment", "# programs: vexascr --root\n! programs: vexascr\n", Listing::NoList},
        // A comment that goes on takes the next line with it.
        FindCase{"InAComment", "# a note \\\n" + List("  vexascr --root \\n\\\n"), Listing::NoList},
        FindCase{"ABlankBeforeTheColon", "programs : vexascr\n", Listing::NoList},
        FindCase{"TheDefaultsName", "*programs: vexascr\n", Listing::NoList}),
    test::Named());

TEST(WithSaverTest, AFileWithoutAListIsLeftToTheDefaults) {
    EXPECT_FALSE(WithSaver("lock: False\n# programs: gltext\n").has_value());
}

// XScreenSaver's defaults as its app-defaults file has them: comments, other resources, and the
// list whose last entry ends it.
const std::string kDefaults = R"xss(! XScreenSaver's defaults.
#error Do not run app-defaults files through xrdb!
*mode:			random
*timeout:		0:10:00
*programs:								      \
				maze --root				    \n\
  GL: 				gltext --root				    \n\
-				rocks --root				    \n
*pointerHysteresis:	10
)xss";
const std::string kDefaultsList =
    R"xss(programs:								      \
				maze --root				    \n\
  GL: 				gltext --root				    \n\
-				rocks --root				    \n\
)xss";

struct DefaultsCase {
    const char* name;
    std::string appDefaults, list;
};
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

class ProgramsFromDefaultsTest : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(ProgramsFromDefaultsTest, IsTheDefaultsListWithTheSaverAtItsEnd) {
    const std::optional<std::string> list = ProgramsFromDefaults(GetParam().appDefaults);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, GetParam().list);
    const std::vector<std::string> entries = ListedEntries(*list);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), kRead);
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, ProgramsFromDefaultsTest,
    ::testing::Values(
        DefaultsCase{"AsXScreenSaverShipsThem", kDefaults, kDefaultsList + kGoesOn + "\n\n"},
        DefaultsCase{"ClosedByAnEmptyLine",
                     "XScreenSaver.programs: \\\n  maze --root \\n\\\n\n*lock: False\n",
                     "programs: \\\n  maze --root \\n\\\n" + kGoesOn + "\n\n"},
        DefaultsCase{"OnOneLine", "*programs: maze --root\n",
                     "programs: maze --root \\n\\\n" + kGoesOn + "\n\n"}),
    test::Named());

TEST(ProgramsFromDefaultsTest, DefaultsWithoutAListGiveNone) {
    EXPECT_FALSE(ProgramsFromDefaults("*mode: random\n! *programs: maze\n").has_value());
    EXPECT_FALSE(ProgramsFromDefaults("").has_value());
}

}  // namespace
}  // namespace vexa::xss
