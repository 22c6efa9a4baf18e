/*
 * Shows a modal message box described by one packed style number and returns the number of the
 * button that ended it. ConfigureMessageBox unpacks the style into buttons, icon and default
 * button, and stores each button's result code on the button itself as a property.
 * MessageBoxResult reads that property back once the box has closed, so it works only on a box
 * configured here. A termination watch, when there is one, can close the box without a click.
 */
#include "platform/x11/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "core/Failure.h"

namespace vexa::x11 {
namespace {

constexpr const char* kCodeProperty = "vexaButtonCode";

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int code;
};

// The low four bits choose the button set, and the order of the list is the order the default
// button is counted in. Style 292 (4 + 32 + 256) gives Yes and No here, the question icon in
// IconOf, and index 1, so No, as the default.
std::vector<ButtonSpec> ButtonsOf(int style) {
    switch (style & 0xF) {
        case 1:
            return {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
        case 2:
            return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
        case 3:
            return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
        case 4:
            return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
        case 5:
            return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
        default:
            return {{QMessageBox::Ok, 1}};
    }
}

QMessageBox::Icon IconOf(int style) {
    switch (style & 0xF0) {
        case 16:
            return QMessageBox::Critical;
        case 32:
            return QMessageBox::Question;
        case 48:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QString PlainLines(const std::string& prompt) {
    QString text = QString::fromStdString(prompt);
    // The pairs go first; otherwise "\r\n" would turn into two line ends and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

}  // namespace

void ConfigureMessageBox(QMessageBox& box, const std::string& prompt, int style,
                         const std::string& title) {
    box.setWindowTitle(QString::fromStdString(title));
    // Without this Qt guesses the format, and a prompt with tags in it could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    const QString text = PlainLines(prompt);
    box.setText(text);
    // Qt wraps a prompt at its own width, about half the screen; a prompt laid out in lines keeps
    // its lines, as long as they fit the screen.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : text.split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QScreen* screen = QGuiApplication::primaryScreen();
        // On a screen with 1920 usable pixels the limit is 1536: a widest line of 400 makes the
        // label at least 402 wide, while one of 2000 gets 1536 and is left to wrap.
        const int room = screen ? screen->availableGeometry().width() * 8 / 10 : 800;
        label->setMinimumWidth(std::min(widest + 2, room));
    }
    box.setIcon(IconOf(style));
    const std::vector<ButtonSpec> buttons = ButtonsOf(style);
    QAbstractButton* cancel = nullptr;
    std::vector<QAbstractButton*> made;
    for (const ButtonSpec& spec : buttons) {
        QAbstractButton* b = box.addButton(spec.button);
        b->setProperty(kCodeProperty, spec.code);
        if (spec.code == 2) cancel = b;
        made.push_back(b);
    }
    // Two bits give 0 to 3, but a box has at most three buttons; an index past the end falls back
    // to the first button.
    const std::size_t defaultIndex = static_cast<std::size_t>((style >> 8) & 0x3);
    box.setDefaultButton(
        qobject_cast<QPushButton*>(made[defaultIndex < made.size() ? defaultIndex : 0]));
    // Cancel answers Escape, or else the only button. Yes/No and Abort/Retry/Ignore have neither,
    // so null leaves the choice to Qt.
    box.setEscapeButton(cancel ? cancel : (made.size() == 1 ? made[0] : nullptr));
}

int MessageBoxResult(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // No button is clicked when the box is closed by reject(). The escape button's code then
    // counts, 1 for a lone OK, and a set without one gives 2, as if cancelled.
    if (clicked) return clicked->property(kCodeProperty).toInt();
    const QAbstractButton* escape = box.escapeButton();
    return escape ? escape->property(kCodeProperty).toInt() : 2;
}

int QtMessageBox::show(const std::string& prompt, int style, const std::string& title) {
    // Widgets need a full QApplication; a QCoreApplication or QGuiApplication is not enough.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Failure(FailureKind::Platform, "a message box needs a running application");
    QMessageBox box;
    ConfigureMessageBox(box, prompt, style, title);
    // Declared after the box, so it is destroyed before the box its callback refers to.
    std::unique_ptr<TerminationWatch> watch;
    if (termination_)
        watch = termination_->watch([&box] {
            box.reject();
            // reject() ends only the box; exit() also ends the thread's outer Qt loops, which
            // QtEventLoop::run() records as ended from outside.
            QCoreApplication::exit(0);
        });
    box.exec();
    return MessageBoxResult(box);
}

}  // namespace vexa::x11
