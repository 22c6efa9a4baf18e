/*
 * Releases the held library messages once a window has been exposed for a while, or after a longer
 * fixed wait. The two timers are independent, so the release can be called twice.
 */
#include "app/StartEnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include "platform/kit/HeldErrors.h"

namespace vexa {
namespace {

// Watches every window's events until the first exposure of one of them, then goes.
class FirstExpose final : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override {
        // Once seen_ is set, later exposures start no second timer while the first is pending.
        if (event->type() == QEvent::Expose && !seen_) {
            const auto* window = qobject_cast<const QWindow*>(target);
            if (window && window->isExposed()) {
                seen_ = true;
                QTimer::singleShot(kAfterFirstExposeMs, this, [this] {
                    ReleaseLibraryErrors();
                    deleteLater();
                });
            }
        }
        // False lets every event go on to its target.
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

void ReleaseHeldErrorsWhenStarted() {
    auto* watch = new FirstExpose;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
    QTimer::singleShot(kLongestStartMs, qApp, [] { ReleaseLibraryErrors(); });
}

}  // namespace vexa
