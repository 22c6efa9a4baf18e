#pragma once
// The text of a messages file, as a user writes it: UTF-8, one message per paragraph (paragraphs
// are parted by blank lines), each of one to three lines, the time of day in them as
// theme/TimeFields.h says. Blanks and tabs around a line do not count, and a line of nothing
// else is blank; line ends may be "\n", "\r\n" or "\r"; a byte-order mark may lead.
//
// What cannot be shown is named, never guessed at: a text that is not UTF-8 (or holds a NUL
// byte), or that holds more than kMaxOwnMessages messages, is refused whole; a message of more
// than kMaxMessageLines lines, with a line longer than the text control takes, or with a percent
// sign that starts no time field, is skipped and the others are kept.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "context/OwnMessages.h"

namespace vexa::theme {

inline constexpr std::size_t kMaxOwnMessages = 1000;
inline constexpr std::size_t kMaxMessageLines = 3;

struct MessageFileText {
    // The messages that can be shown, in the text's order.
    std::vector<OwnMessage> messages;
    // Why nothing of the text is taken ("line 4 is not UTF-8 text"); empty when it is read.
    std::string refusal;
    // The messages left out, in order: the line each begins on and why.
    struct Skip {
        int line = 0;
        std::string why;
    };
    std::vector<Skip> skipped;
    // Messages the text holds, those skipped included.
    std::size_t paragraphs = 0;
};

MessageFileText ReadMessageText(std::string_view text);

// The text of --text, where a shell or XScreenSaver's one-line field cannot put a line break:
// "\n" there parts lines, "\\" is one backslash, any other backslash stays as it is.
std::string UnescapeTextOption(std::string_view text);

}  // namespace vexa::theme
