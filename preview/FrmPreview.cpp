#include "preview/FrmPreview.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/Swing.h"
#include "core/TextColor.h"
#include "platform/ControlFactory.h"
#include "platform/ScreenMetrics.h"
#include "platform/Termination.h"
#include "platform/TextRenderer.h"
#include "preview/PreviewWindowProc.h"
#include "theme/Messages.h"

namespace vexa {
namespace {

constexpr std::int32_t kTickMs = 100;

// preGLText's place inside picPreview, in twips.
constexpr float kTextLeft = 165;
constexpr float kTextTop = 156;
constexpr float kTextWidth = 1548;
constexpr float kTextHeight = 1152;

// A step of the tick: a renderer call that fails abandons this step and no other.
template <typename F>
void Step(F&& step) {
    try {
        step();
    } catch (const Failure&) {}
}

// Pixels times twips per pixel, in 32 bits as the form's sizes are.
std::int32_t Twips32(std::int32_t pixels, std::int16_t twipsPerPixel) {
    const std::int64_t product = static_cast<std::int64_t>(pixels) * twipsPerPixel;
    if (product < INT32_MIN || product > INT32_MAX)
        throw Failure(FailureKind::Overflow,
                      "the host window is too large: " + std::to_string(product) + " twips");
    return static_cast<std::int32_t>(product);
}

// Runs inside the form's own timer: the form object stays (the context holds it), its windows,
// controls and timer go.
void Unload(FrmPreview& form) {
    form.Form_Unload();
    form.tmrPreview->setEnabled(false);
    form.Release();
    form.ctx.formUnloaded();
}

}  // namespace

WindowId HostWindowId(const SaverState& state) {
    return static_cast<WindowId>(static_cast<std::uint32_t>(state.hostWindow));
}

FrmPreview::FrmPreview(Context& context) : ctx(context) {
    Platform& p = ctx.platform;
    window = p.hosts.createHiddenFormWindow();
    picPreview = p.hosts.createPictureBox(window->id());
    // The preview's text stays inside its control: its narrower swing fits there.
    preGLText = p.controls.createTextRenderer(RendererKind::Preview, NearestDepth(kPreviewZoom),
                                              picPreview->id(), {});
    preGLText->putLeft(kTextLeft);
    preGLText->putTop(kTextTop);
    preGLText->putWidth(kTextWidth);
    preGLText->putHeight(kTextHeight);
    preGLText->putVisible(true);
    tmrPreview = p.events.createTimer("tmrPreview");
    tmrPreview->setHandler([this] { tmrPreview_Timer(); });
    tmrPreview->setInterval(kTickMs);
    tmrPreview->setEnabled(true);
    if (p.termination)
        termination = p.termination->watch([this] { ctx.state.preview.previewRunning = false; });
}

FrmPreview::~FrmPreview() { Release(); }

void FrmPreview::Release() {
    // A load that failed half-way still gives the picture box its own procedure back.
    if (picPreview) preview::UnhookPreviewWindow(ctx, picPreview->id());
    termination.reset();
    tmrPreview.reset();
    preGLText.reset();
    picPreview.reset();
    window.reset();
}

void FrmPreview::Form_Load() {
    Platform& p = ctx.platform;
    const std::int16_t twipsPerPixelX = RoundToInt16(p.screen.twipsPerPixelX());
    const std::int16_t twipsPerPixelY = RoundToInt16(p.screen.twipsPerPixelY());
    preview::HookPreviewWindow(*this, picPreview->id());
    const PixelRect client = p.hosts.clientRect(HostWindowId(ctx.state));
    picPreview->moveTo(0, 0, static_cast<float>(Twips32(client.width(), twipsPerPixelX)),
                       static_cast<float>(Twips32(client.height(), twipsPerPixelY)));
    // Fails for a handle that names no window; the first tick then ends the preview.
    p.hosts.setParent(picPreview->id(), HostWindowId(ctx.state));
    ctx.state.preview.previewRunning = true;
}

void FrmPreview::Form_Unload() { preview::UnhookPreviewWindow(ctx, picPreview->id()); }

void FrmPreview::tmrPreview_Timer() {
    SaverState& s = ctx.state;
    if (!(ctx.platform.hosts.isWindow(HostWindowId(s)) && s.preview.previewRunning)) {
        Unload(*this);  // the form's windows, controls and timer are gone from here on
        return;
    }
    if (s.preview.previewStarting) {
        s.zoomStep = -kZoomStep;
        s.preview.previewStarting = false;
    }
    TextRenderer& r = *preGLText;
    Step([&] { r.putText(theme::TitleText()); });
    Step([&] { r.putColor(kBlue); });
    Step([&] { r.putAngleX(r.getAngleX() + kTurnStep); });
    Step([&] { r.putAngleY(r.getAngleY() + kTurnStep); });
    Step([&] { r.putAngleZ(r.getAngleZ() + kTurnStep); });
    Step([&] {
        if (r.getDepth() < kPreviewZoom.low) s.zoomStep = kZoomStep;
    });
    Step([&] {
        if (r.getDepth() > kPreviewZoom.high) s.zoomStep = -kZoomStep;
    });
    Step([&] { r.putDepth(r.getDepth() + s.zoomStep); });
}

void LoadPreviewForm(Context& ctx) {
    // A process shows one preview; a second load would leave the first loaded for ever.
    if (ctx.previewForm && ctx.previewForm->loaded())
        throw std::logic_error("the preview form is loaded already");
    // A load that fails takes the form down at once.
    FormHandle<FrmPreview> form = OwnForm(new FrmPreview(ctx));
    form->Form_Load();
    ctx.previewForm = std::move(form);
    ctx.formLoaded();
}

}  // namespace vexa
