#pragma once
// The dialog's widgets with the event behaviour the pages are written for: setting a value from
// code runs the control's change handler at once, before the setter returns, exactly as the
// user's action does. Handlers run from code let a Failure travel to the code that set the value;
// handlers started by the user go through the form's guard, so no Failure ever reaches Qt.
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

namespace vexa::settings {

using Handler = std::function<void()>;
// Runs a handler that the user started and deals with its failure.
using Guard = std::function<void(const Handler&)>;

// A drop-down list. Typed characters are discarded (the KeyPress discard); the cursor keys and
// the mouse still choose items.
class ComboBox {
public:
    ComboBox(QComboBox* widget, Guard guard);
    void addItem(const std::string& text);
    void clear();  // no Click
    // Widens the box, about its centre, where its longest item would not fit.
    void fitToItems();
    int listCount() const;
    int listIndex() const;
    // -1 clears the selection; any other index outside the list is a Failure(Argument).
    // Click runs when the selection changes.
    void setListIndex(int index);
    QComboBox* widget() const { return widget_; }
    Handler click;

private:
    QComboBox* widget_;
    Guard guard_;
    bool fromCode_ = false;
};

// A check box with the values 0 (unticked), 1 (ticked) and 2 (greyed). The user's click ticks or
// unticks; only code makes a box greyed.
class CheckBox {
public:
    CheckBox(QCheckBox* widget, Guard guard);
    int value() const;
    // A value other than 0, 1 or 2 is a Failure(Argument). Click runs when the value changes.
    void setValue(int value);
    QCheckBox* widget() const { return widget_; }
    Handler click;

private:
    QCheckBox* widget_;
    Guard guard_;
    bool fromCode_ = false;
};

// A text box; a locked one takes no typing. Change runs when its text changes.
class TextBox {
public:
    TextBox(QLineEdit* widget, Guard guard);
    std::string text() const;
    void setText(const std::string& text);
    QLineEdit* widget() const { return widget_; }
    Handler change;

private:
    QLineEdit* widget_;
    Guard guard_;
    bool fromCode_ = false;
};

// An up-down bound to a text box: its value is shown as the box's text, and its arrows (and the
// Up and Down keys in the box) step from the number the box shows, by the increment, within the
// limits.
class UpDown {
public:
    UpDown(QWidget* widget, QToolButton* up, QToolButton* down, TextBox& buddy, Guard guard);
    void setMin(int v) { min_ = v; }
    void setMax(int v) { max_ = v; }
    void setIncrement(int v) { increment_ = v; }
    int min() const { return min_; }
    int max() const { return max_; }
    int increment() const { return increment_; }
    int value() const { return value_; }
    // Writes the value into the box; the box's Change runs when its text differs.
    void setValue(int v);
    // One arrow press: +1 up, -1 down.
    void step(int direction);
    // Arrows do nothing while disabled.
    void setEnabled(bool enabled);
    QWidget* widget() const { return widget_; }

private:
    QWidget* widget_;
    QToolButton* up_;
    QToolButton* down_;
    TextBox& buddy_;
    Guard guard_;
    int min_ = 0;
    int max_ = 10;
    int increment_ = 1;
    int value_ = 0;
};

// A horizontal slider. Change runs when its value changes; a value outside its range is a
// Failure(Argument).
class Slider {
public:
    Slider(QSlider* widget, Guard guard);
    int value() const;
    void setValue(int value);
    QSlider* widget() const { return widget_; }
    Handler change;

private:
    QSlider* widget_;
    Guard guard_;
    bool fromCode_ = false;
};

// A group of option buttons indexed from 0. Click runs with the index of the button that became
// selected.
class OptionGroup {
public:
    OptionGroup(std::vector<QRadioButton*> buttons, Guard guard);
    int selected() const;
    // An index outside the group is a Failure(Argument).
    void select(int index);
    QRadioButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    std::function<void(int)> click;

private:
    std::vector<QRadioButton*> buttons_;
    Guard guard_;
    bool fromCode_ = false;
};

// The tristate box behind CheckBox: a user's click goes to ticked from unticked or greyed, and
// to unticked from ticked.
class TriStateBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

// A frame whose etched border runs through the middle of its caption, so its controls keep
// their design places below the caption whatever the style does with group boxes.
class Frame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that opens something when clicked: underlined, with a hand pointer. It takes the focus
// by Tab (and shows it with a focus frame); Enter, Return and Space open it as a click does.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent);
    Handler clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vexa::settings
