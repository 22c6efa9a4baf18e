#include "platform/x11/QtEventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "core/Failure.h"

namespace vexa::x11 {

QtTimer::QtTimer(QtEventLoop& loop, std::string name)
    : loop_(loop), name_(std::move(name)), timer_(std::make_unique<QTimer>()) {
    // Windows timers are exact to a tick; a coarse Qt timer may be 5 % late.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(),
                     [this] { loop_.deliver(*this); });
}

QtTimer::~QtTimer() {
    life_->alive = false;
    timer_->stop();
    if (life_->firing) {
        // Destroyed by its own handler: Qt is still inside the timer's signal, so the event
        // loop deletes it once that returns.
        QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
        timer_.release()->deleteLater();
    }
}

void QtTimer::restart() {
    if (enabled_ && interval_ > 0) timer_->start(interval_);
    else timer_->stop();
}

void QtTimer::setInterval(std::int32_t ms) {
    interval_ = ms;
    if (enabled_) restart();
}

void QtTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void QtEventLoop::requireApplication(const char* what) {
    if (!QCoreApplication::instance())
        throw Failure(FailureKind::Platform, std::string(what) + " needs a running application");
}

std::unique_ptr<Timer> QtEventLoop::createTimer(const std::string& name) {
    requireApplication("a timer");
    return std::make_unique<QtTimer>(*this, name);
}

void QtEventLoop::deliver(QtTimer& timer) {
    if (failure_) return;  // the program is on its way out
    // A loop that a handler runs inside a pass (a modal dialog, say) is no part of the pass.
    if (pass_ != 0 && QThread::currentThread()->loopLevel() == passLoopLevel_) {
        if (timer.lastPass_ == pass_) return;
        timer.lastPass_ = pass_;
    }
    if (!timer.handler_) return;
    auto handler = timer.handler_;
    auto life = timer.life_;
    life->firing = true;
    try {
        handler();
    } catch (...) {
        failure_ = std::current_exception();
        for (Running& r : running_) r.loop->exit(1);
    }
    if (life->alive) life->firing = false;
}

void QtEventLoop::rethrowFailure() {
    if (!failure_) return;
    std::exception_ptr f = failure_;
    failure_ = nullptr;
    std::rethrow_exception(f);
}

void QtEventLoop::processPendingEvents() {
    requireApplication("the event queue");
    rethrowFailure();
    const std::uint64_t outer = pass_;
    const int outerLevel = passLoopLevel_;
    pass_ = ++passCount_;
    passLoopLevel_ = QThread::currentThread()->loopLevel();
    const bool fenced = catchUp_ && fence_.send();
    catchUp_ = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (fenced) awaitFence();
    pass_ = outer;
    passLoopLevel_ = outerLevel;
    rethrowFailure();
}

void QtEventLoop::awaitFence() {
    // Still the same pass: a timer that fired in it does not fire again.
    QElapsedTimer waited;
    waited.start();
    QTimer limit;  // wakes the wait below when the mark does not come
    limit.setSingleShot(true);
    limit.start(kCatchUpLimitMs);
    while (!fence_.passed() && !failure_ && waited.elapsed() < kCatchUpLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::run() {
    requireApplication("the event loop");
    rethrowFailure();
    if (quitPending_) {
        quitPending_ = false;
        return;
    }
    if (endedFromOutside_) return;
    QEventLoop loop;
    running_.push_back({&loop, false});
    const std::uint64_t outer = pass_;
    pass_ = 0;  // the loop itself is no pass: a timer fires at its own pace
    loop.exec();
    pass_ = outer;
    const bool quitByUs = running_.back().quitByUs;
    running_.pop_back();
    if (!quitByUs && !failure_) endedFromOutside_ = true;
    rethrowFailure();
}

void QtEventLoop::quit() {
    if (running_.empty()) {
        quitPending_ = true;
        return;
    }
    running_.back().quitByUs = true;
    running_.back().loop->exit(0);
}

}  // namespace vexa::x11
