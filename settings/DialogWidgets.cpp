/*
 * Wraps Qt controls so that changes from code and from the user run the same handler by different
 * paths. The value setters of ComboBox, CheckBox, TextBox, Slider and OptionGroup return early
 * when nothing changes, hold fromCode_ while they move the widget, then call the handler
 * themselves; a Qt signal arriving without that flag goes through the guard. UpDown has no flag of
 * its own and writes through its TextBox. The connected lambdas hold this, so a wrapper must stay
 * at its address while its widget can signal. LinkLabel has no guard and calls its handler
 * directly.
 */
#include "settings/DialogWidgets.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>

#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/ScopeGuards.h"

namespace vexa::settings {
namespace {

// Keeps typed characters away from a list box: a typed letter would otherwise pick the item
// that starts with it. Keys without a character (cursor keys, Enter, Escape, Tab) pass.
class KeyDiscard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Returning true drops the event. Enter, Escape and Tab carry control characters,
            // which are not printable; Space is printable and so is dropped too.
            if (!text.isEmpty() && text.at(0).isPrint()) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Up and Down in a locked number box work its up-down.
class ArrowKeys : public QObject {
public:
    ArrowKeys(QObject* parent, std::function<void(int)> step)
        : QObject(parent), step_(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step_(key == Qt::Key_Up ? 1 : -1);
                // The key is consumed whatever step_ did with it, so the text box does not see Up
                // or Down.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> step_;
};

void RunFromUser(const Guard& guard, const Handler& handler) {
    // An unset handler is skipped, as calling an empty std::function would throw. The handler is
    // looked up at each event, so it may be assigned after construction.
    if (handler) guard(handler);
}

}  // namespace

// ComboBox

ComboBox::ComboBox(QComboBox* widget, Guard guard) : widget_(widget), guard_(std::move(guard)) {
    widget_->setEditable(false);
    auto* discard = new KeyDiscard(widget_);
    widget_->installEventFilter(discard);
    // The open list is a widget of its own that receives the keys, so the filter has to sit on it
    // as well as on the box.
    widget_->view()->installEventFilter(discard);
    QObject::connect(widget_, &QComboBox::currentIndexChanged, widget_, [this](int) {
        if (!fromCode_) RunFromUser(guard_, click);
    });
}

void ComboBox::addItem(const std::string& text) {
    // Adding keeps the selection; Qt would select the first item of an empty list.
    const int before = widget_->currentIndex();
    const FlagScope fromCode(fromCode_);
    widget_->addItem(QString::fromStdString(text));
    // In an empty list before is -1, the insertion moves the index to 0, and this puts -1 back.
    // The flag covers both moves, so click does not run.
    if (widget_->currentIndex() != before) widget_->setCurrentIndex(before);
}

void ComboBox::fitToItems() {
    // Measured here: the box's own adjust-to-contents would resize it behind our back.
    const QFontMetrics fm(widget_->font());
    int longest = 0;
    for (int i = 0; i < widget_->count(); ++i) {
        longest = std::max(longest, fm.horizontalAdvance(widget_->itemText(i)));
    }
    QStyleOptionComboBox option;
    option.initFrom(widget_);
    option.editable = false;
    option.frame = widget_->hasFrame();
    // The style adds its frame and arrow to the bare text size, so the result is the full width
    // the box needs.
    const int need =
        widget_->style()
            ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, fm.height()), widget_)
            .width();
    QRect r = widget_->geometry();
    if (need <= r.width()) return;
    const int grow = need - r.width();
    // An odd growth puts the spare pixel on the right: from 100 to 107 wide, grow is 7, the left
    // edge moves out by 3 and the right by 4.
    r.adjust(-grow / 2, 0, grow - grow / 2, 0);
    widget_->setGeometry(r);
}

void ComboBox::clear() {
    // Emptying a list with a selection changes the index to -1, which Qt signals; the flag keeps
    // click from running.
    const FlagScope fromCode(fromCode_);
    widget_->clear();
}

int ComboBox::listCount() const { return widget_->count(); }
int ComboBox::listIndex() const { return widget_->currentIndex(); }

void ComboBox::setListIndex(int index) {
    if (index < -1 || index >= widget_->count()) {
        throw Failure(FailureKind::Argument, "no item " + std::to_string(index) + " in " +
                                                 widget_->objectName().toStdString());
    }
    if (index == widget_->currentIndex()) return;
    {
        const FlagScope fromCode(fromCode_);
        widget_->setCurrentIndex(index);
    }
    // Called outside the flag's block and without the guard: a Failure from click reaches the
    // caller, and the new index stays selected.
    if (click) click();
}

// CheckBox

void TriStateBox::nextCheckState() {
    // Qt calls this for a user's click. The inherited version would cycle a tristate box through
    // all three states and so let the user reach greyed.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

CheckBox::CheckBox(QCheckBox* widget, Guard guard) : widget_(widget), guard_(std::move(guard)) {
    widget_->setTristate(true);
    widget_->setCheckState(Qt::Unchecked);
    QObject::connect(widget_, &QCheckBox::stateChanged, widget_, [this](int) {
        if (!fromCode_) RunFromUser(guard_, click);
    });
}

int CheckBox::value() const {
    // Qt numbers greyed 1 and ticked 2, the reverse of the values used here, so a plain cast would
    // swap them. The table in setValue must keep the same mapping.
    switch (widget_->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

void CheckBox::setValue(int value) {
    static constexpr Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    if (value < 0 || value > 2) {
        throw Failure(FailureKind::Argument, "check box value " + std::to_string(value) + " for " +
                                                 widget_->objectName().toStdString());
    }
    if (value == this->value()) return;
    {
        const FlagScope fromCode(fromCode_);
        widget_->setCheckState(kStates[value]);
    }
    if (click) click();
}

// TextBox

TextBox::TextBox(QLineEdit* widget, Guard guard) : widget_(widget), guard_(std::move(guard)) {
    QObject::connect(widget_, &QLineEdit::textChanged, widget_, [this](const QString&) {
        if (!fromCode_) RunFromUser(guard_, change);
    });
}

std::string TextBox::text() const { return widget_->text().toStdString(); }

void TextBox::setText(const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (t == widget_->text()) return;
    {
        const FlagScope fromCode(fromCode_);
        widget_->setText(t);
        // Qt leaves the cursor at the end after setText; at 0 a text longer than the box shows its
        // beginning.
        widget_->setCursorPosition(0);
    }
    if (change) change();
}

// UpDown

UpDown::UpDown(QWidget* widget, QToolButton* up, QToolButton* down, TextBox& buddy, Guard guard)
    : widget_(widget), up_(up), down_(down), buddy_(buddy), guard_(std::move(guard)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the focus where it was, so the text box can keep it.
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The step starts with the user, but the text it writes counts as set from code: the box's
    // change runs directly inside step, and a Failure from it unwinds to this guard.
    QObject::connect(up_, &QToolButton::clicked, widget_, [this] { guard_([this] { step(1); }); });
    QObject::connect(down_, &QToolButton::clicked, widget_,
                     [this] { guard_([this] { step(-1); }); });
    buddy_.widget()->installEventFilter(new ArrowKeys(widget_, [this](int direction) {
        if (up_->isEnabled()) guard_([this, direction] { step(direction); });
    }));
}

void UpDown::setValue(int v) {
    // Stored before the text is written, so a change handler that asks for value() gets the new
    // number. The limits are not applied here, only in step.
    value_ = v;
    buddy_.setText(DecimalText(v));
}

void UpDown::step(int direction) {
    // setEnabled switches both arrows together, so the up arrow's state stands for both
    // directions.
    if (!up_->isEnabled()) return;
    // From what the box shows, so the number seen and the number stored agree.
    const int shown = ReadInt16(buddy_.text());
    // With limits 0 to 10 and increment 5, a box showing 8 goes up to 13 and is clamped to 10.
    // std::clamp needs min_ to be no greater than max_.
    const int next = std::clamp(shown + direction * increment_, min_, max_);
    setValue(next);
}

void UpDown::setEnabled(bool enabled) {
    up_->setEnabled(enabled);
    down_->setEnabled(enabled);
}

// Slider

Slider::Slider(QSlider* widget, Guard guard) : widget_(widget), guard_(std::move(guard)) {
    QObject::connect(widget_, &QSlider::valueChanged, widget_, [this](int) {
        if (!fromCode_) RunFromUser(guard_, change);
    });
}

int Slider::value() const { return widget_->value(); }

void Slider::setValue(int value) {
    // Checked here because QSlider would silently pull the value into its range instead of
    // reporting it.
    if (value < widget_->minimum() || value > widget_->maximum()) {
        throw Failure(FailureKind::Argument, "slider value " + std::to_string(value));
    }
    if (value == widget_->value()) return;
    {
        const FlagScope fromCode(fromCode_);
        widget_->setValue(value);
    }
    if (change) change();
}

// OptionGroup

OptionGroup::OptionGroup(std::vector<QRadioButton*> buttons, Guard guard)
    : buttons_(std::move(buttons)), guard_(std::move(guard)) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const int index = static_cast<int>(i);
        QObject::connect(buttons_[i], &QRadioButton::toggled, buttons_[i], [this, index](bool on) {
            // A new selection toggles two buttons, the old one off and the new one on; testing on
            // makes click run once, with the new index.
            if (on && !fromCode_ && click) guard_([this, index] { click(index); });
        });
    }
}

int OptionGroup::selected() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) return static_cast<int>(i);
    }
    return -1;
}

void OptionGroup::select(int index) {
    // Unlike a combo box's index, -1 is refused: selected() can report that no button is chosen,
    // but select cannot bring that about.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        throw Failure(FailureKind::Argument, "no option button " + std::to_string(index));
    }
    if (index == selected()) return;
    {
        const FlagScope fromCode(fromCode_);
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    }
    if (click) click(index);
}

// Frame

void Frame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int top = title().isEmpty() ? 0 : fm.height() / 2;
    // Two pixels are kept free at the right and bottom so that the light line, shifted by one,
    // still falls inside the widget.
    const QRect box = rect().adjusted(0, top, -2, -2);
    const int textLeft = fm.averageCharWidth() + 3;
    const int gapLeft = textLeft - 3;
    // With an average character 6 wide and a caption of 40, the text starts at 9 and the top line
    // is left open from 6 to 52. Without a caption both ends coincide and the line is unbroken.
    const int gapRight = title().isEmpty() ? gapLeft : textLeft + fm.horizontalAdvance(title()) + 3;
    // Dark line, then a light one just below and right of it: an etched border.
    for (const auto& [colour, offset] : {std::pair{palette().color(QPalette::Mid), 0},
                                         std::pair{palette().color(QPalette::Light), 1}}) {
        p.setPen(colour);
        const QRect r = box.translated(offset, offset);
        p.drawLine(r.left(), r.top(), r.left() + gapLeft, r.top());
        p.drawLine(r.left() + gapRight, r.top(), r.right(), r.top());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    }
    if (!title().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(QRect(textLeft, 0, gapRight - 3 - textLeft, fm.height()), Qt::AlignCenter,
                   title());
    }
}

// LinkLabel

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
                       key == Qt::Key_Select;
    // Enter on the numeric keypad arrives with KeypadModifier set, which must not count as a held
    // modifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!opens || mods != Qt::NoModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    // An accepted key stops here; passed on, Enter would reach the dialog and press its default
    // button.
    event->accept();
    // A held key repeats, and the repeats are swallowed so that the link opens once per press.
    if (!event->isAutoRepeat() && clicked) clicked();
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The label still gets the release after the pointer was dragged off it, so the position test
    // lets the user back out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked) {
        clicked();
    }
}

}  // namespace vexa::settings
