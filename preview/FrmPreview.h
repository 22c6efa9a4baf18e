#pragma once
// frmPreview: the hidden form behind "/P <window>". Its picture box picPreview, holding the text
// control preGLText, is moved into the host window and animated from tmrPreview until the host
// is gone or asks the picture box to close. Its members are named after the form's controls and
// event handlers (picPreview, tmrPreview_Timer).
#include <memory>

#include "platform/EventLoop.h"
#include "platform/HostWindows.h"
#include "platform/Termination.h"
#include "platform/TextRenderer.h"

namespace vexa {

struct Context;
struct SaverState;

// Loads the hidden preview form for ctx.state.hostWindow; the preview goes on from its timer and
// unloads itself, which ends the event loop once no other form is loaded. The context holds the
// form, after its unload too, and it goes with the context.
void LoadPreviewForm(Context& ctx);

class FrmPreview {
public:
    // Creates the form's windows and controls as they stand before the load: the hidden form,
    // picPreview inside it, preGLText at its place inside picPreview, tmrPreview running.
    explicit FrmPreview(Context& context);
    ~FrmPreview();
    FrmPreview(const FrmPreview&) = delete;
    FrmPreview& operator=(const FrmPreview&) = delete;

    void Form_Load();
    void Form_Unload();
    void tmrPreview_Timer();

    // The unload takes the windows, controls and timer with it; the object itself stays, since
    // the unload runs inside its own timer.
    bool loaded() const { return window != nullptr; }
    void Release();

    Context& ctx;
    std::unique_ptr<OwnWindow> window;  // the form's own window, never shown
    std::unique_ptr<PictureBox> picPreview;
    std::unique_ptr<TextRenderer> preGLText;
    std::unique_ptr<Timer> tmrPreview;
    // A request to end the program ends the preview as the host's WM_CLOSE does: the next tick
    // unloads the form.
    std::unique_ptr<TerminationWatch> termination;
};

// The host handle as a window of the platform: the 32-bit handle's bits, never sign-extended.
WindowId HostWindowId(const SaverState& state);

}  // namespace vexa
