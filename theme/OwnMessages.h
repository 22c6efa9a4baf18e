#pragma once
// The user's own messages in place of the theme's: where a saver run finds them, what it tells
// the user about them, and their time of day as it goes on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "context/Context.h"

namespace vexa::theme {

// A messages file of a thousand messages of three lines is some tens of kilobytes.
inline constexpr std::size_t kMaxMessagesFileBytes = 256 * 1024;
// The outline points of a message (TextRenderer::meshPoints) at the most: some two and a half
// times the theme's largest message, about 70 letters. A mesh of it builds in at most 1.6 ms
// here, at the finest chords (bench/renderer), so that a change of message or of the time
// never holds up a picture for long.
inline constexpr std::size_t kMaxMessageMeshPoints = 4000;

// Reads the messages of the run as ctx.messageOptions says (--text, the file of --messages, or
// the messages file of the settings folder), keeps those that can be shown in ctx.ownMessages,
// and says in one line (ctx.tell) what it left out, or why the run shows the theme instead. A
// settings folder without a messages file is the theme, and nothing is said; an empty --text or
// --messages is none. Returns how many
// messages the run goes through: the user's, or the theme's. The saver's text control
// (ctx.saverText) measures the messages; a failure of it goes to the caller.
std::int16_t LoadMessages(Context& ctx);

// Whether the run shows the user's messages.
bool ShowsOwnMessages(const Context& ctx);

// Own message n (1..count) with its time filled in now.
std::string OwnMessageNow(Context& ctx, std::int16_t n);

// The message on the screen, when it shows the time: its text filled in afresh, put into the
// saver's text control when it changed (currentText with it). Returns how long until what it
// shows may change again, in milliseconds (just past the next minute, or second); -1, and
// nothing done, for a message that shows no time.
std::int32_t RefreshShownTime(Context& ctx);

}  // namespace vexa::theme
