#include "settings/TabControl.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>

namespace vexa::Settings {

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
    // The keys users know from other tabbed dialogs.
    auto next = [this](int delta) {
        const int n = bar_->count();
        if (n > 0) bar_->setCurrentIndex((bar_->currentIndex() + delta + n) % n);
    };
    for (auto [keys, delta] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                               std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                               std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                               std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [next, d = delta] { next(d); });
    }
}

QWidget* TabControl::addPage(const QString& caption) {
    auto* page = new QWidget(this);
    pages_.push_back(page);
    fromCode_ = true;
    bar_->addTab(caption);
    fromCode_ = false;
    layOut();
    showCurrentPage();
    bar_->raise();
    return page;
}

int TabControl::currentTab() const { return bar_->currentIndex(); }

void TabControl::setCurrentTab(int index) {
    if (index == bar_->currentIndex()) return;
    fromCode_ = true;
    bar_->setCurrentIndex(index);
    fromCode_ = false;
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

}  // namespace vexa::Settings
