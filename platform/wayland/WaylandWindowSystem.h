#pragma once
// The window services of the native Wayland saver: its window (WaylandSaverWindow), the
// cursor's display count, and no host windows (another program's window to draw in is an X11
// thing: the preview runs on X11).
//
// Wayland lets no client find another's window by its title, so findTopLevelWindow finds
// nothing here: one saver at a time is the run lock's to keep (in $XDG_RUNTIME_DIR, for both
// backends), not the window search's.
#include <memory>
#include <string>

#include "platform/HostWindows.h"
#include "platform/SaverWindow.h"

namespace vexa::wayland {

class WaylandDisplay;

class WaylandWindowSystem final : public WindowSystem {
public:
    explicit WaylandWindowSystem(WaylandDisplay& display) : display_(display) {}
    // A WaylandSaverWindow: its textSurface() is where the text control draws.
    std::unique_ptr<SaverWindow> createSaverWindow(const std::string& title) override;
    WindowId findTopLevelWindow(const std::string&) override { return 0; }

private:
    WaylandDisplay& display_;
    WindowId nextId_ = 1;
};

// The pointer is hidden over the saver's surfaces whatever the count says (Wayland shows no
// cursor over a surface that sets none); the count is kept as the program expects it.
class WaylandCursor final : public CursorService {
public:
    std::int32_t showCursor(bool show) override { return count_ += show ? 1 : -1; }

private:
    std::int32_t count_ = 0;
};

// No windows of other programs to draw in: every question has the answer "no such window".
class NoHostWindows final : public HostWindows {
public:
    std::unique_ptr<OwnWindow> createHiddenFormWindow() override;
    std::unique_ptr<PictureBox> createPictureBox(WindowId parent) override;
    bool isWindow(WindowId) override { return false; }
    PixelRect clientRect(WindowId) override { return {}; }
    bool setParent(WindowId, WindowId) override { return false; }
    std::uintptr_t setWindowProc(WindowId, std::uintptr_t) override { return 0; }
    std::uintptr_t registerWindowProc(WindowProc) override { return ++tokens_; }
    std::int32_t callWindowProc(std::uintptr_t, WindowId, std::uint32_t, std::uintptr_t,
                                std::intptr_t) override {
        return 0;
    }

private:
    std::uintptr_t tokens_ = 0;
};

}  // namespace vexa::wayland
