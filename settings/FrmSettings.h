#pragma once
#include "context/Context.h"

namespace vexa {

// Shows the settings dialog modally and returns when it has closed. A failure while the dialog
// is created or loaded is thrown to the caller. Needs the process's QApplication.
void ShowSettingsDialog(Context& ctx);

}  // namespace vexa
