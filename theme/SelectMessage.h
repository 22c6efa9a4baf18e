#pragma once
// Making a message the saver run's current text.
#include <cstdint>

namespace vexa {
struct Context;
}  // namespace vexa

namespace vexa::theme {

// currentText := message n (kept as it was when n is outside 1..31); where the run shows the
// user's messages (theme/OwnMessages.h), own message n with its time filled in, and n outside
// theirs keeps the text. With colorWithText the next colour is chosen and put first; then the
// text is put into the saver's text control. A failing put goes to the caller, with currentText
// already updated. The text control is the one the saver form put into ctx.saverText; without
// one this is a std::logic_error.
void SelectMessage(Context& ctx, std::int16_t n);

}  // namespace vexa::theme
