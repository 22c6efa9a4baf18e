// The dialog frame: load, tab switching, Apply / OK / Cancel, Help and links, failures.
#include <map>
#include <set>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/Failure.h"
#include "settings/FrmSettings.h"
#include "settings/SettingsRules.h"
#include "tests/settings/DialogFixture.h"
#include "tests/support/Named.h"

namespace vexa::test {
namespace {

using FrameTest = DialogTest;

// Filling the controls fires the same change handlers as a user's edit, so the changed flag and
// Apply must be back at rest once the load is done. Advanced is still pending here because its
// fill waits for the first visit.
TEST_F(FrameTest, OpensOnGeneralWithApplyDisabledThoughLoadingRanTheHandlers) {
    open();
    EXPECT_EQ(form->windowTitle(), "  Screen Saver Settings");
    EXPECT_EQ(form->tabs().currentTab(), 0);
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(ctx.dialog.generalChanged);
    EXPECT_TRUE(ctx.dialog.advancedPending);
    // Empty store: 30 second(s) twice and every colour but White.
    EXPECT_EQ(edit("txtChgText")->text(), "30");
    EXPECT_EQ(combo("cboChgText")->currentText(), "second(s)");
    EXPECT_EQ(edit("txtChgCol")->text(), "30");
    EXPECT_EQ(combo("cboChgColor")->currentText(), "second(s)");
    EXPECT_EQ(colourBoxes(), "1110111");
    EXPECT_EQ(ctx.settings.textIntervalSec, 30);
    EXPECT_EQ(ctx.settings.colorIntervalSec, 30);
    // Loading reads but never writes.
    EXPECT_TRUE(writes().empty());
}

TEST_F(FrameTest, FixedDialogFrameWithoutMinimiseOrMaximise) {
    open();
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // 6060 x 5124 twips at 15 twips per pixel.
    EXPECT_EQ(form->size(), QSize(404, 342));
}

// The pending flag separates the first visit, which fills the page from the store, from later
// ones, which must leave the user's edits alone.
TEST_F(FrameTest, FirstVisitOfAdvancedFillsThePageOnceAndLeavesApplyDisabled) {
    open();
    clickTab(1);
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(ctx.dialog.advancedPending);
    EXPECT_FALSE(ctx.dialog.advancedChanged);
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), 9);
    EXPECT_EQ(combo("cboScreenSiz")->currentText(), "70% of Screen");
    EXPECT_EQ(combo("cbo3DEffect")->currentText(), "Rotate XYZ and Med Zoom");
    EXPECT_EQ(combo("cboReduce")->currentText(), "12AM - 6AM");
    EXPECT_TRUE(option(0)->isChecked());
    // The system summary is built during the same first visit.
    EXPECT_FALSE(form->systemSummary().empty());

    // Later visits keep the edits and show Apply as the page's own state.
    chooseItem("cbo3DEffect", 2);
    EXPECT_TRUE(applyEnabled());
    clickTab(0);
    // General has no edits, so Apply goes dark there although Advanced has one; returning to
    // Advanced lights it again.
    EXPECT_FALSE(applyEnabled());
    clickTab(1);
    EXPECT_TRUE(applyEnabled());
    EXPECT_EQ(combo("cbo3DEffect")->currentIndex(), 2);
    // The lists must not be filled a second time: another fill would leave 18 effects instead of
    // 9.
    EXPECT_EQ(combo("cbo3DEffect")->count(), 9);
    EXPECT_EQ(combo("cboScreenSiz")->count(), 5);
    EXPECT_EQ(combo("cboReduce")->count(), 8);
    EXPECT_TRUE(writes().empty());
}

// Each page has its own changed flag. Apply writes and clears only the page in view, while OK
// writes whatever is still marked.
TEST_F(FrameTest, ApplyWritesOnlyTheCurrentPageAndOkWritesThePendingOne) {
    open();
    clickArrow("udText", true);  // 35 seconds
    EXPECT_TRUE(applyEnabled());
    clickTab(1);
    EXPECT_FALSE(applyEnabled());
    click(option(1));  // 800x600
    EXPECT_TRUE(applyEnabled());
    click(button("cmdApply"));

    // The application information goes out first on Apply as well. The 35 seconds set on General
    // are missing because that page is not in view.
    std::vector<Write> expected = {
        {kApp, "Version", "2.0"},     {kApp, "App Path", fake.process.folder},
        {kAdvanced, "Speed", "9"},    {kAdvanced, "Reduce", "1"},
        {kAdvanced, "Viewport", "2"}, {kAdvanced, "3D Effect", "7"},
        {kAdvanced, "Auto Res", "1"}};
    EXPECT_EQ(writes(), expected);
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(ctx.dialog.generalChanged);

    clickTab(0);
    EXPECT_TRUE(applyEnabled());
    // From here on only the writes made by OK are recorded.
    fake.store.writes.clear();
    click(button("cmdOk"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(keysWritten(kApp), (std::vector<std::string>{"Version", "App Path"}));
    EXPECT_EQ(keysWritten(kGeneral), kGeneralKeys);
    // Apply has already cleared the mark on Advanced, so OK does not write that page again.
    EXPECT_TRUE(writesIn(kAdvanced).empty());
    // 35 seconds are stored three ways: the total, the number shown in the field, and index 0 for
    // the unit second(s).
    EXPECT_EQ(fake.store.value(kGeneral, "Text TotSec"), "35");
    EXPECT_EQ(fake.store.value(kGeneral, "Text Sec"), "35");
    EXPECT_EQ(fake.store.value(kGeneral, "Text Min Idx"), "0");
}

TEST_F(FrameTest, OkWithoutEditsWritesOnlyTheApplicationInformation) {
    open();
    // Visiting Advanced runs its fill and the handlers with it; if that marked the page as
    // changed, OK would write five more entries.
    clickTab(1);
    clickTab(3);
    click(button("cmdOk"));
    std::vector<Write> expected = {{kApp, "Version", "2.0"},
                                   {kApp, "App Path", fake.process.folder}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(FrameTest, OkWritesBothChangedPagesGeneralFirst) {
    open();
    click(check("chkWhite"));
    clickTab(1);
    chooseItem("cbo3DEffect", 0);
    click(button("cmdOk"));
    std::vector<std::string> sections;
    for (const Write& w : writes()) {
        // Only a change of section adds an entry, so writes that alternate between the pages would
        // show up as repeated sections and fail the comparison.
        if (sections.empty() || sections.back() != std::get<0>(w))
            sections.push_back(std::get<0>(w));
    }
    EXPECT_EQ(sections, (std::vector<std::string>{kApp, kGeneral, kAdvanced}));
    EXPECT_EQ(keysWritten(kAdvanced), kAdvancedKeys);
    EXPECT_EQ(fake.store.value(kGeneral, "White"), "1");
    EXPECT_EQ(fake.store.value(kAdvanced, "3D Effect"), "0");
}

TEST_F(FrameTest, CancelAfterApplyKeepsTheAppliedValues) {
    open();
    clickArrow("udColor", false);  // 25 seconds
    click(button("cmdApply"));
    // This snapshot is compared after Cancel; being equal means Cancel neither added a write nor
    // took back an applied one.
    const auto applied = writes();
    clickArrow("udColor", false);  // 20 seconds, not applied
    click(button("cmdCancel"));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(writes(), applied);
    EXPECT_EQ(fake.store.value(kGeneral, "Color TotSec"), "25");
    EXPECT_EQ(fake.store.value(kGeneral, "Color Sec"), "25");
}

// Closing the window with an unsaved edit acts like Cancel as far as the store is concerned.
TEST_F(FrameTest, ClosingTheWindowWritesNothing) {
    open();
    click(check("chkRed"));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(writes().empty());
}

TEST_F(FrameTest, SupportAndAboutAlwaysShowApplyDisabled) {
    open();
    click(check("chkRed"));
    ASSERT_TRUE(applyEnabled());
    // The order 2, 3, 2 reaches Support both from General and from About, so the state of Apply
    // does not depend on the page the user came from.
    for (int tab : {2, 3, 2}) {
        clickTab(tab);
        EXPECT_FALSE(applyEnabled()) << tab;
        click(button("cmdApply"));  // a disabled button does nothing
    }
    EXPECT_TRUE(writes().empty());
    // The edit on General outlives the visits to the other pages, and Apply shows it again.
    clickTab(0);
    EXPECT_TRUE(applyEnabled());
}

TEST_F(FrameTest, KeyboardOrderOfTheButtonsIsOkCancelApplyHelp) {
    open();
    click(check("chkRed"));  // Apply enabled, so it takes part
    form->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the key
    // presses below need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    button("cmdOk")->setFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"cmdCancel", "cmdApply", "cmdHelp"}));
}

// All targets go to the fake shell, which records them in order. It accepts the help file by its
// bare name, so the search ends there and adds a single entry.
TEST_F(FrameTest, HelpAndTheTwoLinksGoThroughTheShell) {
    open();
    click(button("cmdHelp"));
    clickTab(2);
    auto* web = child<QLabel>("lblWeb");
    auto* mail = child<QLabel>("lblEmail");
    EXPECT_EQ(web->text(), "Ostrel Home Page");
    EXPECT_EQ(web->toolTip(), VEXA_HOME_PAGE);
    EXPECT_EQ(mail->text(), VEXA_SUPPORT_MAIL);
    EXPECT_EQ(web->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(web->font().underline());
    click(web);
    click(mail);
    // What the shell says of a link is not reported.
    fake.shell.result = false;
    click(web);
    const std::string mailTo =
        std::string("mailto:") + VEXA_SUPPORT_MAIL + "?Subject=Vexa Screen Saver";
    EXPECT_EQ(fake.shell.opened,
              (std::vector<std::string>{"vexascr.hlp", VEXA_HOME_PAGE, mailTo, VEXA_HOME_PAGE}));
    EXPECT_TRUE(fake.messageBox.shown.empty());
}

// Help: the bare name (the current folder) first, then beside the program, then the installed
// data folder; a message when none of them opens.
struct HelpCase {
    // The name becomes part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<int> present;  // which of the three places hold the file
    int opensAt;               // -1: none
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpLookupTest : public DialogTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpLookupTest, TriesTheThreePlacesInOrder) {
    const HelpCase& c = GetParam();
    fake.process.folder = "/opt/vexa/bin";
    // The installed place is given relative to the program's folder or as an absolute path, and is
    // cleaned of any \"..\" parts so that it can be compared with what the shell received.
    const std::string data =
        QDir::cleanPath(QString("/opt/vexa/bin/") + VEXA_HELP_FROM_PROGRAM).toStdString();
    const std::vector<std::string> places = {"vexascr.hlp", "/opt/vexa/bin/vexascr.hlp",
                                             data + "/vexascr.hlp"};
    std::set<std::string> present;
    for (int i : c.present) present.insert(places[static_cast<std::size_t>(i)]);
    // The fake shell opens a target only if it is one of the places chosen by the case.
    fake.shell.answer = [&present](const std::string& target) { return present.count(target) > 0; };
    open();
    click(button("cmdHelp"));
    // A hit at place 1 means two attempts, 0 and 1; no hit at all means three.
    const std::size_t tried = c.opensAt < 0 ? 3 : static_cast<std::size_t>(c.opensAt) + 1;
    // The comparison covers the order and also that the search stops at the first place that
    // opens.
    EXPECT_EQ(fake.shell.opened, std::vector<std::string>(places.begin(), places.begin() + tried));
    if (c.opensAt >= 0) {
        EXPECT_TRUE(fake.messageBox.shown.empty());
    } else {
        // One message covers all three failed attempts and names each place, so the user knows
        // where the file was looked for.
        ASSERT_EQ(fake.messageBox.shown.size(), 1u);
        const std::string& prompt = fake.messageBox.shown[0].prompt;
        EXPECT_NE(prompt.find("vexascr.hlp"), std::string::npos) << prompt;
        EXPECT_NE(prompt.find("current folder"), std::string::npos) << prompt;
        EXPECT_NE(prompt.find("/opt/vexa/bin"), std::string::npos) << prompt;
        EXPECT_NE(prompt.find(data), std::string::npos) << prompt;
    }
    // Help must neither close the dialog nor write anything, whether or not the file was found.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(writes().empty());
}

// The first case has the file in all three places, so only the order of the search can explain its
// result; the later cases take away the earlier places one by one.
INSTANTIATE_TEST_SUITE_P(Places, HelpLookupTest,
                         ::testing::Values(HelpCase{"CurrentFolderFirst", {0, 1, 2}, 0},
                                           HelpCase{"BesideTheProgram", {1, 2}, 1},
                                           HelpCase{"InstalledDataFolder", {2}, 2},
                                           HelpCase{"Nowhere", {}, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

// The program's folder is bytes: one that is not UTF-8 (0xFF) and ones with blanks, line breaks,
// shell metacharacters or letters beyond ASCII reach the shell exactly as they are.
TEST_F(FrameTest, HelpBesideTheProgramKeepsTheFoldersBytes) {
    struct Case {
        std::string folder;
        std::string beside;  // the help file there
    };
    // The last folder carries a doubled and a trailing slash: both must collapse in the path,
    // while the 0xFF byte in the same folder stays.
    for (const Case& c :
         {Case{"/opt/x\xFFy/bin", "/opt/x\xFFy/bin/vexascr.hlp"},
          Case{"/opt/\xC3\xBC/bin", "/opt/\xC3\xBC/bin/vexascr.hlp"},
          Case{"/opt/a b/bin", "/opt/a b/bin/vexascr.hlp"},
          Case{"/opt/new\nline/bin", "/opt/new\nline/bin/vexascr.hlp"},
          Case{"/opt/$(touch ran);`x`/bin", "/opt/$(touch ran);`x`/bin/vexascr.hlp"},
          Case{"/opt/x\xFFy//bin/", "/opt/x\xFFy/bin/vexascr.hlp"}}) {
        const std::string& folder = c.folder;
        const std::string& beside = c.beside;
        SCOPED_TRACE(folder);
        fake.process.folder = folder;
        fake.shell.opened.clear();
        // Only the place beside the program opens, so the bare name is tried first and the
        // expected path is the second attempt.
        fake.shell.answer = [&](const std::string& target) { return target == beside; };
        open();
        click(button("cmdHelp"));
        ASSERT_EQ(fake.shell.opened.size(), 2u);
        EXPECT_EQ(fake.shell.opened[1], beside);
        EXPECT_TRUE(fake.messageBox.shown.empty());
        // The installed copy's place keeps the bytes too.
        fake.shell.opened.clear();
        // Now nothing opens, which drives the search on to the third place.
        fake.shell.answer = [](const std::string&) { return false; };
        click(button("cmdHelp"));
        ASSERT_EQ(fake.shell.opened.size(), 3u);
        // These three bytes are U+FFFD in UTF-8, the character a lossy conversion puts in place of
        // a byte such as 0xFF.
        EXPECT_EQ(fake.shell.opened[2].find("\xEF\xBF\xBD"), std::string::npos)
            << fake.shell.opened[2];
        EXPECT_TRUE(fake.shell.opened[2].ends_with("/vexascr.hlp"));
        // A relative installed path is resolved from the program's folder, so the part before /bin
        // must survive byte for byte: /opt/a b/bin gives /opt/a b. An absolute path does not
        // depend on the folder and is let through.
        const std::string top = folder.substr(0, folder.find("/bin"));
        EXPECT_TRUE(std::string(VEXA_HELP_FROM_PROGRAM).starts_with('/') ||
                    fake.shell.opened[2].starts_with(top))
            << fake.shell.opened[2];
        // The failed search has left a message, and the next round expects none after its first
        // click. The form goes too, so that the round starts with a dialog of its own.
        fake.messageBox.shown.clear();
        form.reset();
    }
}

TEST_F(FrameTest, InformationPagesAreFilledAndCentred) {
    open();
    clickTab(2);
    clickTab(3);
    // Centring is judged from the geometry on screen, with 3 pixels allowed for rounding.
    const int tabCentre = form->tabs().width() / 2;
    for (const char* name : {"lblApplication", "lblSubTitle", "lblVersion"}) {
        QLabel* l = child<QLabel>(name);
        EXPECT_NEAR(l->geometry().center().x(), tabCentre, 3) << name;
        // A label narrower than its text would be cut off even if it were centred correctly.
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << name;
    }
    EXPECT_EQ(child<QLabel>("lblApplication")->text(), "Morvane");
    EXPECT_EQ(child<QLabel>("lblSubTitle")->text(), "Gyrodel");
    EXPECT_EQ(child<QLabel>("lblVersion")->text(), "Version 2.0 for Windows 95/98");
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), "Ostrel");
    EXPECT_NEAR(child<QLabel>("lblTitle")->geometry().center().x(), tabCentre, 3);
    QLabel* title = child<QLabel>("lblMainTitle");
    EXPECT_EQ(title->text(), "Morvane - 3D Screen Saver");
    EXPECT_NEAR(title->geometry().center().x(), form->width() / 2, 3);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(child<QLabel>("lblTitle")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// A failure while the dialog is made or loaded reaches ShowSettingsDialog's caller.
class LoadFailureTest : public DialogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadFailureTest, ReachesTheCaller) {
    // The named call is made to fail before the dialog exists, so the exception starts inside
    // ShowSettingsDialog and must pass through it.
    fake.log.failOn(GetParam());
    EXPECT_THROW(ShowSettingsDialog(ctx), Failure);
    EXPECT_TRUE(fake.messageBox.shown.empty());
    // The count of loaded forms returns to zero on the failure path too, and no modal dialog may
    // be left to block the application.
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The two calls fail at different depths: one while the dialog is being made, the other when it
// exists and is loading, so there is more to undo.
INSTANTIATE_TEST_SUITE_P(ScreenQueries, LoadFailureTest,
                         ::testing::Values("screen.twipsPerPixelX",  // creation
                                           "screen.widthTwips"));    // CenterForm in the load

TEST_F(FrameTest, ShowSettingsDialogReturnsWhenTheDialogCloses) {
    // ShowSettingsDialog blocks until the dialog closes, so the click is queued beforehand and
    // runs from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    ShowSettingsDialog(ctx);
    // Coming back at all shows that OK ended the loop; the count shows that the form was released.
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_EQ(keysWritten(kApp), (std::vector<std::string>{"Version", "App Path"}));
}

TEST_F(FrameTest, AFailedWriteIsToldAndTheDialogStaysOpenToTryAgain) {
    open();
    click(check("chkRed"));
    // Three saves pass and then one fails, which stops OK in the middle of General.
    fake.log.failOn("store.save", 1, 3);  // Version, App Path, Text TotSec; then Text Sec fails
    click(button("cmdOk"));
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    EXPECT_TRUE(form->isVisible());
    // The page keeps its changed mark although some of its entries were saved, so a new attempt
    // writes it again.
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(ctx.dialog.generalChanged);

    // The single failure is used up, so this attempt succeeds and adds no second message.
    click(button("cmdApply"));
    EXPECT_FALSE(applyEnabled());
    // The boxes start checked except for White, so the click on Red cleared it and 0 is stored.
    EXPECT_EQ(fake.store.value(kGeneral, "Red"), "0");
    EXPECT_EQ(fake.store.value(kGeneral, "Color Min Idx"), "0");
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
}

// Unlike an unreadable entry, a failed system query leaves the whole fill pending: the page is
// disabled until a later visit completes it.
TEST_F(FrameTest, AFailedFirstFillOfAdvancedIsToldAndRetriedOnTheNextVisit) {
    fake.store.set(kAdvanced, "Speed", "4");
    fake.log.failOn("system.getDeviceCaps", 1);  // the summary's colour depth
    open();
    click(check("chkRed"));
    clickTab(1);
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(ctx.dialog.advancedPending);
    // A page that is only partly filled must not be edited, since Apply or OK would then store
    // what it happens to show.
    EXPECT_FALSE(form->tabs().page(1)->isEnabled());
    click(button("cmdApply"));
    EXPECT_TRUE(writesIn(kAdvanced).empty());

    // The failure on Advanced does not touch the edit waiting on General.
    clickTab(0);
    EXPECT_TRUE(applyEnabled());
    // The fill runs again from the start and now succeeds. The effect list holds 9 items, so
    // nothing from the failed attempt is left in it twice.
    clickTab(1);
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
    EXPECT_TRUE(form->tabs().page(1)->isEnabled());
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), 4);
    EXPECT_EQ(combo("cbo3DEffect")->count(), 9);
    EXPECT_FALSE(applyEnabled());
    click(button("cmdOk"));
    EXPECT_TRUE(writesIn(kAdvanced).empty());  // the page was not changed
    EXPECT_EQ(keysWritten(kGeneral), kGeneralKeys);
}

// An entry the Advanced page cannot read stops its load, as on General: the page is filled as
// far as the load came, the user is told once which entry of which file it was, and Get
// Defaults repairs the page.
struct BadAdvancedEntry {
    const char* key;
    const char* value;
    int speed;  // the slider, as far as the load came
    int size;   // selected size, -1 for none
};
void PrintTo(const BadAdvancedEntry& c, std::ostream* os) { *os << c.key << " = " << c.value; }

class BadAdvancedEntryTest : public DialogTest,
                             public ::testing::WithParamInterface<BadAdvancedEntry> {
protected:
    // The dialog open on Advanced over a store with the case's bad entry.
    void openOnTheBadEntry() {
        // The two valid entries are set first, so the bad one replaces its own key and the other
        // shows how far the load came.
        const BadAdvancedEntry& c = GetParam();
        fake.store.set(kAdvanced, "Speed", "3");
        fake.store.set(kAdvanced, "Viewport", "4");
        fake.store.set(kAdvanced, c.key, c.value);
        open();
        clickTab(1);
    }
};

// The entries are read in the order Speed, Viewport, 3D Effect, Reduce, Auto Res, and the load
// ends at the first one it cannot read.
TEST_P(BadAdvancedEntryTest, IsNamedOnceAndGetDefaultsRepairsThePage) {
    const BadAdvancedEntry& c = GetParam();
    openOnTheBadEntry();
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    const std::string& prompt = fake.messageBox.shown[0].prompt;
    // The key and the value are searched for with their quotes, so a chance match elsewhere in the
    // prompt does not count.
    EXPECT_NE(prompt.find(std::string("\"") + c.key + "\""), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(std::string("\"") + c.value + "\""), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(fake.store.location("Morvane Vexa SS")), std::string::npos) << prompt;
    // The page stays usable here, because Get Defaults on it is the way to repair it.
    EXPECT_TRUE(form->tabs().page(1)->isEnabled());
    EXPECT_TRUE(button("cmdAdvDef")->isEnabled());
    // A bad Speed stops the load at once: the slider stays at 9 and no size is selected. A bad 3D
    // Effect comes after two good reads, so speed 3 and size 4 are in place.
    EXPECT_EQ(child<QSlider>("sldSpeed")->value(), c.speed);
    EXPECT_EQ(combo("cboScreenSiz")->currentIndex(), c.size);
    EXPECT_FALSE(applyEnabled());
    clickTab(0);
    clickTab(1);
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);  // told once, not on every visit

    // Get Defaults counts as a change even where the slider is already at 9, because the lists the
    // load never reached were still empty.
    click(button("cmdAdvDef"));
    EXPECT_TRUE(applyEnabled());
    EXPECT_EQ(combo("cboScreenSiz")->currentText(), "70% of Screen");
    EXPECT_EQ(combo("cbo3DEffect")->currentText(), "Rotate XYZ and Med Zoom");
    EXPECT_EQ(combo("cboReduce")->currentText(), "12AM - 6AM");
    click(button("cmdApply"));
    EXPECT_EQ(keysWritten(kAdvanced), kAdvancedKeys);
    // The defaults replace the bad entry in the store as well, and all five keys are written.
    EXPECT_EQ(fake.store.value(kAdvanced, "Speed"), "9");
    EXPECT_EQ(fake.store.value(kAdvanced, "Reduce"), "1");
    EXPECT_EQ(fake.store.value(kAdvanced, "Viewport"), "2");
    EXPECT_EQ(fake.store.value(kAdvanced, "3D Effect"), "7");
    EXPECT_EQ(fake.store.value(kAdvanced, "Auto Res"), "0");
    EXPECT_EQ(fake.messageBox.shown.size(), 1u);
}

// Without Get Defaults, a change and Apply write the default of every list the load left empty,
// never an index of -1.
TEST_P(BadAdvancedEntryTest, ApplyWritesDefaultsForWhatTheLoadLeftEmpty) {
    const BadAdvancedEntry& c = GetParam();
    openOnTheBadEntry();
    // Choosing a resolution is the only edit; it enables Apply while some lists still have no
    // selection.
    click(option(1));
    ASSERT_TRUE(applyEnabled());
    click(button("cmdApply"));
    EXPECT_EQ(fake.store.value(kAdvanced, "Speed"), std::to_string(c.speed));
    // The size is written as loaded when there is one, 4 for the bad effect, and as the default 2
    // where the list had stayed empty.
    EXPECT_EQ(fake.store.value(kAdvanced, "Viewport"), c.size < 0 ? "2" : std::to_string(c.size));
    // The load stopped at or before the effect in all three cases, so effect and reduce were never
    // read and their defaults 7 and 1 are written.
    EXPECT_EQ(fake.store.value(kAdvanced, "3D Effect"), "7");
    EXPECT_EQ(fake.store.value(kAdvanced, "Reduce"), "1");
    EXPECT_EQ(fake.store.value(kAdvanced, "Auto Res"), "1");
}

// The bad entry sits first, second and third in the reading order, so the load stops after zero,
// one and two good entries.
INSTANTIATE_TEST_SUITE_P(Cases, BadAdvancedEntryTest,
                         ::testing::Values(BadAdvancedEntry{"Speed", "40000", 9, -1},
                                           BadAdvancedEntry{"Viewport", "1E9", 3, -1},
                                           BadAdvancedEntry{"3D Effect", "-99999", 3, 4}));

// nearest() takes halves to the even neighbour; \ truncates toward zero.
struct CentreCase {
    // Widths go in as pixels; the two results differ in unit, since the form's helper returns
    // pixels and the tab's helper returns twips.
    float twipsPerPixel;
    int formWidthPx;
    int labelWidthPx;
    int tabWidthPx;
    int expectedOnForm;  // pixels
    int expectedInTab;   // twips
};
void PrintTo(const CentreCase& c, std::ostream* os) {
    *os << c.twipsPerPixel << " twips/px, form " << c.formWidthPx << ", label " << c.labelWidthPx
        << ", tab " << c.tabWidthPx;
}

class CentringTest : public DialogTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentringTest, RoundsAsTheDialogDoes) {
    const CentreCase& c = GetParam();
    fake.display.twipsPerPixel = c.twipsPerPixel;
    // Plain widgets with fixed widths take the place of the dialog, so the arithmetic is tested
    // without its layout.
    QWidget formWidget;
    formWidget.setFixedWidth(c.formWidthPx);
    QWidget label;
    label.setFixedWidth(c.labelWidthPx);
    QWidget tab;
    tab.setFixedWidth(c.tabWidthPx);
    EXPECT_EQ(settings::CenterLabelOnForm(ctx, label, formWidget), c.expectedOnForm);
    EXPECT_EQ(settings::CenterLabelInTab(ctx, label, tab), c.expectedInTab);
}

// Both the exact and the rounded factor take part. The form's width becomes twips by the exact
// factor and is divided by the rounded one; in the tab, the tab's width uses the rounded factor
// and the label's the exact one, as in 385 x 12 - 100 x 12.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentringTest,
    ::testing::Values(
        // 15 twips per pixel: (404 - 101) \ 2 = 151; (385 x 15 - 101 x 15) \ 2 = 2130.
        CentreCase{15, 404, 101, 385, 151, 2130},
        // 12.5 rounds to 12, not 13: form 5050 / 12 - 100 = 320.83 -> 321 \ 2 = 160;
        // tab 385 x 12 = 4620, - 1250 = 3370 \ 2 = 1685.
        CentreCase{12.5f, 404, 100, 385, 160, 1685},
        // 13.5 rounds to 14: 404 x 13.5 / 14 = 389.57 - 100 -> 290 \ 2 = 145;
        // 385 x 14 = 5390 - 1350 = 4040 \ 2 = 2020.
        CentreCase{13.5f, 404, 100, 385, 145, 2020},
        // A label wider than its container: -97 \ 2 = -48 and -4500 \ 2 = -2250, toward zero.
        CentreCase{15, 403, 500, 200, -48, -2250}));

TEST_F(FrameTest, CenterFormPlacesTheDialogInTheMiddleOfTheScreen) {
    fake.display.widthPixels = 1025;  // 15375 - 6060 = 9315 \ 2 = 4657 twips = 310.47 pixels
    fake.display.heightPixels = 768;
    open();
    // The fraction of 310.47 is dropped to give 310. Vertically, 768 - 342 leaves 426 pixels, half
    // of which is 213.
    EXPECT_EQ(form->pos(), QPoint(310, (768 - 342) / 2));
}

TEST_F(FrameTest, CenterFormCentresOnThePrimaryMonitorWhereverItStands) {
    fake.display.leftPixels = 1280;  // a monitor to the right of another one, lower down
    fake.display.topPixels = 200;
    fake.display.widthPixels = 1025;
    fake.display.heightPixels = 768;
    open();
    // The size is the same as in the test before, so the centred position 310, 213 is simply moved
    // by the monitor's own corner, to 1590, 413.
    EXPECT_EQ(form->pos(), QPoint(1280 + 310, 200 + (768 - 342) / 2));
}

// On a screen smaller than the dialog, the dialog takes the screen and its content scrolls;
// the keyboard brings every control into view.
TEST_F(FrameTest, ADialogLargerThanTheScreenFitsItAndScrolls) {
    fake.display.widthPixels = 320;
    fake.display.heightPixels = 240;
    open();
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(320, 240));
    auto* scroll = child<QScrollArea>("scroll");
    // Both bars need a range, or the dialog's content would fit and the rest of the test would
    // prove nothing.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    QWidget* viewport = scroll->viewport();
    // The whole control must lie inside the visible part; one that is cut at an edge does not
    // count as in view.
    auto inView = [&](QWidget* w) {
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        return viewport->rect().contains(r);
    };
    // Apply starts out of sight, which shows that the buttons can be reached only by scrolling.
    EXPECT_FALSE(inView(button("cmdApply")));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    edit("txtChgText")->setFocus();
    // The stops lead down to the buttons and then round to the first field again, so the content
    // has to scroll back as well.
    for (const char* name : {"cmdGenDef", "cmdCancel", "cmdHelp", "txtChgText"}) {
        // At most 30 Tab presses are spent on one control, so a broken tab chain fails the test
        // instead of hanging it.
        for (int i = 0; i < 30 && QApplication::focusWidget() != child<QWidget>(name); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(name));
        EXPECT_TRUE(inView(child<QWidget>(name))) << name;
    }
}

// Enter presses the push button that has the focus, and OK only while the focus is elsewhere.
struct EnterCase {
    // One focused control and the button that Enter must press from there.
    const char* focus;  // object name of the focused control
    int tab;            // the tab it is on
    const char* pressed;
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.focus; }

class EnterTest : public DialogTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterTest, PressesTheFocusedButtonOrOk) {
    const EnterCase& c = GetParam();
    // Qt reports the main key as Return and the one on the keypad as Enter; both must act the
    // same.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The second key starts from an empty store and fresh state, so nothing the first key
        // applied or opened can satisfy its checks.
        fake.store.entries.clear();
        fake.store.writes.clear();
        fake.shell.opened.clear();
        ctx.dialog = {};
        ctx.settings = {};
        open();
        click(check("chkRed"));  // Apply enabled, so it can take the focus
        clickTab(c.tab);
        // Apply follows the page in view, so Advanced needs an edit of its own before Apply can
        // take the focus there.
        if (c.tab == 1) chooseItem("cbo3DEffect", 2);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        std::map<std::string, int> clicks;
        // All push buttons are counted, not just the expected one, so a key that presses a second
        // button or the wrong one changes the map.
        for (QPushButton* b : form->findChildren<QPushButton*>()) {
            QObject::connect(b, &QPushButton::clicked,
                             [&clicks, name = b->objectName().toStdString()] { ++clicks[name]; });
        }
        QWidget* target = child<QWidget>(c.focus);
        // Away from a push button first: the default must come back to OK.
        if (!qobject_cast<QPushButton*>(target)) button("cmdCancel")->setFocus(Qt::TabFocusReason);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target) << c.focus;
        // A real keypad sends its Enter with the keypad modifier, so the simulated key carries it
        // too.
        const Qt::KeyboardModifiers mods =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, key, mods);
        // The map must hold exactly one entry with the count 1: the expected button, pressed once.
        EXPECT_EQ(clicks, (std::map<std::string, int>{{c.pressed, 1}}))
            << c.focus << (key == Qt::Key_Enter ? " Enter" : " Return");
        // What the press did shows in the store and in the dialog's state.
        const bool closes =
            std::string(c.pressed) == "cmdOk" || std::string(c.pressed) == "cmdCancel";
        EXPECT_EQ(form->isVisible(), !closes) << c.focus;
        const bool writes =
            std::string(c.pressed) == "cmdOk" || std::string(c.pressed) == "cmdApply";
        // Cancel, Help and the two defaults buttons leave the store untouched; OK and Apply do
        // not.
        EXPECT_EQ(!fake.store.writes.empty(), writes) << c.focus;
        if (std::string(c.pressed) == "cmdHelp") {
            EXPECT_FALSE(fake.shell.opened.empty());
        }
        // The button handlers refer to the local clicks map, so the form goes before the map does.
        form.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EnterTest,
    ::testing::Values(EnterCase{"cmdOk", 0, "cmdOk"}, EnterCase{"cmdCancel", 0, "cmdCancel"},
                      EnterCase{"cmdApply", 0, "cmdApply"}, EnterCase{"cmdHelp", 0, "cmdHelp"},
                      EnterCase{"cmdGenDef", 0, "cmdGenDef"},
                      EnterCase{"cmdAdvDef", 1, "cmdAdvDef"}, EnterCase{"cmdApply", 1, "cmdApply"},
                      // Not push buttons: OK.
                      EnterCase{"chkGreen", 0, "cmdOk"}, EnterCase{"txtChgText", 0, "cmdOk"},
                      EnterCase{"cboChgColor", 0, "cmdOk"}, EnterCase{"SSTabBar", 0, "cmdOk"},
                      EnterCase{"sldSpeed", 1, "cmdOk"}, EnterCase{"optRes1", 1, "cmdOk"},
                      EnterCase{"cbo3DEffect", 1, "cmdOk"}),
    [](const auto& p) {
        // The tab belongs in the name because cmdApply is tested on tabs 0 and 1, and GoogleTest
        // needs distinct names.
        return std::string(p.param.focus) + "_on_" + std::to_string(p.param.tab);
    });

// Apply disables itself, or a tab that shows it disabled, while it has the focus: the focus must
// not pass on to Help, so the user's next Enter closes the dialog with OK. Keyboard only.
struct FocusedApply {
    const char* name;
    Qt::Key key;  // pressed on the focused Apply
    Qt::KeyboardModifiers mods;
    // True when the key saves the edit, false when it only moves to another tab.
    bool applies;
};
void PrintTo(const FocusedApply& c, std::ostream* os) { *os << c.name; }

class EnterAfterApplyTest : public DialogTest,
                            public ::testing::WithParamInterface<FocusedApply> {};

TEST_P(EnterAfterApplyTest, ClosesTheDialog) {
    const FocusedApply& c = GetParam();
    open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Moves on with the Tab key alone, at most 40 times, and gives up early if nothing has the
    // focus any more.
    const auto tabTo = [&](const char* name) {
        for (int i = 0; i < 40 && QApplication::focusWidget() &&
                        QApplication::focusWidget() != child<QWidget>(name);
             ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == child<QWidget>(name);
    };
    ASSERT_TRUE(tabTo("chkGreen"));
    // Space clears the checked Green box, and that edit is what enables Apply.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(applyEnabled());
    ASSERT_TRUE(tabTo("cmdApply"));
    // The key either applies the edit or leaves for Advanced, which has no edits; Apply ends up
    // disabled both ways, while it held the focus.
    QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
    ASSERT_FALSE(applyEnabled());
    // After the move to Advanced the edit is still unsaved, so the store has no value for Green
    // yet.
    EXPECT_EQ(fake.store.value(kGeneral, "Green"), c.applies ? "0" : "");
    // A disabled button cannot keep the focus; with no successor at all, the next key would reach
    // no control.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // This Return goes to whatever control took over the focus. Had that been Help, Help would
    // open and the dialog would stay.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(fake.shell.opened.empty()) << "Help was opened";
    // The edit is stored in all cases by now: Apply saved it earlier, or OK has just written the
    // page still marked as changed.
    EXPECT_EQ(fake.store.value(kGeneral, "Green"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EnterAfterApplyTest,
    ::testing::Values(FocusedApply{"Return", Qt::Key_Return, {}, true},
                      FocusedApply{"Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                      FocusedApply{"Space", Qt::Key_Space, {}, true},
                      FocusedApply{"CtrlTabToAdvanced", Qt::Key_Tab, Qt::ControlModifier, false}),
    test::Named());

// The tab keys work from every control that can have the focus, the bottom buttons included.
// X delivers Ctrl+Shift+Tab as Backtab with Ctrl and Shift; other keyboards as Tab with both.
struct TabKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int delta;
};
// delta is the step to the tab expected next, 1 forward and -1 back.
const TabKey kTabKeys[] = {
    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
    {"Ctrl+Shift+Backtab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
    {"Ctrl+Shift+Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, -1},
    {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
    {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, -1}};

// A control may use such keys itself, as a list or a slider does with PgUp and PgDown, so the keys
// are sent to the focused control and not to the form.
TEST_F(FrameTest, TabKeysWorkFromEveryControl) {
    open();
    click(check("chkRed"));  // Apply enabled, so it takes part on General and Advanced
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::set<std::string> tried;
    for (int tab = 0; tab < 4; ++tab) {
        form->tabs().setCurrentTab(tab);
        std::vector<QWidget*> focusable;
        // The list is gathered anew for each tab, since only controls that are visible and enabled
        // there can take the focus. The window check leaves out children that live in a separate
        // window, such as a popup.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                w->window() == form.get())
                focusable.push_back(w);
        }
        for (QWidget* w : focusable) {
            for (const TabKey& k : kTabKeys) {
                // The key before this one has switched the tab, so the control's own tab is shown
                // again before it takes the focus.
                form->tabs().setCurrentTab(tab);
                w->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
                QTest::keyClick(w, k.key, k.mods);
                // The tabs wrap round at both ends: from tab 0 back is (0 - 1 + 4) % 4 = 3, and
                // from tab 3 forward is (3 + 1 + 4) % 4 = 0. Adding 4 keeps the remainder from
                // being negative.
                EXPECT_EQ(form->tabs().currentTab(), (tab + k.delta + 4) % 4)
                    << k.name << " on " << w->objectName().toStdString() << ", tab " << tab;
            }
            tried.insert(w->objectName().toStdString());
        }
    }
    // The controls named in the issue are among them.
    for (const char* name : {"cmdOk", "cmdCancel", "cmdApply", "cmdHelp", "cmdGenDef", "cmdAdvDef",
                             "cboChgText", "sldSpeed", "SSTabBar", "lblWeb", "lblEmail"})
        EXPECT_TRUE(tried.count(name)) << name;
    EXPECT_TRUE(writes().empty());
}

TEST_F(FrameTest, TheLinksAreReachedWithTabAndOpenedWithEnterOrSpace) {
    open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    clickTab(2);
    // Starting from the tab bar, three Tab presses must pass both links before they come to the
    // buttons.
    form->tabs().tabBar()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lblWeb", "lblEmail", "cmdOk"}));

    const std::string mail =
        std::string("mailto:") + VEXA_SUPPORT_MAIL + "?Subject=Vexa Screen Saver";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Each key must open both links by itself, so the record of the key before is dropped.
        fake.shell.opened.clear();
        for (const char* name : {"lblWeb", "lblEmail"}) {
            QWidget* link = child<QWidget>(name);
            link->setFocus(Qt::TabFocusReason);
            QTest::keyClick(link, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // The exact list also rules out a link that opens twice for one press.
        EXPECT_EQ(fake.shell.opened, (std::vector<std::string>{VEXA_HOME_PAGE, mail})) << key;
        EXPECT_TRUE(form->isVisible()) << key;  // Enter on a link is not OK
    }
    EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace vexa::test
