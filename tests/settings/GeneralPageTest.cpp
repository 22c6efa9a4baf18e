// The General page: intervals in seconds or minutes, the allowed colours, loading and defaults.
#include "core/Failure.h"
#include "settings/SettingsRules.h"
#include "tests/settings/DialogFixture.h"

namespace vexa::test {
namespace {

using GeneralPageTest = DialogTest;

// The two intervals work alike.
struct IntervalControls {
    // Object name of the unit list. It is also the suffix of the generated test names, and
    // GoogleTest wants those unique and made of letters, digits and underscores.
    const char* unit;
    const char* box;
    const char* upDown;
    // Entry names of the total in seconds, the number in the box and the unit index. A save has to
    // keep the three in step: 300, 5 and 1 stand for five minutes.
    const char* totalKey;
    const char* numberKey;
    const char* unitKey;
    // A pointer to member lets one test body read either textIntervalSec or colorIntervalSec.
    std::int32_t SaverSettings::*field;
};
const IntervalControls kIntervals[] = {
    {"cboChgText", "txtChgText", "udText", "Text TotSec", "Text Sec", "Text Min Idx",
     &SaverSettings::textIntervalSec},
    {"cboChgColor", "txtChgCol", "udColor", "Color TotSec", "Color Sec", "Color Min Idx",
     &SaverSettings::colorIntervalSec}};
// GoogleTest finds this by argument-dependent lookup and prints the list's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const IntervalControls& c, std::ostream* os) { *os << c.unit; }

class IntervalTest : public DialogTest, public ::testing::WithParamInterface<IntervalControls> {
protected:
    // Reads the live settings, not the store, so a test sees the effect of a control before Apply
    // or OK is pressed.
    std::int32_t field() const { return ctx.settings.*GetParam().field; }
    QString shown() const { return edit(GetParam().box)->text(); }
};

// Choosing a unit discards the number and starts at the unit's lowest one. Minutes start at 1, so
// the total is 60; two presses up give 3 and 180. Going back to seconds gives 5, where a
// conversion would have given 180.
TEST_P(IntervalTest, ChoosingAUnitShowsItsFirstNumberAndSetsTheTotal) {
    const IntervalControls& c = GetParam();
    open();
    chooseItem(c.unit, 1);
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(field(), 60);
    EXPECT_TRUE(applyEnabled());
    clickArrow(c.upDown, true, 2);
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(field(), 180);
    chooseItem(c.unit, 0);
    EXPECT_EQ(shown(), "5");  // not the earlier number
    EXPECT_EQ(field(), 5);
}

// The number and the unit are loaded as stored, then the unit is changed. The total has to follow
// the new unit: 5 times 1 is 5, not the 300 that was loaded.
TEST_P(IntervalTest, FiveMinutesBecomeFiveSecondsNotThreeHundred) {
    const IntervalControls& c = GetParam();
    fake.store.set(kGeneral, c.totalKey, "300");
    fake.store.set(kGeneral, c.numberKey, "5");
    fake.store.set(kGeneral, c.unitKey, "1");
    open();
    ASSERT_EQ(field(), 300);
    chooseItem(c.unit, 0);
    EXPECT_EQ(shown(), "5");
    EXPECT_EQ(field(), 5);
    // OK saves, so the store must now hold a matching set: total 5, number 5, unit 0. A total
    // still at 300 would contradict the other two.
    click(button("cmdOk"));
    EXPECT_EQ(fake.store.value(kGeneral, c.totalKey), "5");
    EXPECT_EQ(fake.store.value(kGeneral, c.numberKey), "5");
    EXPECT_EQ(fake.store.value(kGeneral, c.unitKey), "0");
}

TEST_P(IntervalTest, ArrowsStopAtTheUnitsLimits) {
    const IntervalControls& c = GetParam();
    struct Step {
        int unit;
        bool up;
        int presses;
        const char* shown;
        int seconds;
    };
    // The rows run in order and each starts where the one before ended. From the default 30
    // seconds, five presses down reach 5 and the other fifteen do nothing. Eleven presses up then
    // reach 60. Minutes start at 1, reach 30 after 29 presses, and 30 times 60 is 1800.
    const Step steps[] = {{0, false, 20, "5", 5},
                          {0, true, 30, "60", 60},
                          {1, true, 40, "30", 1800},
                          {1, false, 40, "1", 60},
                          {1, true, 1, "2", 120}};
    open();
    for (const Step& s : steps) {
        // The unit is chosen just where it differs, because choosing one resets the number. Rows
        // that share a unit carry on from the number already shown, as the last row does when it
        // goes from 1 to 2.
        if (combo(c.unit)->currentIndex() != s.unit) chooseItem(c.unit, s.unit);
        clickArrow(c.upDown, s.up, s.presses);
        EXPECT_EQ(shown(), s.shown) << s.unit << (s.up ? " up" : " down");
        EXPECT_EQ(field(), s.seconds);
    }
    // The Up and Down keys in the locked box work the same arrows.
    edit(c.box)->setFocus();
    // The last row left 2 minutes. The first Down gives 1, the second meets the lower limit, and
    // Up returns to 2.
    QTest::keyClick(edit(c.box), Qt::Key_Down);
    EXPECT_EQ(shown(), "1");
    QTest::keyClick(edit(c.box), Qt::Key_Down);
    EXPECT_EQ(shown(), "1");
    QTest::keyClick(edit(c.box), Qt::Key_Up);
    EXPECT_EQ(shown(), "2");
}

TEST_P(IntervalTest, TypingIntoTheUnitBoxChangesNothingButTheCursorKeysChoose) {
    const IntervalControls& c = GetParam();
    open();
    QComboBox* unit = combo(c.unit);
    unit->setFocus();
    // A QComboBox normally jumps to the item that starts with a typed letter, so m would pick the
    // minutes and s the seconds. The text mixes both letters, a capital, digits and a space, and
    // the index must stay at 0.
    QTest::keyClicks(unit, "m1 s9M");
    EXPECT_EQ(unit->currentIndex(), 0);
    EXPECT_EQ(shown(), "30");
    EXPECT_FALSE(applyEnabled());
    // A cursor key has the same effect as picking from the list: the number restarts at 1 along
    // with the unit.
    QTest::keyClick(unit, Qt::Key_Down);
    EXPECT_EQ(unit->currentText(), "minutes(s)");
    EXPECT_EQ(shown(), "1");
}

TEST_P(IntervalTest, TheLockedBoxTakesNoTyping) {
    const IntervalControls& c = GetParam();
    open();
    edit(c.box)->setFocus();
    // Both adding and deleting characters must fail. The field is checked as well as the box,
    // since a box that looks unchanged could still have altered the setting.
    QTest::keyClicks(edit(c.box), "12");
    QTest::keyClick(edit(c.box), Qt::Key_Backspace);
    EXPECT_EQ(shown(), "30");
    EXPECT_EQ(field(), 30);
    EXPECT_FALSE(applyEnabled());
}

INSTANTIATE_TEST_SUITE_P(BothIntervals, IntervalTest, ::testing::ValuesIn(kIntervals),
                         [](const auto& p) { return std::string(p.param.unit); });

// Stored numbers a unit cannot show, and unit indexes below zero.
struct StoredInterval {
    // Number and unit are kept as text because that is how the store holds them, which also allows
    // entries such as abc.
    const char* number;
    const char* unit;
    int shownUnit;
    const char* shown;
    // The total after loading, worked out from the number as corrected: -3 minutes becomes 1
    // minute, so 60.
    std::int32_t seconds;
    const char* afterUp;  // the number after one press of the up arrow
};
void PrintTo(const StoredInterval& s, std::ostream* os) {
    *os << '"' << s.number << "\" unit \"" << s.unit << '"';
}

class StoredIntervalTest : public DialogTest,
                           public ::testing::WithParamInterface<StoredInterval> {};

// Just the number and the unit are stored here, not the total, so the expected seconds must come
// from those two. A number outside the unit's range is moved to the nearest limit, and the page
// has to stay usable afterwards.
TEST_P(StoredIntervalTest, LoadsIntoSomethingTheArrowsCanWorkFrom) {
    const StoredInterval& s = GetParam();
    fake.store.set(kGeneral, "Text Sec", s.number);
    fake.store.set(kGeneral, "Text Min Idx", s.unit);
    open();
    EXPECT_EQ(combo("cboChgText")->currentIndex(), s.shownUnit);
    EXPECT_EQ(edit("txtChgText")->text(), s.shown);
    EXPECT_EQ(ctx.settings.textIntervalSec, s.seconds);
    // A correction made while loading does not count as a change by the user, so Apply stays off
    // even where 600 was turned into 30.
    EXPECT_FALSE(applyEnabled());
    // The rest of the page loaded.
    EXPECT_EQ(colourBoxes(), "1110111");
    // The colour interval is set up after the colours, so a selected unit here shows that the load
    // ran on past the text interval.
    EXPECT_EQ(combo("cboChgColor")->currentIndex(), 0);
    // One press adds 5 seconds or 1 minute and stops at the upper limit: 45 becomes 50, 58 would
    // become 63 and stops at 60.
    clickArrow("udText", true);
    EXPECT_EQ(edit("txtChgText")->text(), s.afterUp);
}

// The number is limited before it is multiplied. 600 minutes would be 36000 seconds, more than a
// 16-bit integer holds, while the limited 30 gives 1800.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredIntervalTest,
    ::testing::Values(StoredInterval{"45", "0", 0, "45", 45, "50"},     // shown as stored
                      StoredInterval{"58", "0", 0, "58", 58, "60"},     // the arrow stops at 60
                      StoredInterval{"600", "1", 1, "30", 1800, "30"},  // would overflow
                      StoredInterval{"0", "0", 0, "5", 5, "10"},
                      StoredInterval{"120", "0", 0, "60", 60, "60"},
                      StoredInterval{"-3", "1", 1, "1", 60, "2"},
                      StoredInterval{"abc", "0", 0, "5", 5, "10"},    // reads as 0
                      StoredInterval{"20", "-1", 0, "20", 20, "25"},  // no such unit: seconds
                      StoredInterval{"7", "-5", 0, "7", 7, "12"}));

// A load stops at its failing step and keeps what it set up to there; the user is told once
// which entry of which file stopped it.
struct StoppedLoad {
    // Becomes the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    // Entries stored before the page opens; what is not listed keeps the fixture's value.
    std::vector<std::pair<const char*, const char*>> entries;
    const char* failingKey;
    // An index of -1 means that no item is selected, because the load stopped before it could
    // choose a unit.
    int textUnit;
    const char* textShown;
    // One digit per colour in the order Blue, Green, Red, White, Yellow, Cyan, Magenta: 0 is
    // unticked, 1 ticked and 2 greyed.
    const char* boxes;
    int colorUnit;
    const char* colorShown;
};
void PrintTo(const StoppedLoad& s, std::ostream* os) { *os << s.name; }

class StoppedLoadTest : public DialogTest, public ::testing::WithParamInterface<StoppedLoad> {
protected:
    // The entries must be stored before open(), which loads the page.
    void openStopped() {
        for (const auto& [key, value] : GetParam().entries) fake.store.set(kGeneral, key, value);
        open();
        QCoreApplication::processEvents();  // the message comes once the dialog shows
    }
};

TEST_P(StoppedLoadTest, KeepsWhatWasSetUpAndNamesTheEntryOnce) {
    const StoppedLoad& s = GetParam();
    openStopped();
    EXPECT_EQ(combo("cboChgText")->currentIndex(), s.textUnit);
    EXPECT_EQ(edit("txtChgText")->text(), s.textShown);
    EXPECT_EQ(colourBoxes(), s.boxes);
    EXPECT_EQ(combo("cboChgColor")->currentIndex(), s.colorUnit);
    EXPECT_EQ(edit("txtChgCol")->text(), s.colorShown);
    EXPECT_FALSE(applyEnabled());
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    const std::string& prompt = fake.messageBox.shown[0].prompt;
    // The quotes are part of the search, so a short key such as Red cannot match in the middle of
    // another word.
    EXPECT_NE(prompt.find(std::string("\"") + s.failingKey + "\""), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(fake.store.location("Morvane Vexa SS")), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("Get Defaults"), std::string::npos) << prompt;
    // Not again: not on another tab, not back on this one.
    clickTab(1);
    // Returning to the first tab must not load or report again. Events are processed once more so
    // that a second message, if one were queued, would be counted.
    clickTab(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
}

// Whatever the user then changes, Apply writes only what the page can produce: a unit of 0 or
// 1, a number its unit allows, a total equal to number times unit, colour values 0 to 2.
TEST_P(StoppedLoadTest, ApplyWritesOnlyValuesThePageCanProduce) {
    // White is unticked in all the cases, whether it was loaded so or not reached, so this click
    // ticks it and enables Apply.
    openStopped();
    click(check("chkWhite"));
    ASSERT_TRUE(applyEnabled());
    click(button("cmdApply"));
    // Apply writes the full set of keys, including those the load never reached. A list still at
    // -1 therefore has to be turned into a valid unit on saving.
    ASSERT_EQ(keysWritten(kGeneral), kGeneralKeys);
    for (const char* prefix : {"Text", "Color"}) {
        const std::string p = prefix;
        const std::string unit = fake.store.value(kGeneral, p + " Min Idx");
        ASSERT_TRUE(unit == "0" || unit == "1") << p << " Min Idx=" << unit;
        // std::stoi throws on text without a leading number, which GoogleTest reports as a
        // failure, so an empty entry cannot pass.
        const int number = std::stoi(fake.store.value(kGeneral, p + " Sec"));
        // Seconds run from 5 to 60 and minutes from 1 to 30, so the limits depend on the unit just
        // read.
        EXPECT_GE(number, unit == "0" ? 5 : 1) << p;
        EXPECT_LE(number, unit == "0" ? 60 : 30) << p;
        EXPECT_EQ(fake.store.value(kGeneral, p + " TotSec"),
                  std::to_string(number * (unit == "0" ? 1 : 60)))
            << p;
    }
    for (const char* colour : {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"}) {
        const std::string v = fake.store.value(kGeneral, colour);
        EXPECT_TRUE(v == "0" || v == "1" || v == "2") << colour << "=" << v;
    }
    EXPECT_EQ(fake.store.value(kGeneral, "White"), "1");
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
}

// The expected state shows how far each load came. Red at 3 stops after Blue and Green, hence
// 1100000; Yellow at 5 stops after White, hence 1110000. With 40000 the unit was already chosen
// and had put its first number, 5, in the box. The totals 1E10 and 3000000000 exceed a signed
// 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedLoadTest,
    ::testing::Values(
        StoppedLoad{"UnitIndexTwo",
                    {{"Text TotSec", "45"}, {"Text Min Idx", "2"}},
                    "Text Min Idx",
                    -1,
                    "30",
                    "0000000",
                    -1,
                    "30"},
        StoppedLoad{"TotalTooLarge",
                    {{"Text TotSec", "1E10"}},
                    "Text TotSec",
                    -1,
                    "30",
                    "0000000",
                    -1,
                    "30"},
        StoppedLoad{
            "NumberTooLarge", {{"Text Sec", "40000"}}, "Text Sec", 0, "5", "0000000", -1, "30"},
        StoppedLoad{"ColourThree", {{"Red", "3"}}, "Red", 0, "30", "1100000", -1, "30"},
        StoppedLoad{"ColourFive", {{"Yellow", "5"}}, "Yellow", 0, "30", "1110000", -1, "30"},
        StoppedLoad{"ColourBelowZero", {{"Blue", "-1"}}, "Blue", 0, "30", "0000000", -1, "30"},
        StoppedLoad{"ColourTotalTooLarge",
                    {{"Color TotSec", "3000000000"}},
                    "Color TotSec",
                    0,
                    "30",
                    "1110111",
                    -1,
                    "30"},
        StoppedLoad{"ColourUnitSeven",
                    {{"Color Min Idx", "7"}},
                    "Color Min Idx",
                    0,
                    "30",
                    "1110111",
                    -1,
                    "30"}),
    [](const auto& p) { return std::string(p.param.name); });

// Get Defaults has to fill in the controls the load never reached as well as the one it failed on.
TEST_F(GeneralPageTest, APageWhoseLoadStoppedCanBeSetBackWithGetDefaults) {
    fake.store.set(kGeneral, "Text Min Idx", "2");
    open();
    QCoreApplication::processEvents();
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    click(button("cmdGenDef"));
    EXPECT_EQ(combo("cboChgText")->currentText(), "second(s)");
    EXPECT_EQ(edit("txtChgText")->text(), "30");
    EXPECT_EQ(combo("cboChgColor")->currentText(), "second(s)");
    EXPECT_EQ(colourBoxes(), "1110111");
    EXPECT_TRUE(applyEnabled());
    click(button("cmdApply"));
    // The stored 2 that stopped the load is overwritten, so the entry is valid again.
    EXPECT_EQ(fake.store.value(kGeneral, "Text Min Idx"), "0");
    EXPECT_EQ(fake.store.value(kGeneral, "Text TotSec"), "30");
    EXPECT_EQ(fake.store.value(kGeneral, "Color Min Idx"), "0");
    EXPECT_EQ(fake.store.value(kGeneral, "Color TotSec"), "30");
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
}

// Unticking the last allowed colour brings Blue back.
struct LastColour {
    const char* stored;  // seven values by TextColor order
    // Object name of the box to click. It must be ticked in the stored values, or the click would
    // not untick it.
    const char* untick;
    const char* boxes;
};
void PrintTo(const LastColour& c, std::ostream* os) { *os << c.stored << " " << c.untick; }

class LastColourTest : public DialogTest, public ::testing::WithParamInterface<LastColour> {};

TEST_P(LastColourTest, BlueComesBack) {
    const LastColour& c = GetParam();
    const char* names[] = {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"};
    // The names follow the order of the digits, so digit i belongs to name i. Each digit is stored
    // as a one-character text.
    for (int i = 0; i < 7; ++i) fake.store.set(kGeneral, names[i], std::string(1, c.stored[i]));
    open();
    click(check(c.untick));
    EXPECT_EQ(colourBoxes(), c.boxes);
    EXPECT_EQ(colourFields(), c.boxes);
    // Apply is enabled even where Blue was unticked and came straight back, leaving the boxes as
    // they were loaded.
    EXPECT_TRUE(applyEnabled());
}

// A greyed colour does not count as allowed: with Cyan unticked and Magenta at 2, Blue returns and
// Magenta stays 2. In the last case Red is still ticked, so Blue stays off.
INSTANTIATE_TEST_SUITE_P(Cases, LastColourTest,
                         ::testing::Values(LastColour{"0010000", "chkRed", "1000000"},
                                           LastColour{"1000000", "chkBlue", "1000000"},
                                           LastColour{"0000012", "chkCyan", "1000002"},
                                           LastColour{"0110000", "chkGreen", "0010000"}));

// Seven zeros are kept as stored. Neither loading, nor a change to the interval, nor saving may
// tick Blue.
TEST_F(GeneralPageTest, SevenStoredZerosLoadWithNothingTickedAndSaveAsZeros) {
    for (const char* n : {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"}) {
        fake.store.set(kGeneral, n, "0");
    }
    open();
    EXPECT_EQ(colourBoxes(), "0000000");
    EXPECT_EQ(colourFields(), "0000000");
    EXPECT_FALSE(applyEnabled());
    clickArrow("udText", true);  // something else changes; the colours stay unticked
    EXPECT_EQ(colourBoxes(), "0000000");
    click(button("cmdApply"));
    for (const char* n : {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"}) {
        EXPECT_EQ(fake.store.value(kGeneral, n), "0") << n;
    }
    // Ticking a colour from this state adds that colour alone.
    click(check("chkCyan"));
    EXPECT_EQ(colourBoxes(), "0000010");
}

// The 2 must survive loading in both the box and the setting, since Apply writes it back as a
// value of its own.
TEST_F(GeneralPageTest, AStoredTwoLoadsGreyedAndDoesNotCount) {
    fake.store.set(kGeneral, "Green", "2");
    open();
    EXPECT_EQ(colourBoxes(), "1210111");
    EXPECT_EQ(colourFields(), "1210111");
    EXPECT_EQ(check("chkGreen")->checkState(), Qt::PartiallyChecked);
    // A click on a greyed box ticks it.
    click(check("chkGreen"));
    EXPECT_EQ(colourBoxes(), "1110111");
    EXPECT_EQ(colourFields(), "1110111");
}

// Greyed does not count as ticked, so with the other six at 0 no colour is allowed and Blue goes
// from 2 to 1.
TEST_F(GeneralPageTest, AGreyedOnlyColourBringsBlueBackWhileLoading) {
    for (const char* n : {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"}) {
        fake.store.set(kGeneral, n, "0");
    }
    fake.store.set(kGeneral, "Blue", "2");
    open();
    // The box and the field agree: Blue is ticked and allowed.
    EXPECT_EQ(colourBoxes(), "1000000");
    EXPECT_EQ(colourFields(), "1000000");
}

// A greyed colour loads greyed, Blue too, wherever another stored colour is allowed; only when
// none is, after all seven are read, does Blue come back ticked. A save writes what the boxes show.
struct StoredColours {
    const char* stored;  // seven values by TextColor order
    const char* boxes;
};
void PrintTo(const StoredColours& c, std::ostream* os) { *os << c.stored; }

class StoredColoursTest : public DialogTest, public ::testing::WithParamInterface<StoredColours> {};

TEST_P(StoredColoursTest, LoadAsStoredUnlessNoneIsAllowed) {
    const StoredColours& c = GetParam();
    const char* names[] = {"Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"};
    for (int i = 0; i < 7; ++i) fake.store.set(kGeneral, names[i], std::string(1, c.stored[i]));
    open();
    EXPECT_EQ(colourBoxes(), c.boxes);
    EXPECT_EQ(colourFields(), c.boxes);
    EXPECT_FALSE(applyEnabled());
    clickArrow("udText", false);  // a change elsewhere on the page
    click(button("cmdApply"));
    std::string saved;
    for (const char* n : names) saved += fake.store.value(kGeneral, n);
    EXPECT_EQ(saved, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredColoursTest,
    ::testing::Values(StoredColours{"2110111", "2110111"}, StoredColours{"2000001", "2000001"},
                      StoredColours{"2000010", "2000010"}, StoredColours{"2222221", "2222221"},
                      StoredColours{"2000000", "1000000"}, StoredColours{"2222222", "1222222"},
                      StoredColours{"0200000", "1200000"}, StoredColours{"0000000", "0000000"}));

TEST_F(GeneralPageTest, GetDefaultsShowsTheDefaultsAndCancelLeavesTheStore) {
    fake.store.set(kGeneral, "Text TotSec", "300");
    fake.store.set(kGeneral, "Text Sec", "5");
    fake.store.set(kGeneral, "Text Min Idx", "1");
    fake.store.set(kGeneral, "White", "1");
    fake.store.set(kGeneral, "Blue", "0");
    open();
    // This is a copy taken after loading, so the last comparison covers what the two buttons did.
    const auto stored = fake.store.entries;
    click(button("cmdGenDef"));
    EXPECT_EQ(edit("txtChgText")->text(), "30");
    EXPECT_EQ(combo("cboChgText")->currentIndex(), 0);
    EXPECT_EQ(ctx.settings.textIntervalSec, 30);
    EXPECT_EQ(colourBoxes(), "1110111");
    EXPECT_TRUE(applyEnabled());
    click(button("cmdCancel"));
    // An empty write list also rules out writing back an equal value, which comparing the contents
    // could not show.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(fake.store.entries, stored);
}

// Get Defaults marks the page as changed just where a value differs, so here both the button and
// the flag stay off.
TEST_F(GeneralPageTest, GetDefaultsOnAPageAtItsDefaultsChangesNothing) {
    open();
    click(button("cmdGenDef"));
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(ctx.dialog.generalChanged);
}

TEST_F(GeneralPageTest, SaveWritesTheThirteenEntriesInOrder) {
    fake.store.set(kGeneral, "Color Min Idx", "1");
    fake.store.set(kGeneral, "Color Sec", "4");
    fake.store.set(kGeneral, "Color TotSec", "240");
    open();
    click(check("chkYellow"));
    click(button("cmdApply"));
    // Two application entries come first, then the thirteen of the page: three for the text
    // interval, seven colours and three for the colour interval. Unchanged values are written too;
    // the click changed just Yellow, from 1 to 0.
    std::vector<Write> expected = {
        {kApp, "Version", "2.0"},          {kApp, "App Path", fake.process.folder},
        {kGeneral, "Text TotSec", "30"},   {kGeneral, "Text Sec", "30"},
        {kGeneral, "Text Min Idx", "0"},   {kGeneral, "Blue", "1"},
        {kGeneral, "Green", "1"},          {kGeneral, "Red", "1"},
        {kGeneral, "White", "0"},          {kGeneral, "Yellow", "0"},
        {kGeneral, "Cyan", "1"},           {kGeneral, "Magenta", "1"},
        {kGeneral, "Color TotSec", "240"}, {kGeneral, "Color Sec", "4"},
        {kGeneral, "Color Min Idx", "1"}};
    // Comparing whole vectors also catches a wrong order, a repeated write and an extra entry.
    EXPECT_EQ(writes(), expected);
}

TEST_F(GeneralPageTest, LoadReadsTheThirteenEntriesInOrder) {
    open();
    std::vector<std::string> expected;
    for (const std::string& key : kGeneralKeys)
        expected.push_back("store.get(" + std::string(kGeneral) + "/" + key + ")");
    EXPECT_EQ(fake.log.matching("store.get("), expected);
}

struct TotalCase {
    std::int16_t number;
    std::int16_t unit;
    // As -1 marks an overflow, the pair -1 and 0, whose real result is -1, cannot be listed here.
    std::int32_t seconds;  // -1: overflow
};

TEST(ToTotalSecondsTest, MultipliesIn16Bits) {
    const TotalCase cases[] = {{30, 0, 30},       {-7, 0, -7},     {30, 1, 1800}, {1, 1, 60},
                               {546, 1, 32760},   {547, 1, -1},    {600, 1, -1},  {3, 2, 360},
                               {-546, 1, -32760}, {1, 546, 32760}, {1, 547, -1},  {0, 547, -1}};
    for (const TotalCase& c : cases) {
        if (c.seconds == -1) {
            EXPECT_THROW(settings::ToTotalSeconds(c.number, c.unit), Failure)
                << c.number << " " << c.unit;
        } else {
            EXPECT_EQ(settings::ToTotalSeconds(c.number, c.unit), c.seconds)
                << c.number << " " << c.unit;
        }
    }
}

}  // namespace
}  // namespace vexa::test
