#pragma once
// The saver inside a window that another program gives it (a screen saver daemon makes one
// window per monitor and runs one saver in each). That program owns the screen, the input, the
// cursor and the window: the saver only draws.
//
// - The "saver window" is the host window itself: the text control becomes its child. Title,
//   stacking, place and showing stay the host's; its background takes the colour asked for.
//   Its destruction is the window's close request.
// - No top-level window is ever found by title: each of the savers running side by side, in its
//   own host, goes ahead, and none is stopped by a saver already on the screen.
// - The cursor's count is kept, but the cursor is the host's business and stays as it is.
// - The "screen" is the host window: its size now, in twips.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SaverWindow.h"
#include "platform/ScreenMetrics.h"
#include "platform/x11/ForeignWindow.h"
#include "platform/x11/QtScreenMetrics.h"

namespace vexa::x11 {

class EmbeddedSaverWindow final : public SaverWindow {
public:
    explicit EmbeddedSaverWindow(ForeignWindow& host);
    ~EmbeddedSaverWindow() override;
    EmbeddedSaverWindow(const EmbeddedSaverWindow&) = delete;
    EmbeddedSaverWindow& operator=(const EmbeddedSaverWindow&) = delete;

    void setTitle(const std::string&) override {}
    void setTopmost() override {}
    void setBackgroundColor(std::int32_t bgr) override { host_.fill(bgr); }
    void moveTo(float, float, float, float) override {}
    void show() override {}
    // Only closeRequested can come: the input goes to the host's owner.
    void setHandlers(SaverWindowHandlers handlers) override;
    // The whole host: it is the saver's screen.
    TwipsRect primaryArea() override;
    WindowId id() const override { return host_.id(); }
    // The whole host window.

private:
    ForeignWindow& host_;
    SaverWindowHandlers handlers_;
};

class EmbeddedWindowSystem final : public WindowSystem {
public:
    explicit EmbeddedWindowSystem(ForeignWindow& host) : host_(host) {}
    std::unique_ptr<SaverWindow> createSaverWindow(const std::string& title) override;
    WindowId findTopLevelWindow(const std::string&) override { return 0; }

private:
    ForeignWindow& host_;
};

class EmbeddedCursor final : public CursorService {
public:
    std::int32_t showCursor(bool show) override;
    std::int32_t count() const { return count_; }

private:
    std::int32_t count_ = 0;
};

class EmbeddedScreenMetrics final : public ScreenMetrics {
public:
    explicit EmbeddedScreenMetrics(const ForeignWindow& host) : host_(host) {}
    // Qt's logical pixels of the host times twips per pixel, as for the whole screen.
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override { return display_.twipsPerPixelX(); }
    float twipsPerPixelY() override { return display_.twipsPerPixelY(); }

private:
    const ForeignWindow& host_;
    QtScreenMetrics display_;
};

}  // namespace vexa::x11
