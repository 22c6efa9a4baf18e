/*
 * Draws a tab row over a stack of page widgets and keeps just the page of the current tab visible.
 * A tab change by mouse or key reaches the bar's currentChanged signal, which shows the page and
 * then hands click to guard_. Changes made by code set fromCode_ around the call, so the same
 * signal shows the page but leaves click alone. Pages and tabs are matched by index, so both must
 * be added together.
 */
#include "settings/TabControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

namespace vexa::settings {

TabControl::TabControl(QWidget* parent, Guard guard)
    : QWidget(parent), bar_(new QTabBar(this)), guard_(std::move(guard)) {
    bar_->setObjectName("SSTabBar");
    bar_->setExpanding(true);
    bar_->setDrawBase(false);
    bar_->setUsesScrollButtons(false);
    bar_->setElideMode(Qt::ElideNone);
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        showCurrentPage();
        if (!fromCode_ && click) guard_(click);
    });
    // The keys users know from other tabbed dialogs. They are taken before the focused control
    // sees them (a list box would read Ctrl+Tab as a typed tab, a slider Ctrl+PgUp as a page
    // step), and by key rather than as shortcuts: X delivers Ctrl+Shift+Tab as Backtab, which
    // no single shortcut matches on every keyboard.
    qApp->installEventFilter(this);
}

void TabControl::step(int delta) {
    const int n = bar_->count();
    // The second + n keeps the index from going negative, as % keeps the sign: with three tabs, -1
    // from tab 0 gives (-1 + 3) % 3 = 2.
    if (n > 0) bar_->setCurrentIndex(((bar_->currentIndex() + delta) % n + n) % n);
}

bool TabControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees the key presses of other windows too; those must
    // pass through untouched.
    if (!widget || widget->window() != window()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool shift = mods & Qt::ShiftModifier;
    int delta = 0;
    switch (key->key()) {
        case Qt::Key_Tab:
            delta = shift ? -1 : 1;
            break;
        case Qt::Key_Backtab:
            delta = -1;
            break;
        case Qt::Key_PageDown:
            // With Shift held the delta is 0, so the key goes on to the focused control.
            delta = shift ? 0 : 1;
            break;
        case Qt::Key_PageUp:
            delta = shift ? 0 : -1;
            break;
        default:
            break;
    }
    if (delta == 0) return false;
    step(delta);
    return true;
}

QWidget* TabControl::addPage(const QString& caption) {
    auto* page = new QWidget(this);
    pages_.push_back(page);
    // The first tab added becomes current and emits currentChanged at once. The page is already in
    // pages_ by then, and the flag keeps click from running while the dialog is being built.
    fromCode_ = true;
    bar_->addTab(caption);
    fromCode_ = false;
    layOut();
    showCurrentPage();
    // A new page is stacked above its older siblings and covers the whole control, so without this
    // it would hide the tabs.
    bar_->raise();
    return page;
}

int TabControl::currentTab() const { return bar_->currentIndex(); }

void TabControl::setCurrentTab(int index) {
    if (index == bar_->currentIndex()) return;
    fromCode_ = true;
    bar_->setCurrentIndex(index);
    fromCode_ = false;
    // Called directly, not through guard_, so an exception from click reaches the caller.
    if (click) click();
}

void TabControl::showCurrentPage() {
    const int current = bar_->currentIndex();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setVisible(static_cast<int>(i) == current);
    }
}

void TabControl::layOut() {
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    for (QWidget* p : pages_) p->setGeometry(rect());
}

void TabControl::resizeEvent(QResizeEvent*) { layOut(); }

void TabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    // The panel starts slightly under the bar, so that the selected tab joins its frame.
    const int top = bar_->height() - overlap;
    frame.rect = QRect(0, top, width(), height() - top);
    frame.shape = bar_->shape();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.tabBarSize = bar_->size();
    frame.tabBarRect = bar_->geometry();
    if (bar_->currentIndex() >= 0) {
        frame.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    }
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace vexa::settings
