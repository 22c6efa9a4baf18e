#include "platform/wayland/WaylandWindowSystem.h"

#include "core/Failure.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/wayland/WaylandSaverWindow.h"

namespace vexa::wayland {
namespace {

// The saver window, telling the window system when it goes.
class TrackedWindow final : public SaverWindow {
public:
    TrackedWindow(std::unique_ptr<WaylandSaverWindow> window, WaylandSaverWindow*& slot)
        : window_(std::move(window)), slot_(slot) {
        slot_ = window_.get();
    }
    ~TrackedWindow() override {
        if (slot_ == window_.get()) slot_ = nullptr;
    }
    void setTitle(const std::string& title) override { window_->setTitle(title); }
    void setTopmost() override { window_->setTopmost(); }
    void setBackgroundColor(std::int32_t bgr) override { window_->setBackgroundColor(bgr); }
    void moveTo(float l, float t, float w, float h) override { window_->moveTo(l, t, w, h); }
    void show() override { window_->show(); }
    void setHandlers(SaverWindowHandlers handlers) override {
        window_->setHandlers(std::move(handlers));
    }
    TwipsRect primaryArea() override { return window_->primaryArea(); }
    WindowId id() const override { return window_->id(); }

private:
    std::unique_ptr<WaylandSaverWindow> window_;
    WaylandSaverWindow*& slot_;
};

}  // namespace

std::unique_ptr<SaverWindow> WaylandWindowSystem::createSaverWindow(const std::string& title) {
    if (!display_.layerShell())
        throw Failure(FailureKind::Platform,
                      "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
    auto window = std::make_unique<WaylandSaverWindow>(display_, nextId_++);
    window->setTitle(title);
    return std::make_unique<TrackedWindow>(std::move(window), window_);
}

DrawingSurface* WaylandWindowSystem::drawingSurface(WindowId window) {
    if (!window_ || window_->id() != window) return nullptr;
    return &window_->text();
}

std::unique_ptr<OwnWindow> NoHostWindows::createHiddenFormWindow() {
    throw Failure(FailureKind::Platform, "windows of other programs are X11 windows");
}

std::unique_ptr<PictureBox> NoHostWindows::createPictureBox(WindowId) {
    throw Failure(FailureKind::Platform, "windows of other programs are X11 windows");
}

}  // namespace vexa::wayland
