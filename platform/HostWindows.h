#pragma once
// What the preview needs of other programs' windows and of its own picture box.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Types.h"

namespace vexa {

// Message codes handed to a window procedure.
constexpr std::uint32_t kWmClose = 16;

using WindowProc =
    std::function<std::int32_t(WindowId window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam)>;

// A black, borderless native window that the preview moves into its host.
class PictureBox {
public:
    virtual ~PictureBox() = default;
    virtual WindowId id() const = 0;
    // Place and size in pixels inside the current parent.
    virtual void setGeometry(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height) = 0;
};

class HostWindows {
public:
    virtual ~HostWindows() = default;
    // The hidden owner window of the preview form, and the picture box inside it.
    virtual WindowId createHiddenFormWindow() = 0;
    virtual std::unique_ptr<PictureBox> createPictureBox(WindowId parent) = 0;

    // Non-zero when the window exists. A vanished window is an answer, never a crash.
    virtual bool isWindow(WindowId window) = 0;
    // The client rectangle in pixels; empty when the window does not exist.
    virtual PixelRect clientRect(WindowId window) = 0;
    // Makes child a child window of parent; false when either window does not exist.
    virtual bool setParent(WindowId child, WindowId parent) = 0;

    // Replaces the procedure that receives window's messages and returns a token for the
    // previous one (never 0 for an existing window, 0 when the window does not exist).
    virtual std::uintptr_t setWindowProc(WindowId window, std::uintptr_t procToken) = 0;
    // Registers a procedure and gives its token for setWindowProc.
    virtual std::uintptr_t registerWindowProc(WindowProc proc) = 0;
    // Hands a message to the procedure behind a token.
    virtual std::int32_t callWindowProc(std::uintptr_t procToken, WindowId window,
                                        std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) = 0;
};

}  // namespace vexa
