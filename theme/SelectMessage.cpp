/*
 * Makes message n the run's current text and puts it into the text control, after a new colour
 * where the state asks for one. The user's messages are used whenever LoadMessages left any in the
 * list.
 */
#include "theme/SelectMessage.h"

#include <stdexcept>

#include "context/Context.h"
#include "platform/TextRenderer.h"
#include "theme/Messages.h"
#include "theme/OwnMessages.h"

namespace vexa::theme {

void SelectMessage(Context& ctx, std::int16_t n) {
    SaverState& state = ctx.state;
    // The user's messages, where the run has them, take the theme's place.
    if (ShowsOwnMessages(ctx)) {
        // A number outside the list changes neither currentText nor shown, so RefreshShownTime
        // goes on with the message that is still current.
        if (n >= 1 && static_cast<std::size_t>(n) <= ctx.ownMessages.list.size()) {
            state.currentText = OwnMessageNow(ctx, n);
            ctx.ownMessages.shown = n;
        }
    } else if (n >= 1 && n <= kMessageCount) {
        state.currentText = MessageText(n);
    }
    const SaverTextHooks& saver = ctx.saverText;
    if (!saver.control || !saver.pickNextColor)
        throw std::logic_error("SelectMessage needs the saver form's text control");
    TextRenderer& glText = *saver.control;
    if (state.colorWithText) {
        saver.pickNextColor(ctx);
        glText.putColor(state.currentColor);
    }
    glText.putText(state.currentText);
}

}  // namespace vexa::theme
