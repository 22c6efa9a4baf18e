/*
 * Keeps the saver window's state in plain fields and passes simulated input to the handlers it was
 * given. The window system hands ownership of a new window to the caller and keeps a plain pointer
 * to the latest one, through which input and title searches reach it. The window clears that
 * pointer when it ends, so the system must outlive its windows.
 */
#include "platform/fake/FakeSaverWindow.h"

#include <sstream>

namespace vexa::fake {

FakeSaverWindow::FakeSaverWindow(FakeWindowSystem& system, WindowId id, std::string title)
    : system_(system), id_(id), title_(std::move(title)) {}

FakeSaverWindow::~FakeSaverWindow() {
    // Uses note, not call: a planned failure thrown out of a destructor would end the program.
    system_.log_.note("window.destroy");
    if (system_.saver_ == this) system_.saver_ = nullptr;
}

void FakeSaverWindow::setTitle(const std::string& title) {
    system_.log_.call("window.setTitle", title);
    title_ = title;
}

void FakeSaverWindow::setTopmost() {
    system_.log_.call("window.setTopmost");
    topmost = true;
}

void FakeSaverWindow::setBackgroundColor(std::int32_t bgr) {
    system_.log_.call("window.setBackgroundColor", std::to_string(bgr));
    backColor = bgr;
}

void FakeSaverWindow::moveTo(float l, float t, float w, float h) {
    std::ostringstream s;
    s << l << "," << t << "," << w << "," << h;
    system_.log_.call("window.moveTo", s.str());
    left = l;
    top = t;
    width = w;
    height = h;
}

void FakeSaverWindow::show() {
    system_.log_.call("window.show");
    shown = true;
}

void FakeSaverWindow::setHandlers(SaverWindowHandlers h) { handlers = std::move(h); }

TwipsRect FakeSaverWindow::primaryArea() {
    if (system_.primaryArea) return *system_.primaryArea;
    // The size comes from the last moveTo, so before the first one this is an empty area.
    return {0, 0, width, height};
}

std::unique_ptr<SaverWindow> FakeWindowSystem::createSaverWindow(const std::string& title) {
    log_.call("windows.createSaverWindow", title);
    auto w = std::make_unique<FakeSaverWindow>(*this, nextId_++, title);
    saver_ = w.get();
    ++created_;
    return w;
}

WindowId FakeWindowSystem::findTopLevelWindow(const std::string& title) {
    log_.call("windows.findTopLevelWindow", title);
    // The saver window wins over a foreign window of the same title. Among foreign windows the
    // lowest id wins, which is the one added first.
    if (saver_ && saver_->title() == title) return saver_->id();
    for (const auto& [id, t] : foreign_)
        if (t == title) return id;
    return 0;
}

WindowId FakeWindowSystem::addForeignWindow(const std::string& title) {
    WindowId id = nextId_++;
    foreign_[id] = title;
    return id;
}

void FakeWindowSystem::removeForeignWindow(WindowId id) { foreign_.erase(id); }

void FakeWindowSystem::click() {
    // Input that arrives before a click handler is set is dropped without an error.
    if (saver_ && saver_->handlers.click) saver_->handlers.click();
}

void FakeWindowSystem::keyDown(int keyCode, int shift) {
    if (saver_ && saver_->handlers.keyDown) saver_->handlers.keyDown(keyCode, shift);
}

void FakeWindowSystem::mouseMove(float x, float y, int button, int shift) {
    // The handler takes button and shift ahead of the position, unlike this method's own
    // parameters.
    if (saver_ && saver_->handlers.mouseMove) saver_->handlers.mouseMove(button, shift, x, y);
}

void FakeWindowSystem::requestClose() {
    if (saver_ && saver_->handlers.closeRequested) saver_->handlers.closeRequested();
}

void FakeWindowSystem::monitorsChanged() {
    log_.note("windows.monitorsChanged");
    if (saver_ && saver_->handlers.monitorsChanged) saver_->handlers.monitorsChanged();
}

std::int32_t FakeCursor::showCursor(bool show) {
    log_.call("cursor.show", show ? "true" : "false");
    // A running count, not a flag: from 0, two hides give -2, and it takes two shows before
    // hidden() is false again. A planned failure throws earlier and leaves the count alone.
    count += show ? 1 : -1;
    return count;
}

}  // namespace vexa::fake
