#pragma once
// A window list with titles, the saver window and the cursor count, all in memory.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SaverWindow.h"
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
    // The system's primaryArea when one is set, else the whole window.
    TwipsRect primaryArea() override;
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
    // The monitors changed: the saver window tells its handler.
    void monitorsChanged();

    // Where the primary monitor lies in the saver window; unset: one monitor, the whole window.
    std::optional<TwipsRect> primaryArea;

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

}  // namespace vexa::fake
