#pragma once
// The two outside controls for a saver inside another program's window (see
// EmbeddedSaverWindow.h).
//
// - The text control follows the host window: the saver places it once, in twips of the
//   window's size then; when the window changes size, the control's place and size are scaled
//   to the new size before the next put reaches it (so within one frame of the run).
// - The resolution control reports the window's size as the screen's, and changing the
//   resolution leaves the display alone: the display belongs to the host's owner, and a saver
//   per monitor must not switch a shared screen. "Auto Res" does nothing there.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ControlFactory.h"
#include "platform/ResolutionChanger.h"
#include "platform/ScreenMetrics.h"
#include "platform/TextRenderer.h"

namespace vexa::x11 {

class FollowingTextRenderer final : public TextRenderer {
public:
    // The area the control's place is a part of: width and height in twips, now.
    using Area = std::function<std::pair<float, float>()>;
    FollowingTextRenderer(std::unique_ptr<TextRenderer> inner, Area area);

    double getDepth() override { return inner_->getDepth(); }
    void putDepth(double value) override;
    double getAngleX() override { return inner_->getAngleX(); }
    void putAngleX(double value) override;
    double getAngleY() override { return inner_->getAngleY(); }
    void putAngleY(double value) override;
    double getAngleZ() override { return inner_->getAngleZ(); }
    void putAngleZ(double value) override;
    std::int32_t getBackColor() override { return inner_->getBackColor(); }
    void putBackColor(std::int32_t value) override;
    std::int32_t getColor() override { return inner_->getColor(); }
    void putColor(std::int32_t value) override;
    std::string getText() override { return inner_->getText(); }
    void putText(const std::string& value) override;
    std::size_t meshPoints(const std::string& text) override { return inner_->meshPoints(text); }
    bool getSetupFlag() override { return inner_->getSetupFlag(); }
    void putSetupFlag(bool value) override;
    float getHeight() override { return inner_->getHeight(); }
    void putHeight(float twips) override;
    float getWidth() override { return inner_->getWidth(); }
    void putWidth(float twips) override;
    float getLeft() override { return inner_->getLeft(); }
    void putLeft(float twips) override;
    float getTop() override { return inner_->getTop(); }
    void putTop(float twips) override;
    void ZOrder(std::int16_t position) override;
    bool getVisible() override { return inner_->getVisible(); }
    void putVisible(bool value) override;

private:
    // A place as put, with the area it was put for.
    struct Placed {
        bool set = false;
        float twips = 0;
        float basis = 0;  // the area's width (Left, Width) or height (Top, Height) then
        float scaledTo(float area) const { return basis > 0 ? twips * (area / basis) : twips; }
    };
    void follow();

    std::unique_ptr<TextRenderer> inner_;
    Area area_;
    std::pair<float, float> applied_{0, 0};
    Placed height_, width_, left_, top_;
};

class WindowSizedResolution final : public ResolutionChanger {
public:
    // The window's size in pixels, now.
    using Size = std::function<std::pair<std::int32_t, std::int32_t>()>;
    explicit WindowSizedResolution(Size size) : size_(std::move(size)) {}
    std::int32_t CurrentWidth() override { return size_().first; }
    std::int32_t CurrentHeight() override { return size_().second; }
    void ChangeResolution(std::int32_t, std::int32_t) override {}

private:
    Size size_;
};

// The program's control factory for a host window: its text controls follow the window's area,
// its resolution control is the window's size.
class EmbeddedControlFactory final : public ControlFactory {
public:
    EmbeddedControlFactory(ControlFactory& inner, ScreenMetrics& area,
                           WindowSizedResolution::Size pixels)
        : inner_(inner), area_(area), pixels_(std::move(pixels)) {}
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                     TextParent parent, TextReach reach) override;
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override;

private:
    ControlFactory& inner_;
    ScreenMetrics& area_;
    WindowSizedResolution::Size pixels_;
};

}  // namespace vexa::x11
