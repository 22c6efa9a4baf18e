/*
 * Fills the context's form slots, so that code holding a Context can open forms without including
 * their headers.
 */
#include "app/Forms.h"

#include "context/Context.h"
#include "preview/FrmPreview.h"
#include "saver/FrmSaver.h"
#include "settings/FrmSettings.h"

namespace vexa {

void WireForms(Context& ctx) {
    ctx.forms.showSaver = ShowSaverForm;
    ctx.forms.loadPreview = LoadPreviewForm;
    ctx.forms.showSettings = ShowSettingsDialog;
}

}  // namespace vexa
