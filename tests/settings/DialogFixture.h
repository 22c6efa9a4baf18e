/*
 * Runs a real FrmSettings over a FakePlatform, so that tests act through mouse and key events and
 * then check what came out. A test prepares the fake first and calls open() next, because the form
 * is built and loaded from ctx there and the widget helpers search inside that form. Results are
 * read from the recorded store writes, from ctx and from the widgets themselves. The constants
 * give the store's section names and the key order that the write checks compare against.
 */
#pragma once
// A settings dialog on the fake platform, driven like a user with QTest.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "context/Context.h"
#include "platform/fake/FakePlatform.h"
#include "settings/FrmSettings.h"

namespace vexa::test {

using Write = std::tuple<std::string, std::string, std::string>;

inline const char* const kGeneral = "Settings - General";
inline const char* const kAdvanced = "Settings - Advanced";
inline const char* const kApp = "App General";

class DialogTest : public ::testing::Test {
public:
    // Declaration order matters: ctx is built from fake and form from ctx, and destruction runs in
    // reverse, so the form goes first.
    fake::FakePlatform fake;
    Context ctx{fake.platform()};
    std::unique_ptr<FrmSettings> form;

    // Creates, loads and shows the dialog as ShowSettingsDialog would, but without blocking.
    void open() {
        form = std::make_unique<FrmSettings>(ctx);
        form->Form_Load();
        form->show();
    }

    template <class T>
    T* child(const char* name) const {
        // A wrong name is reported with the name itself, and null is returned, because ASSERT_
        // macros cannot be used in a function that returns a value.
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    QRadioButton* option(int i) const {
        return child<QRadioButton>(("optRes" + std::to_string(i)).c_str());
    }
    bool applyEnabled() const { return button("cmdApply")->isEnabled(); }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void clickTab(int index) {
        QTabBar* bar = form->tabs().tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void clickArrow(const char* upDown, bool up, int times = 1) {
        // The arrow's object name is put together here: "udText" with up set gives "udTextUp".
        auto* b = child<QToolButton>((std::string(upDown) + (up ? "Up" : "Down")).c_str());
        for (int i = 0; i < times; ++i) click(b);
    }
    // Moves the list's selection with the cursor keys, as a user does.
    void chooseItem(const char* comboName, int index) {
        QComboBox* c = combo(comboName);
        // The index must exist in the list, since the loops end only when currentIndex() reaches
        // it.
        c->setFocus();
        while (c->currentIndex() < index) QTest::keyClick(c, Qt::Key_Down);
        while (c->currentIndex() > index) QTest::keyClick(c, Qt::Key_Up);
    }

    std::vector<Write> writes() const { return fake.store.writes; }
    std::vector<Write> writesIn(const std::string& section) const {
        std::vector<Write> out;
        for (const Write& w : fake.store.writes) {
            if (std::get<0>(w) == section) out.push_back(w);
        }
        return out;
    }
    std::vector<std::string> keysWritten(const std::string& section) const {
        std::vector<std::string> keys;
        for (const Write& w : writesIn(section)) keys.push_back(std::get<1>(w));
        return keys;
    }
    // Colour boxes ticked, as "1010111" by TextColor order (2 for greyed).
    std::string colourBoxes() const {
        std::string s;
        for (const char* n :
             {"chkBlue", "chkGreen", "chkRed", "chkWhite", "chkYellow", "chkCyan", "chkMagenta"}) {
            // The full state is read because isChecked() is also true for a greyed box.
            const Qt::CheckState st = check(n)->checkState();
            s += st == Qt::Checked ? '1' : st == Qt::PartiallyChecked ? '2' : '0';
        }
        return s;
    }
    std::string colourFields() const {
        std::string s;
        // Entries are counted from 1, so index 0 is left out.
        for (int i = 1; i <= 7; ++i) s += std::to_string(ctx.settings.colorEnabled[i]);
        return s;
    }
};

// Tests compare this list with ==, so order, count and spelling must all match the writes.
inline const std::vector<std::string> kGeneralKeys = {
    "Text TotSec", "Text Sec", "Text Min Idx", "Blue",         "Green",     "Red",          "White",
    "Yellow",      "Cyan",     "Magenta",      "Color TotSec", "Color Sec", "Color Min Idx"};
inline const std::vector<std::string> kAdvancedKeys = {"Speed", "Reduce", "Viewport", "3D Effect",
                                                       "Auto Res"};

}  // namespace vexa::test
