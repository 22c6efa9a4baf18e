/*
 * Holds the theme's messages in one table and hands them out by number, counted from 1. The table
 * is built at the first call and kept until the program ends, so the references MessageText
 * returns stay valid; TitleText returns a copy. The lines of a message are joined by "\r", the
 * same form ReadMessageText gives the user's messages.
 */
#include "theme/Messages.h"

#include <array>
#include <initializer_list>
#include <stdexcept>

namespace vexa::theme {
namespace {

// The "\r" goes only between lines: {"Be", "Honest"} gives "Be\rHonest".
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text.push_back('\r');
        text += line;
    }
    return text;
}

const std::array<std::string, kMessageCount>& Table() {
    // A message's number is its place here, so an entry put in the middle renumbers those after
    // it. More entries than kMessageCount do not compile, but fewer leave empty strings at the
    // end.
    static const std::array<std::string, kMessageCount> table = {
        Lines({"Morvane"}),
        Lines({"#1"}),
        Lines({"Put", "God", "First"}),
        Lines({"Who is", "#1 in", "Your Life?"}),
        Lines({"#2"}),
        Lines({"Don't", "Substitute", "for God"}),
        Lines({"Creator", "not", "Created"}),
        Lines({"#3"}),
        Lines({"Honor", "God's", "Name"}),
        Lines({"Its", "God's", "Reputation"}),
        Lines({"#4"}),
        Lines({"Worship", "God", "Weekly"}),
        Lines({"Holy Day", "or", "Holiday?"}),
        Lines({"#5"}),
        Lines({"Honor", "Your", "Parents"}),
        Lines({"Take Care", "of Them"}),
        Lines({"#6"}),
        Lines({"Do", "Not", "Murder"}),
        Lines({"Abortion", "is", "Murder"}),
        Lines({"#7"}),
        Lines({"Do Not", "Commit", "Adultery"}),
        Lines({"Preserve", "Marriage"}),
        Lines({"#8"}),
        Lines({"Do", "Not", "Steal"}),
        Lines({"From People", "From God"}),
        Lines({"#9"}),
        Lines({"Speak", "The", "Truth"}),
        Lines({"Be", "Honest"}),
        Lines({"#10"}),
        Lines({"Do Not", "Wrongfully", "Desire"}),
        Lines({"Be", "Content"}),
    };
    return table;
}

}  // namespace

const std::string& MessageText(std::int16_t n) {
    if (n < 1 || n > kMessageCount) throw std::out_of_range("no such message");
    return Table()[static_cast<std::size_t>(n - 1)];
}

std::string TitleText() { return MessageText(1); }

}  // namespace vexa::theme
