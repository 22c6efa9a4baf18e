/*
 * Supplies placeholder window services: making them succeeds, but using them throws a Failure,
 * except for the search by title. The three factory functions have the same names and parameters
 * as those in app/WindowServices.cpp, so one program can link only one of the two files.
 */
#include "app/Windows.h"

#include <string>

#include "core/Failure.h"

namespace vexa {
namespace {

// Being noreturn lets the methods below that promise a value end in this call without a return
// statement. "the saver window" becomes "the saver window is not built in".
[[noreturn]] void NotBuiltIn(const char* what) {
    throw Failure(FailureKind::Platform, std::string(what) + " is not built in");
}

// Stand in until the saver window, the cursor and the host windows are built in. The search
// for a window by title is already the real one, so the single-saver test works today.
class PendingWindowSystem final : public WindowSystem {
public:
    explicit PendingWindowSystem(const x11::X11WindowFinder& finder) : finder_(finder) {}
    std::unique_ptr<SaverWindow> createSaverWindow(const std::string&) override {
        NotBuiltIn("the saver window");
    }
    // The one method here that gives a result; the single-saver test in Controller reads 0 as no
    // such window.
    WindowId findTopLevelWindow(const std::string& title) override { return finder_.find(title); }

private:
    // Held by reference, so the finder must outlive this object.
    const x11::X11WindowFinder& finder_;
};

class PendingCursor final : public CursorService {
public:
    std::int32_t showCursor(bool) override { NotBuiltIn("the cursor service"); }
};

// Even the plain questions throw: isWindow does not answer false, so a caller cannot mistake the
// placeholder for a window that is gone.
class PendingHostWindows final : public HostWindows {
public:
    WindowId createHiddenFormWindow() override { NotBuiltIn("the preview's form window"); }
    std::unique_ptr<PictureBox> createPictureBox(WindowId) override {
        NotBuiltIn("the preview's picture box");
    }
    bool isWindow(WindowId) override { NotBuiltIn("the host window service"); }
    PixelRect clientRect(WindowId) override { NotBuiltIn("the host window service"); }
    bool setParent(WindowId, WindowId) override { NotBuiltIn("the host window service"); }
    std::uintptr_t setWindowProc(WindowId, std::uintptr_t) override {
        NotBuiltIn("the host window service");
    }
    std::uintptr_t registerWindowProc(WindowProc) override {
        NotBuiltIn("the host window service");
    }
    std::int32_t callWindowProc(std::uintptr_t, WindowId, std::uint32_t, std::uintptr_t,
                                std::intptr_t) override {
        NotBuiltIn("the host window service");
    }
};

}  // namespace

// A missing service shows up at its first use, not here, so modes that never touch it can still
// run.
std::unique_ptr<WindowSystem> MakeWindowSystem(const x11::X11WindowFinder& finder) {
    return std::make_unique<PendingWindowSystem>(finder);
}

std::unique_ptr<CursorService> MakeCursorService() { return std::make_unique<PendingCursor>(); }

std::unique_ptr<HostWindows> MakeHostWindows() { return std::make_unique<PendingHostWindows>(); }

}  // namespace vexa
