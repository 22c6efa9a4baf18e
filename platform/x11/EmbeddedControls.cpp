/*
 * Keeps a text control in proportion to a host window whose size can change. Each put on the
 * wrapper first calls follow(), which compares the area now with the one last applied and, if it
 * differs, puts the scaled height, width, left and top to the inner control. Only then does the
 * new value go through. Nothing here listens for a resize, so a new size takes effect at the next
 * put.
 */
#include "platform/x11/EmbeddedControls.h"

#include "platform/TextRenderer.h"

namespace vexa::x11 {

FollowingTextRenderer::FollowingTextRenderer(std::unique_ptr<TextRenderer> inner, Area area)
    : inner_(std::move(inner)), area_(std::move(area)) {}

void FollowingTextRenderer::follow() {
    // Until a measure has been put there is nothing to scale, and the inner control keeps its own
    // place.
    if (!(height_.set || width_.set || left_.set || top_.set)) return;
    const std::pair<float, float> area = area_();
    if (area == applied_) return;
    // The order the saver places it in: size first, then place.
    if (height_.set) inner_->putHeight(height_.scaledTo(area.second));
    // Scaling starts from the value as put and its own basis, not from the last scaled result, so
    // repeated resizes add up no rounding: 3000 put at an area 12000 wide becomes 4500 at 18000
    // and 3000 again at 12000.
    if (width_.set) inner_->putWidth(width_.scaledTo(area.first));
    if (left_.set) inner_->putLeft(left_.scaledTo(area.first));
    if (top_.set) inner_->putTop(top_.scaledTo(area.second));
    applied_ = area;
}

void FollowingTextRenderer::putHeight(float twips) {
    // Must come before applied_ is renewed below: otherwise a resize still pending would count as
    // done, and the other measures would stay at their old scale.
    follow();
    inner_->putHeight(twips);
    applied_ = area_();
    height_ = {true, twips, applied_.second};
}

void FollowingTextRenderer::putWidth(float twips) {
    follow();
    inner_->putWidth(twips);
    applied_ = area_();
    width_ = {true, twips, applied_.first};
}

void FollowingTextRenderer::putLeft(float twips) {
    follow();
    inner_->putLeft(twips);
    applied_ = area_();
    left_ = {true, twips, applied_.first};
}

void FollowingTextRenderer::putTop(float twips) {
    follow();
    inner_->putTop(twips);
    applied_ = area_();
    top_ = {true, twips, applied_.second};
}

void FollowingTextRenderer::putDepth(double value) {
    follow();
    inner_->putDepth(value);
}

void FollowingTextRenderer::putAngleX(double value) {
    follow();
    inner_->putAngleX(value);
}

void FollowingTextRenderer::putAngleY(double value) {
    follow();
    inner_->putAngleY(value);
}

void FollowingTextRenderer::putAngleZ(double value) {
    follow();
    inner_->putAngleZ(value);
}

void FollowingTextRenderer::putBackColor(std::int32_t value) {
    follow();
    inner_->putBackColor(value);
}

void FollowingTextRenderer::putColor(std::int32_t value) {
    follow();
    inner_->putColor(value);
}

void FollowingTextRenderer::putText(const std::string& value) {
    follow();
    inner_->putText(value);
}

void FollowingTextRenderer::putSetupFlag(bool value) {
    follow();
    inner_->putSetupFlag(value);
}

void FollowingTextRenderer::ZOrder(std::int16_t position) {
    follow();
    inner_->ZOrder(position);
}

void FollowingTextRenderer::putVisible(bool value) {
    follow();
    inner_->putVisible(value);
}

std::unique_ptr<TextRenderer> EmbeddedControlFactory::createTextRenderer(RendererKind kind,
                                                                         double nearestDepth,
                                                                         TextParent parent,
                                                                         TextReach reach) {
    // The lambda holds the metrics object itself, not this factory, so the metrics must outlive
    // the control.
    ScreenMetrics& area = area_;
    return std::make_unique<FollowingTextRenderer>(
        inner_.createTextRenderer(kind, nearestDepth, parent, std::move(reach)),
        [&area] { return std::pair<float, float>(area.widthTwips(), area.heightTwips()); });
}

std::unique_ptr<ResolutionChanger> EmbeddedControlFactory::createResolutionChanger() {
    return std::make_unique<WindowSizedResolution>(pixels_);
}

}  // namespace vexa::x11
