#pragma once
// The window procedure that keeps picPreview alive when its host asks it to close.
#include <cstdint>

#include "platform/Types.h"

namespace vexa {
struct Context;
class FrmPreview;
}  // namespace vexa

namespace vexa::preview {

// Makes PreviewWindowProc the procedure of window and keeps the one it replaced in
// previousWindowProc.
void HookPreviewWindow(FrmPreview& form, WindowId window);

// Puts previousWindowProc back as window's procedure, when there is one, and forgets it.
void UnhookPreviewWindow(Context& ctx, WindowId window);

// A close request takes picPreview back into the hidden form and stops the preview, without
// passing the request on (which would destroy the picture box); the picture box's destruction
// stops the preview too. Everything else goes on to the replaced procedure.
std::int32_t PreviewWindowProc(FrmPreview& form, WindowId window, std::uint32_t message,
                               std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace vexa::preview
