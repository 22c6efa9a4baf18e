#pragma once
// What the preview needs of other programs' windows and of its own windows: existence, client
// size, re-parenting, and window procedures that see the messages arriving for our own windows.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Types.h"

namespace vexa {

// Message codes handed to a window procedure.
constexpr std::uint32_t kWmDestroy = 2;            // the window is being destroyed
constexpr std::uint32_t kWmPaint = 15;             // part of the window needs drawing
constexpr std::uint32_t kWmClose = 16;             // someone asked the window to close
constexpr std::uint32_t kWmShowWindow = 24;        // shown (wParam 1) or hidden (wParam 0)
constexpr std::uint32_t kWmWindowPosChanged = 71;  // moved, resized or restacked

using WindowProc = std::function<std::int32_t(WindowId window, std::uint32_t message,
                                              std::uintptr_t wParam, std::intptr_t lParam)>;

// A native window of this program. Destroying the object destroys the window; a window that
// has already gone (with a destroyed parent) is let go quietly.
class OwnWindow {
public:
    virtual ~OwnWindow() = default;
    virtual WindowId id() const = 0;
};

// A black, borderless native window that the preview moves into its host.
class PictureBox : public OwnWindow {
public:
    // Place and size in twips inside the current parent, converted with the screen's twips
    // per pixel.
    virtual void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) = 0;
};

class HostWindows {
public:
    virtual ~HostWindows() = default;
    // The hidden owner window of the preview form (never mapped), and a picture box inside it,
    // visible within its parent.
    virtual std::unique_ptr<OwnWindow> createHiddenFormWindow() = 0;
    virtual std::unique_ptr<PictureBox> createPictureBox(WindowId parent) = 0;

    // True when the window exists. A vanished window is an answer, never a crash.
    virtual bool isWindow(WindowId window) = 0;
    // The client rectangle in pixels: 0, 0, width, height; empty when the window does not exist.
    virtual PixelRect clientRect(WindowId window) = 0;
    // Makes child (one of our own windows) a child window of parent, at the child's place.
    // False, and nothing changes, when either window does not exist.
    virtual bool setParent(WindowId child, WindowId parent) = 0;

    // Replaces the procedure that receives window's messages and returns a token for the
    // previous one. Only our own windows have procedures: for any other window, and for one
    // that no longer exists, nothing changes and the result is 0. The procedure a window starts
    // with does the platform's default for each message (for kWmClose: destroy the window).
    virtual std::uintptr_t setWindowProc(WindowId window, std::uintptr_t procToken) = 0;
    // Registers a procedure and gives its token for setWindowProc (never 0).
    virtual std::uintptr_t registerWindowProc(WindowProc proc) = 0;
    // Hands a message to the procedure behind a token; 0 for an unknown token.
    virtual std::int32_t callWindowProc(std::uintptr_t procToken, WindowId window,
                                        std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) = 0;
};

}  // namespace vexa
