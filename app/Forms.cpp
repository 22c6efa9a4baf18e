#include "app/Forms.h"

namespace vexa {

void WireForms(Context& ctx) {
    // The saver window (ShowSaverForm), the preview (LoadPreviewForm) and the settings dialog
    // (ShowSettingsDialog) are wired here when the forms land; until then their entry points stay
    // unset and Main starts no form for their modes.
    (void)ctx;
}

}  // namespace vexa
