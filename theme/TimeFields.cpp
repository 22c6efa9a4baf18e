#include "theme/TimeFields.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>

#include "platform/ControlRules.h"

namespace vexa::theme {
namespace {

constexpr std::string_view kFields = "HIMSpAadmBbYy";
// The numbers whose leading zero a minus drops.
constexpr std::string_view kPlainNumbers = "HIMSdm";

// One piece of a text: literal text, or a field ("%A", "%-d").
struct Piece {
    std::string_view text;
    bool field = false;
};

// The bytes of the UTF-8 character that starts at text[at] (one for a byte that starts none).
std::size_t CharacterBytes(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(n, text.size() - at);
}

// Splits text into its pieces, calling each for every one; false (with why set) at the first
// percent sign that starts no known field.
bool Pieces(std::string_view text, const std::function<void(const Piece&)>& each,
            std::string* why = nullptr) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i > start) each({text.substr(start, i - start), false});
        std::size_t end = i + 1;  // the field's letter
        const bool minus = end < text.size() && text[end] == '-';
        if (minus) ++end;
        if (end >= text.size()) {
            if (why) *why = "a line ends in a lone % (%% gives a percent sign)";
            return false;
        }
        const char letter = text[end];
        const std::string_view letters = minus ? kPlainNumbers : kFields;
        if (letter == '%' && !minus) {
            each({"%", false});
        } else if (letters.find(letter) != std::string_view::npos) {
            each({text.substr(i, end - i + 1), true});
        } else {
            if (why) {
                *why = "\"" + std::string(text.substr(i, end - i + CharacterBytes(text, end))) +
                       "\" is not a time field (%% gives a percent sign)";
            }
            return false;
        }
        i = end;
        start = end + 1;
    }
    if (start < text.size()) each({text.substr(start), false});
    return true;
}

// Fills in one field ("%A", "%-d") for the moment tm stands for.
std::string FillField(std::string_view field, const std::tm& tm) {
    std::array<char, 256> out{};
    const std::string format(field);
    const std::size_t n = std::strftime(out.data(), out.size(), format.c_str(), &tm);
    return std::string(out.data(), n);
}

std::tm AsTm(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_wday = t.weekday;
    tm.tm_yday = t.yearDay;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return tm;
}

// The widest a field can be: its names run through every weekday or month, AM and PM through
// the morning and the afternoon; numbers are as wide as their largest value.
std::string WidestField(std::string_view field) {
    const char letter = field.back();
    LocalTime t;
    t.year = 2000;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
    std::string widest = FillField(field, AsTm(t));
    const auto consider = [&](const LocalTime& moment) {
        std::string text = FillField(field, AsTm(moment));
        if (TextLength(text) > TextLength(widest)) widest = std::move(text);
    };
    if (letter == 'A' || letter == 'a') {
        for (int d = 0; d < 7; ++d) {
            t.weekday = d;
            consider(t);
        }
    } else if (letter == 'B' || letter == 'b') {
        for (int m = 1; m <= 12; ++m) {
            t.month = m;
            consider(t);
        }
    } else if (letter == 'p' || letter == 'I') {
        for (const int h : {0, 9, 10, 12, 21, 22}) {
            t.hour = h;
            consider(t);
        }
    }
    return widest;
}

}  // namespace

std::string TimeFieldError(std::string_view text) {
    std::string why;
    Pieces(
        text, [](const Piece&) {}, &why);
    return why;
}

bool HasTimeFields(std::string_view text) {
    bool any = false;
    Pieces(text, [&](const Piece& p) { any = any || p.field; });
    return any;
}

bool ShowsSeconds(std::string_view text) {
    bool seconds = false;
    Pieces(text, [&](const Piece& p) { seconds = seconds || (p.field && p.text.back() == 'S'); });
    return seconds;
}

std::string FillTimeFields(std::string_view text, const LocalTime& t) {
    const std::tm tm = AsTm(t);
    std::string out;
    Pieces(text,
           [&](const Piece& p) { out += p.field ? FillField(p.text, tm) : std::string(p.text); });
    return out;
}

std::string WidestTimeFields(std::string_view text) {
    std::string out;
    Pieces(text,
           [&](const Piece& p) { out += p.field ? WidestField(p.text) : std::string(p.text); });
    return out;
}

}  // namespace vexa::theme
