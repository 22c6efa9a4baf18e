#pragma once
// The dialog's tab control: one row of equal tabs over a panel. Each page covers the whole
// control, so its controls are placed in the control's own coordinates, tab row included.
// Ctrl+Tab and Ctrl+PgDown go to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one,
// whichever control of the window has the focus.
#include <functional>
#include <vector>

#include <QTabBar>
#include <QWidget>

#include "settings/DialogWidgets.h"

namespace vexa::settings {

class TabControl : public QWidget {
public:
    TabControl(QWidget* parent, Guard guard);
    // A new, empty page with its tab.
    QWidget* addPage(const QString& caption);
    QWidget* page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    int currentTab() const;
    // From code: shows the page; Click runs when the current tab changed.
    void setCurrentTab(int index);
    QTabBar* tabBar() const { return bar_; }
    // As the user's keys: delta tabs on (+1 next, -1 previous), round the row.
    void step(int delta);
    // Runs after the page of the new current tab is shown.
    Handler click;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrentPage();
    void layOut();
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
    Guard guard_;
    bool fromCode_ = false;
};

}  // namespace vexa::settings
