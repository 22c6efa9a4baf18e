#pragma once
// A window list with titles, the saver window, the cursor count, and other programs' windows
// for the preview, all in memory.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HostWindows.h"
#include "platform/Windows.h"
#include "platform/fake/CallLog.h"

namespace vexa::fake {

class FakeWindowSystem;

class FakeSaverWindow : public SaverWindow {
public:
    FakeSaverWindow(FakeWindowSystem& system, WindowId id, std::string title);
    ~FakeSaverWindow() override;
    void setTitle(const std::string& title) override;
    void setTopmost() override;
    void setBackgroundColor(std::int32_t bgr) override;
    void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) override;
    void show() override;
    void setHandlers(SaverWindowHandlers handlers) override;
    WindowId id() const override { return id_; }

    const std::string& title() const { return title_; }
    bool topmost = false;
    bool shown = false;
    std::int32_t backColor = -1;
    float left = 0, top = 0, width = 0, height = 0;
    SaverWindowHandlers handlers;

private:
    FakeWindowSystem& system_;
    WindowId id_;
    std::string title_;
};

class FakeWindowSystem : public WindowSystem {
public:
    explicit FakeWindowSystem(CallLog& log) : log_(log) {}
    std::unique_ptr<SaverWindow> createSaverWindow(const std::string& title) override;
    WindowId findTopLevelWindow(const std::string& title) override;

    // A top-level window of another program.
    WindowId addForeignWindow(const std::string& title);
    void removeForeignWindow(WindowId id);
    // The saver window alive now, or nullptr.
    FakeSaverWindow* saverWindow() const { return saver_; }
    std::size_t saverWindowsCreated() const { return created_; }

    // Input as the window would deliver it; nothing happens while no saver window exists.
    void click();
    void keyDown(int keyCode, int shift = 0);
    void mouseMove(float xTwips, float yTwips, int button = 0, int shift = 0);
    void requestClose();

private:
    friend class FakeSaverWindow;
    CallLog& log_;
    std::map<WindowId, std::string> foreign_;
    FakeSaverWindow* saver_ = nullptr;
    WindowId nextId_ = 0x1000;
    std::size_t created_ = 0;
};

class FakeCursor : public CursorService {
public:
    explicit FakeCursor(CallLog& log) : log_(log) {}
    std::int32_t showCursor(bool show) override;
    std::int32_t count = 0;
    bool hidden() const { return count < 0; }

private:
    CallLog& log_;
};

class FakeHostWindows;

class FakePictureBox : public PictureBox {
public:
    FakePictureBox(FakeHostWindows& hosts, WindowId id) : hosts_(hosts), id_(id) {}
    ~FakePictureBox() override;
    WindowId id() const override { return id_; }
    void setGeometry(std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height) override;

private:
    FakeHostWindows& hosts_;
    WindowId id_;
};

class FakeHostWindows : public HostWindows {
public:
    explicit FakeHostWindows(CallLog& log);
    WindowId createHiddenFormWindow() override;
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
    // Destroys a window and, with it, its children.
    void destroy(WindowId window);
    // Hands a message to the window's current procedure, as the queue would deliver it.
    std::int32_t send(WindowId window, std::uint32_t message, std::uintptr_t wParam = 0,
                      std::intptr_t lParam = 0);
    WindowId parentOf(WindowId window) const;
    std::uintptr_t procOf(WindowId window) const;
    // Messages that reached a window's original procedure, in order.
    std::vector<std::uint32_t> defaultProcMessages(WindowId window) const;

    struct Node {
        WindowId parent = 0;
        PixelRect rect;
        std::uintptr_t proc = 0;
        std::uintptr_t defaultProc = 0;
        std::vector<std::uint32_t> defaultMessages;
    };
    std::map<WindowId, Node> windows;

private:
    friend class FakePictureBox;
    WindowId add(WindowId parent, PixelRect rect);
    CallLog& log_;
    std::map<std::uintptr_t, WindowProc> procs_;
    std::uintptr_t nextToken_ = 0x100;
    WindowId nextId_ = 0x2000;
};

}  // namespace vexa::fake
