#include "theme/SelectMessage.h"

#include "saver/FrmSaver.h"
#include "saver/Saver.h"
#include "theme/Messages.h"

namespace vexa::Theme {

void SelectMessage(Context& ctx, const std::int16_t& n) {
    SaverState& state = ctx.state;
    if (n >= 1 && n <= kMessageCount) state.currentText = MessageText(n);
    TextRenderer& glText = *frmSaver(ctx).GLText;
    if (state.colorWithText) {
        Saver::PickNextColor(ctx);
        glText.putColor(state.currentColor);
    }
    glText.putText(state.currentText);
}

}  // namespace vexa::Theme
