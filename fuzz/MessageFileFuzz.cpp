// The text of a messages file, as anyone may write it. Reading it never fails; a text is refused
// whole or read, and what is read keeps the rules: no more messages than the saver takes, each
// of one to three lines without blanks around them or an empty one, time fields it knows, and
// the text control's length even with the time at its widest. Every moment fills the fields in
// no wider than that widest, and the first bytes choose one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/ControlRules.h"
#include "theme/MessageFile.h"
#include "theme/TimeFields.h"

namespace vexa::fuzz {
namespace {

// A moment of the calendar from the first bytes of the input (any field in its range).
LocalTime MomentFrom(std::string_view input) {
    const auto byte = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : 0u;
    };
    LocalTime t;
    t.year = 1970 + static_cast<int>(byte(0) % 200);
    t.month = 1 + static_cast<int>(byte(1) % 12);
    t.day = 1 + static_cast<int>(byte(2) % 31);
    t.weekday = static_cast<int>(byte(3) % 7);
    t.yearDay = static_cast<int>(byte(4) % 366);
    t.hour = static_cast<int>(byte(5) % 24);
    t.minute = static_cast<int>(byte(6) % 60);
    t.second = static_cast<int>(byte(7) % 61);
    return t;
}

void CheckMessage(const OwnMessage& m, const LocalTime& t) {
    FUZZ_EXPECT(!m.text.empty(), "a message is never empty");
    std::size_t lines = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= m.text.size(); ++i) {
        if (i < m.text.size() && m.text[i] != '\r') continue;
        const std::string_view line = std::string_view(m.text).substr(start, i - start);
        FUZZ_EXPECT(!line.empty(), "a message has no empty line: " + Shown(m.text));
        FUZZ_EXPECT(line.front() != ' ' && line.front() != '\t' && line.back() != ' ' &&
                        line.back() != '\t',
                    "a message's lines have no blanks around them: " + Shown(m.text));
        if (i < m.text.size()) ++lines;
        start = i + 1;
    }
    FUZZ_EXPECT(lines <= theme::kMaxMessageLines, "a message has at most three lines");
    FUZZ_EXPECT(m.text.find('\n') == std::string::npos, "lines are parted by CR alone");
    FUZZ_EXPECT(m.text.find('\0') == std::string::npos, "no NUL reaches a message");
    FUZZ_EXPECT(theme::TimeFieldError(m.text).empty(), "a message's fields are all known");
    FUZZ_EXPECT(m.timed == theme::HasTimeFields(m.text), "timed says whether it shows the time");
    const std::string widest = theme::WidestTimeFields(m.text);
    FUZZ_EXPECT(TextLength(widest) <= kMaxTextLength,
                "a message with the time at its widest is within the text control's length");
    const std::string filled = theme::FillTimeFields(m.text, t);
    FUZZ_EXPECT(TextLength(filled) <= TextLength(widest),
                "no moment fills the time in wider than the widest: " + Shown(m.text));
    if (!m.timed) {
        FUZZ_EXPECT(filled == theme::FillTimeFields(m.text, LocalTime{}),
                    "a message without time fields is the same at every moment");
    }
}

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const LocalTime moment = fuzz::MomentFrom(input);
    theme::MessageFileText read;
    try {
        read = theme::ReadMessageText(input);
    } catch (...) {
        fuzz::Broken("reading a messages text let something out");
    }
    if (!read.refusal.empty()) {
        FUZZ_EXPECT(read.messages.empty() && read.skipped.empty(),
                    "a refused text gives nothing of itself");
        return 0;
    }
    FUZZ_EXPECT(read.paragraphs <= theme::kMaxOwnMessages, "at most a thousand messages");
    FUZZ_EXPECT(read.messages.size() + read.skipped.size() == read.paragraphs,
                "every message is kept or skipped, and said so");
    int line = 0;
    for (const OwnMessage& m : read.messages) {
        FUZZ_EXPECT(m.line > line, "messages keep the text's order");
        line = m.line;
        fuzz::CheckMessage(m, moment);
    }
    for (const auto& skip : read.skipped) FUZZ_EXPECT(!skip.why.empty(), "a skip says why");
    // --text's escapes never make a text longer.
    FUZZ_EXPECT(theme::UnescapeTextOption(input).size() <= input.size(),
                "unescaping never adds to a text");
    return 0;
}
