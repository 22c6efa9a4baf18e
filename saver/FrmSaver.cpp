#include "saver/FrmSaver.h"

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/ScopeGuards.h"
#include "platform/ControlFactory.h"
#include "platform/EventLoop.h"
#include "platform/Registry.h"
#include "platform/ResolutionChanger.h"
#include "platform/SaverWindow.h"
#include "platform/ScreenMetrics.h"
#include "platform/ScreenSaverServices.h"
#include "platform/Termination.h"
#include "platform/TextRenderer.h"
#include "saver/Saver.h"
#include "saver/SaverCaption.h"
#include "saver/SaverServices.h"
#include "sysinfo/SystemInfo.h"

namespace vexa {
namespace {

std::unique_ptr<Timer> MakeTimer(EventLoop& events, const char* name, std::int32_t intervalMs,
                                 std::function<void()> handler) {
    auto timer = events.createTimer(name);
    timer->setInterval(intervalMs);
    timer->setHandler(std::move(handler));
    return timer;
}

}  // namespace

FrmSaver::FrmSaver(Context& ctx) : ctx_(ctx) {
    Platform& p = ctx.platform;
    window = p.windows.createSaverWindow(kSaverCaption);
    SaverWindowHandlers handlers;
    handlers.click = [this] { Form_Click(); };
    handlers.keyDown = [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); };
    handlers.mouseMove = [this](int button, int shift, float x, float y) {
        Form_MouseMove(button, shift, x, y);
    };
    // A close from outside ends the run like any input; after the run the exit timer is
    // already on its way. So does a request to end the program (SIGTERM and the like).
    handlers.closeRequested = [this] { exitRequested = true; };
    handlers.monitorsChanged = [this] { Form_Resize(); };
    window->setHandlers(std::move(handlers));
    if (p.termination) termination = p.termination->watch([this] { exitRequested = true; });

    // The text is drawn whole, over the black around the control, as far as the primary
    // monitor reaches. The effect is not read yet: the curves are made for the nearest of all.
    GLText = p.controls.createTextRenderer(RendererKind::Saver, saver::NearestSwingDepth(ctx.state),
                                           {window->id(), window->textSurface()},
                                           [w = window.get()] { return w->primaryArea(); });
    ctx.saverText = {GLText.get(), &saver::PickNextColor};
    ResChange = p.controls.createResolutionChanger();
    tmrText = MakeTimer(p.events, "tmrText", 2000, [this] { tmrText_Timer(); });
    tmrColor = MakeTimer(p.events, "tmrColor", 2000, [this] { tmrColor_Timer(); });
    trmReduce = MakeTimer(p.events, "trmReduce", 60000, [this] { trmReduce_Timer(); });
    tmrClock = MakeTimer(p.events, "tmrClock", 60000, [this] { tmrClock_Timer(); });
    tmrExitNotify = MakeTimer(p.events, "tmrExitNotify", 1, [this] { tmrExitNotify_Timer(); });
}

FrmSaver::~FrmSaver() = default;

bool FrmSaver::HandlesPassword() {
    SystemInfo info(ctx_);
    const std::int16_t notNt = static_cast<std::int16_t>(~Flag(info.IsWinNT()));
    return (passwordOnExit & notNt) != 0;
}

void FrmSaver::Show() {
    if (!loaded_) {
        loaded_ = true;
        ctx_.formLoaded();
        Form_Load();
    }
    ShowWindow();
}

void FrmSaver::ShowWindow() {
    if (!window || shown_) return;
    window->show();
    shown_ = true;
}

void FrmSaver::Form_Load() {
    Platform& p = ctx_.platform;
    window->setTopmost();
    passwordOnExit = ReadPasswordSetting(ctx_);
    if (HandlesPassword()) SetSaverRunning(ctx_, true);
    window->setBackgroundColor(0);
    window->moveTo(0, 0, p.screen.widthTwips(), p.screen.heightTwips());
    p.cursor.showCursor(false);

    saver::StartSaverRun(ctx_);
    if (!ctx_.state.aborted) {
        ShowWindow();
        {
            FlagScope running(running_);
            saver::SaverLoop(ctx_);
        }
    }

    // Also after a set-up that failed once the resolution was lowered.
    const std::int16_t autoRes = ctx_.settings.autoRes;
    if ((autoRes == 1 || autoRes == 2) && ctx_.state.resolutionLowered)
        ResChange->ChangeResolution(ctx_.state.savedScreenWidth, ctx_.state.savedScreenHeight);
    p.cursor.showCursor(true);
    tmrExitNotify->setEnabled(true);
}

void FrmSaver::tmrExitNotify_Timer() {
    // Not stopped: while the unload is refused, every tick asks again.
    Unload(kUnloadFromCode);
}

void FrmSaver::Unload(int unloadMode) {
    // The password dialog may pump events; a tick that comes meanwhile does not ask twice.
    if (!loaded_ || queryingUnload_) return;
    bool cancel = false;
    {
        FlagScope querying(queryingUnload_);
        Form_QueryUnload(cancel, unloadMode);
    }
    if (cancel) return;
    Form_Unload();
    loaded_ = false;
    // The window and its controls go with the unload. The exit timer is the one running now:
    // it is stopped and goes with the form object.
    tmrExitNotify->setEnabled(false);
    termination.reset();
    tmrText.reset();
    tmrColor.reset();
    trmReduce.reset();
    tmrClock.reset();
    ctx_.saverText.control = nullptr;
    GLText.reset();
    ResChange.reset();
    window.reset();
    ctx_.formUnloaded();
}

void FrmSaver::Form_QueryUnload(bool& cancel, int unloadMode) {
    (void)unloadMode;
    if (!HandlesPassword()) return;
    ctx_.platform.cursor.showCursor(false);
    const std::int32_t r = ctx_.platform.screenSaver.verifyPassword(window->id());
    if ((r & 0xFFFF) == 0) cancel = true;
}

void FrmSaver::Form_Unload() {
    ctx_.platform.cursor.showCursor(true);
    if (HandlesPassword()) SetSaverRunning(ctx_, false);
}

void FrmSaver::Form_Click() { exitRequested = true; }

void FrmSaver::Form_KeyDown(int keyCode, int shift) {
    (void)keyCode;
    (void)shift;
    exitRequested = true;
}

void FrmSaver::Form_MouseMove(int button, int shift, float x, float y) {
    (void)button;
    (void)shift;
    const std::int32_t px = RoundToInt32(x);
    const std::int32_t py = RoundToInt32(y);
    // The first event comes when the window appears under the cursor: it only tells where the
    // cursor rests.
    if (lastMouse.x == 0 && lastMouse.y == 0) {
        lastMouse = {px, py};
        return;
    }
    if (px != lastMouse.x || py != lastMouse.y) exitRequested = true;
}

void FrmSaver::Form_Resize() {
    // Before the loop the set-up places the control itself; after it nothing is drawn any more.
    if (!running_) return;
    saver::PlaceTextControl(ctx_);
}

// A failing put during a change ends the run as a failing frame does.
void FrmSaver::tmrText_Timer() {
    try {
        saver::CheckTextChange(ctx_);
    } catch (const Failure&) {
        ctx_.state.aborted = true;
    }
}

void FrmSaver::tmrColor_Timer() {
    try {
        saver::CheckColorChange(ctx_);
    } catch (const Failure&) {
        ctx_.state.aborted = true;
    }
}

void FrmSaver::trmReduce_Timer() { saver::CheckReduceWindow(ctx_); }

void FrmSaver::tmrClock_Timer() {
    try {
        saver::CheckShownTime(ctx_);
    } catch (const Failure&) {
        ctx_.state.aborted = true;
    }
}

FrmSaver& frmSaver(Context& ctx) {
    if (!ctx.saverForm) ctx.saverForm = OwnForm(new FrmSaver(ctx));
    return *ctx.saverForm;
}

void ShowSaverForm(Context& ctx) { frmSaver(ctx).Show(); }

}  // namespace vexa
