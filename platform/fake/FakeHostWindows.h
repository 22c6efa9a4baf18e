#pragma once
// Other programs' windows and our own, all in memory: a window tree with client rectangles and
// window procedures. Our own windows start with a default procedure that records each message
// and, for kWmClose, destroys the window; destroying a window sends kWmDestroy to it and to
// each of its descendants before they go.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HostWindows.h"
#include "platform/fake/CallLog.h"

namespace vexa::fake {

class FakeHostWindows;

class FakeOwnWindow : public OwnWindow {
public:
    FakeOwnWindow(FakeHostWindows& hosts, WindowId id) : hosts_(hosts), id_(id) {}
    ~FakeOwnWindow() override;
    WindowId id() const override { return id_; }

protected:
    FakeHostWindows& hosts_;
    WindowId id_;
};

class FakePictureBox : public PictureBox {
public:
    FakePictureBox(FakeHostWindows& hosts, WindowId id) : hosts_(hosts), id_(id) {}
    ~FakePictureBox() override;
    WindowId id() const override { return id_; }
    void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) override;

private:
    FakeHostWindows& hosts_;
    WindowId id_;
};

class FakeHostWindows : public HostWindows {
public:
    explicit FakeHostWindows(CallLog& log);
    std::unique_ptr<OwnWindow> createHiddenFormWindow() override;
    std::unique_ptr<PictureBox> createPictureBox(WindowId parent) override;
    bool isWindow(WindowId window) override;
    PixelRect clientRect(WindowId window) override;
    bool setParent(WindowId child, WindowId parent) override;
    std::uintptr_t setWindowProc(WindowId window, std::uintptr_t procToken) override;
    std::uintptr_t registerWindowProc(WindowProc proc) override;
    std::int32_t callWindowProc(std::uintptr_t procToken, WindowId window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) override;

    // A window of another program with a client area of width x height pixels.
    WindowId addHost(std::int32_t width, std::int32_t height);
    // Destroys a window and, with it, its descendants (as the host's end would).
    void destroy(WindowId window);
    // Hands a message to the window's current procedure, as the queue would deliver it.
    std::int32_t send(WindowId window, std::uint32_t message, std::uintptr_t wParam = 0,
                      std::intptr_t lParam = 0);
    WindowId parentOf(WindowId window) const;
    std::uintptr_t procOf(WindowId window) const;
    // Messages that reached a window's original procedure, in order.
    std::vector<std::uint32_t> defaultProcMessages(WindowId window) const;

    struct TwipsPlace {
        float left = 0, top = 0, width = 0, height = 0;
    };
    struct Node {
        WindowId parent = 0;
        PixelRect rect;    // client area of another program's window
        TwipsPlace place;  // a picture box's last place, in twips
        bool own = false;  // ours: its procedure can be replaced
        std::uintptr_t proc = 0;
        std::uintptr_t defaultProc = 0;
        std::vector<std::uint32_t> defaultMessages;
    };
    std::map<WindowId, Node> windows;

private:
    friend class FakePictureBox;
    WindowId add(WindowId parent, PixelRect rect, bool own);
    CallLog& log_;
    std::map<std::uintptr_t, WindowProc> procs_;
    std::uintptr_t nextToken_ = 0x100;
    WindowId nextId_ = 0x2000;
};

}  // namespace vexa::fake
