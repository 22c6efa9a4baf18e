#include "preview/PreviewWindowProc.h"

#include "context/Context.h"
#include "preview/FrmPreview.h"

namespace vexa::preview {

void HookPreviewWindow(FrmPreview& form, WindowId window) {
    HostWindows& hosts = form.ctx.platform.hosts;
    const std::uintptr_t proc = hosts.registerWindowProc(
        [&form](WindowId w, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            return PreviewWindowProc(form, w, message, wParam, lParam);
        });
    form.ctx.state.preview.previousWindowProc = hosts.setWindowProc(window, proc);
}

void UnhookPreviewWindow(Context& ctx, WindowId window) {
    SaverState& s = ctx.state;
    if (s.preview.previousWindowProc == 0) return;
    // A window that has gone with its host cannot take it back; nothing is lost then.
    ctx.platform.hosts.setWindowProc(window, s.preview.previousWindowProc);
    s.preview.previousWindowProc = 0;
}

std::int32_t PreviewWindowProc(FrmPreview& form, WindowId window, std::uint32_t message,
                               std::uintptr_t wParam, std::intptr_t lParam) {
    SaverState& s = form.ctx.state;
    if (s.preview.previousWindowProc == 0) return 0;
    HostWindows& hosts = form.ctx.platform.hosts;
    if (message == kWmClose) {
        hosts.setParent(form.picPreview->id(), form.window->id());
        s.preview.previewRunning = false;
        return 0;
    }
    // A host may end the preview by destroying our window instead of the host: without this
    // the process would animate nothing until the host itself goes.
    if (message == kWmDestroy) s.preview.previewRunning = false;
    return hosts.callWindowProc(s.preview.previousWindowProc, window, message, wParam, lParam);
}

}  // namespace vexa::preview
