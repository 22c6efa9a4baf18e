#include "platform/x11/QtCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <limits>

namespace vexa::x11 {

QtCursor::~QtCursor() {
    if (blanked_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

std::int32_t QtCursor::showCursor(bool show) {
    // The count saturates instead of wrapping, so a very long run of hides never shows it.
    if (show && count_ < std::numeric_limits<std::int32_t>::max()) ++count_;
    if (!show && count_ > std::numeric_limits<std::int32_t>::min()) --count_;
    apply();
    return count_;
}

void QtCursor::apply() {
    // Without a GUI application there is no window to hide it over; the count still holds.
    if (!qGuiApp) return;
    const bool hide = count_ < 0;
    if (hide == blanked_) return;
    if (hide) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else QGuiApplication::restoreOverrideCursor();
    blanked_ = hide;
}

}  // namespace vexa::x11
