// The Advanced page: its fill on the first visit, the machine's defaults, edits and saving.
#include "settings/SettingsRules.h"
#include "tests/settings/DialogFixture.h"

namespace vexa::test {
namespace {

using AdvancedPageTest = DialogTest;

// One machine as the fake system reports it, with the verdict expected for it.
struct Machine {
    std::uint32_t platformId;
    std::int64_t memory;
    bool lowEnd;
};
// GoogleTest finds this overload by the argument's type and prints a failing case in words instead
// of raw bytes.
void PrintTo(const Machine& m, std::ostream* os) {
    *os << "platform " << m.platformId << ", " << m.memory << " bytes";
}

class LowEndTest : public DialogTest, public ::testing::WithParamInterface<Machine> {};

// The store stays empty, so what the page shows on its first visit is what it proposes for this
// machine. The fake system is set before open() because the first visit already asks for it.
TEST_P(LowEndTest, DecidesTheProposedSizeAndResolution) {
    const Machine& m = GetParam();
    fake.system.setPlatform(m.platformId);
    fake.system.setTotalPhysical(m.memory);
    EXPECT_EQ(settings::IsLowEndMachine(ctx), m.lowEnd);
    open();
    clickTab(1);
    EXPECT_EQ(combo("cboScreenSiz")->currentText(), m.lowEnd ? "50% of Screen" : "70% of Screen");
    EXPECT_EQ(option(2)->isChecked(), m.lowEnd);
    EXPECT_EQ(option(0)->isChecked(), !m.lowEnd);
    // The settings hold list positions: 0 is the 50% entry and 2 the 70% entry. For the
    // resolution, 2 is the low-end choice and 0 the normal one.
    EXPECT_EQ(ctx.settings.viewport, m.lowEnd ? 0 : 2);
    EXPECT_EQ(ctx.settings.autoRes, m.lowEnd ? 2 : 0);
    // The rest does not depend on the machine.
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), 9);
    EXPECT_EQ(combo("cbo3DEffect")->currentText(), "Rotate XYZ and Med Zoom");
    EXPECT_EQ(combo("cboReduce")->currentText(), "12AM - 6AM");
    // Proposed values fill the controls but do not count as edits.
    EXPECT_FALSE(applyEnabled());
}

// On platform 1 the limit lies at 17408000 bytes: that amount is still normal and one byte less is
// low-end. A total of -1 compares as less and is low-end too. Platforms 2 and 0 are normal even
// with 8 MB.
INSTANTIATE_TEST_SUITE_P(Machines, LowEndTest,
                         ::testing::Values(Machine{1, 17408000, false}, Machine{1, 17407999, true},
                                           Machine{1, 16777216, true},
                                           Machine{2, 8 * 1024 * 1024, false},
                                           Machine{0, 8 * 1024 * 1024, false},
                                           Machine{1, -1, true}));

// The first visit reads the five entries in the order of the page's controls, not in the order
// the page writes them.
TEST_F(AdvancedPageTest, FirstVisitReadsTheFiveEntriesInOrder) {
    open();
    // Opening the dialog reads entries for General first; their number marks where the reads of
    // the Advanced visit begin in the log.
    const std::size_t generalReads = fake.log.matching("store.get(").size();
    clickTab(1);
    std::vector<std::string> reads = fake.log.matching("store.get(");
    reads.erase(reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(generalReads));
    const std::vector<std::string> expected = {
        "store.get(Settings - Advanced/Speed)", "store.get(Settings - Advanced/Viewport)",
        "store.get(Settings - Advanced/3D Effect)", "store.get(Settings - Advanced/Reduce)",
        "store.get(Settings - Advanced/Auto Res)"};
    EXPECT_EQ(reads, expected);
}

TEST_F(AdvancedPageTest, LoadsStoredValues) {
    // These values all differ from the defaults 9, 1, 2, 7 and 0, so a control left at its default
    // would fail the checks below.
    fake.store.set(kAdvanced, "Speed", "3");
    fake.store.set(kAdvanced, "Reduce", "0");
    fake.store.set(kAdvanced, "Viewport", "4");
    fake.store.set(kAdvanced, "3D Effect", "8");
    fake.store.set(kAdvanced, "Auto Res", "1");
    open();
    clickTab(1);
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), 3);
    EXPECT_EQ(combo("cboReduce")->currentText(), "Never");
    EXPECT_EQ(combo("cboScreenSiz")->currentText(), "90% of Screen");
    EXPECT_EQ(combo("cbo3DEffect")->currentText(), "Rotate XYZ and High Zoom");
    EXPECT_TRUE(option(1)->isChecked());
    // Setting the controls from the store must not look like an edit by the user.
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(ctx.dialog.advancedChanged);
}

// A stored value its control cannot show falls back to the page's default for that control.
struct OutOfRange {
    // The single entry that is replaced by a value outside its control's range.
    const char* key;
    const char* value;
};
void PrintTo(const OutOfRange& c, std::ostream* os) { *os << c.key << " = " << c.value; }

class OutOfRangeTest : public DialogTest, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(OutOfRangeTest, FallsBackToThePagesDefault) {
    // Four entries keep these valid values, none of which is a default. The case's own entry is
    // set last, so that it replaces the valid one.
    fake.store.set(kAdvanced, "Speed", "2");
    fake.store.set(kAdvanced, "Reduce", "3");
    fake.store.set(kAdvanced, "Viewport", "1");
    fake.store.set(kAdvanced, "3D Effect", "4");
    fake.store.set(kAdvanced, "Auto Res", "1");
    fake.store.set(kAdvanced, GetParam().key, GetParam().value);
    open();
    clickTab(1);
    const std::string key = GetParam().key;
    const SaverSettings& s = ctx.settings;
    // Only the bad entry falls back: with Viewport at 5 the size becomes 2, while speed 2, reduce
    // 3, effect 4 and resolution 1 stay as stored.
    EXPECT_EQ(s.speed, key == "Speed" ? 9 : 2);
    EXPECT_EQ(s.reduce, key == "Reduce" ? 1 : 3);
    EXPECT_EQ(s.viewport, key == "Viewport" ? 2 : 1);
    EXPECT_EQ(s.effect, key == "3D Effect" ? 7 : 4);
    EXPECT_EQ(s.autoRes, key == "Auto Res" ? 0 : 1);
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), s.speed);
    EXPECT_EQ(combo("cboReduce")->currentIndex(), s.reduce);
    EXPECT_EQ(combo("cboScreenSiz")->currentIndex(), s.viewport);
    EXPECT_EQ(combo("cbo3DEffect")->currentIndex(), s.effect);
    EXPECT_TRUE(option(s.autoRes)->isChecked());
    EXPECT_FALSE(applyEnabled());
    // A number out of range is replaced silently; BadAdvancedEntryTest in the frame tests covers
    // entries that do raise a message.
    EXPECT_TRUE(fake.messageBox.shown.empty());
}

// Most values lie one step outside what the control can show: sizes run from 0 to 4, effects 0 to
// 8, resolutions 0 to 2, speeds 1 to 9 and the reduce list 0 to 7.
INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeTest,
                         ::testing::Values(OutOfRange{"Viewport", "5"},
                                           OutOfRange{"3D Effect", "9"},
                                           OutOfRange{"Auto Res", "3"}, OutOfRange{"Speed", "0"},
                                           OutOfRange{"Speed", "10"}, OutOfRange{"Reduce", "8"},
                                           OutOfRange{"Viewport", "-1"}));

TEST_F(AdvancedPageTest, ChangingTheEffectAndOkWritesAllFiveAndNoGeneralEntry) {
    fake.store.set(kAdvanced, "Speed", "5");
    open();
    clickTab(1);
    chooseItem("cbo3DEffect", 3);
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(ctx.dialog.advancedChanged);
    click(button("cmdOk"));
    // One edit writes the whole page: Speed 5 comes back from the store, the effect is the new 3,
    // and the other three are the defaults proposed on the first visit. General was not changed,
    // so none of its entries appear.
    std::vector<Write> expected = {
        {kApp, "Version", "2.0"},     {kApp, "App Path", fake.process.folder},
        {kAdvanced, "Speed", "5"},    {kAdvanced, "Reduce", "1"},
        {kAdvanced, "Viewport", "2"}, {kAdvanced, "3D Effect", "3"},
        {kAdvanced, "Auto Res", "0"}};
    EXPECT_EQ(writes(), expected);
}

TEST_F(AdvancedPageTest, EachControlMarksThePageChanged) {
    // An edit made through one control, the setting it must reach and the value expected there.
    struct Edit {
        const char* what;
        std::function<void(AdvancedPageTest&)> act;
        std::function<int(const SaverSettings&)> field;
        int expected;
    };
    const Edit edits[] = {
        {"slider",
         [](AdvancedPageTest& t) {
             // The slider opens at the default 9, so one Left key gives 8.
             t.child<QSlider>("sldSpeed")->setFocus();
             QTest::keyClick(t.child<QSlider>("sldSpeed"), Qt::Key_Left);
         },
         [](const SaverSettings& s) { return s.speed; }, 8},
        {"size", [](AdvancedPageTest& t) { t.chooseItem("cboScreenSiz", 4); },
         [](const SaverSettings& s) { return s.viewport; }, 4},
        {"reduce", [](AdvancedPageTest& t) { t.chooseItem("cboReduce", 7); },
         [](const SaverSettings& s) { return s.reduce; }, 7},
        {"resolution", [](AdvancedPageTest& t) { t.click(t.option(2)); },
         [](const SaverSettings& s) { return s.autoRes; }, 2},
    };
    for (const Edit& e : edits) {
        // Only the record of writes and the dialog's flags are reset. The stored entries remain,
        // so a later round opens on what the earlier ones applied, for example speed 8.
        fake.store.writes.clear();
        ctx.dialog = {};
        open();
        clickTab(1);
        // Apply must start disabled, or the check after the edit would prove nothing.
        ASSERT_FALSE(applyEnabled()) << e.what;
        e.act(*this);
        EXPECT_EQ(e.field(ctx.settings), e.expected) << e.what;
        EXPECT_TRUE(applyEnabled()) << e.what;
        click(button("cmdApply"));
        EXPECT_EQ(keysWritten(kAdvanced), kAdvancedKeys) << e.what;
        EXPECT_FALSE(applyEnabled()) << e.what;
    }
}

TEST_F(AdvancedPageTest, TypingIntoItsListsChangesNothing) {
    open();
    clickTab(1);
    for (const char* name : {"cbo3DEffect", "cboScreenSiz", "cboReduce"}) {
        QComboBox* c = combo(name);
        const int before = c->currentIndex();
        c->setFocus();
        // A combo box normally jumps to an item that starts with the typed character. R begins an
        // effect, 9 the 90% size and n the entry Never, so each list has a key that could move it.
        QTest::keyClicks(c, "R6 9n");
        EXPECT_EQ(c->currentIndex(), before) << name;
    }
    EXPECT_FALSE(applyEnabled());
}

TEST_F(AdvancedPageTest, GetDefaultsOnANormalMachineSelectsNoAfter800x600) {
    open();
    clickTab(1);
    // The 800x600 choice is applied first, so that Apply is disabled again and the later enabling
    // can come only from Get Defaults.
    click(option(1));
    click(button("cmdApply"));
    ASSERT_EQ(fake.store.value(kAdvanced, "Auto Res"), "1");
    click(button("cmdAdvDef"));
    EXPECT_TRUE(option(0)->isChecked());
    EXPECT_EQ(ctx.settings.autoRes, 0);
    // The resolution alone changed, and that counts.
    EXPECT_TRUE(applyEnabled());
    click(button("cmdApply"));
    EXPECT_EQ(fake.store.value(kAdvanced, "Auto Res"), "0");
}

TEST_F(AdvancedPageTest, GetDefaultsOnALowEndMachineCountsTheSizeAndResolution) {
    fake.system.setPlatform(1);
    // 16 MB is 16777216 bytes, below the 17408000 limit. The stored 2 and 0 are the defaults of a
    // normal machine, so Get Defaults has exactly the size and the resolution to change.
    fake.system.setTotalPhysical(16 * 1024 * 1024);
    fake.store.set(kAdvanced, "Viewport", "2");
    fake.store.set(kAdvanced, "Auto Res", "0");
    open();
    clickTab(1);
    click(button("cmdAdvDef"));
    EXPECT_EQ(combo("cboScreenSiz")->currentText(), "50% of Screen");
    EXPECT_TRUE(option(2)->isChecked());
    EXPECT_TRUE(applyEnabled());
    click(button("cmdOk"));
    EXPECT_EQ(fake.store.value(kAdvanced, "Viewport"), "0");
    EXPECT_EQ(fake.store.value(kAdvanced, "Auto Res"), "2");
}

TEST_F(AdvancedPageTest, GetDefaultsOnAPageAtItsDefaultsChangesNothing) {
    fake.system.setPlatform(1);
    fake.system.setTotalPhysical(16 * 1024 * 1024);
    open();
    clickTab(1);
    // With an empty store the first visit has already proposed the low-end values, so the button
    // finds nothing that differs.
    click(button("cmdAdvDef"));
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(ctx.dialog.advancedChanged);
}

TEST_F(AdvancedPageTest, GetDefaultsThenCancelLeavesTheStore) {
    fake.store.set(kAdvanced, "Speed", "1");
    fake.store.set(kAdvanced, "3D Effect", "0");
    open();
    clickTab(1);
    click(button("cmdAdvDef"));
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), 9);
    EXPECT_EQ(combo("cbo3DEffect")->currentIndex(), 7);
    EXPECT_TRUE(applyEnabled());
    // Get Defaults changes only the controls and the settings in memory; the store is reached
    // through Apply or OK, so Cancel leaves no write behind.
    click(button("cmdCancel"));
    EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace vexa::test
