/*
 * Turns loosely written text into checked numbers, and numbers back into text. Reading runs in
 * stages: ignored characters are dropped, the longest leading number is cut out, it is converted
 * to a double, and infinity is refused. The integer readers then round that double and check it
 * against their width, so a value is narrowed only once it is known to fit. The readers that take
 * a name wrap the plain ones just to reword an overflow. The only state kept between calls is a
 * locale object made on first use.
 */
#include "core/Numbers.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <locale.h>

#include "core/Failure.h"

namespace vexa {
namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text with every ignored character taken out: the reading never sees them.
std::string Compact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsIgnored(c)) out.push_back(c);
    return out;
}

// Gives -1 for a character that is no digit in this base, which ends the number: '8' is worth 8,
// not below 8, so "&O178" reads as octal 17, or 15.
int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Sums in a double, so a long run of digits grows toward infinity instead of wrapping, and Checked
// then refuses it. No sign bit is applied: "&HFFFF" is 65535, which overflows 16 bits.
double ReadRadixInteger(const std::string& s, std::size_t pos, int base) {
    double value = 0;
    for (; pos < s.size(); ++pos) {
        int d = DigitValue(s[pos], base);
        if (d < 0) break;
        value = value * base + d;
    }
    return value;
}

// The rule has one decimal point, '.', whatever locale the process runs in (Qt sets the user's
// at its start, and strtod follows it: "1.6" read as 1 under de_DE).
double ReadDecimal(const std::string& number) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(number.c_str(), nullptr, c);
}

double Checked(double value) {
    if (!std::isfinite(value)) throw Failure(FailureKind::Overflow, "number out of range");
    return value;
}

std::int64_t RoundChecked(double value, std::int64_t low, std::int64_t high) {
    // This must come first: NaN would pass both range comparisons below, and casting it to an
    // integer is undefined.
    if (!std::isfinite(value)) throw Failure(FailureKind::Overflow, "overflow");
    double r = std::nearbyint(value);  // the default rounding mode sends halves to even
    // The range is tested after rounding: for 16 bits 32767.4 fits as 32767, while 32767.5 becomes
    // 32768 and fails.
    if (r < static_cast<double>(low) || r > static_cast<double>(high))
        throw Failure(FailureKind::Overflow, "overflow");
    return static_cast<std::int64_t>(r);
}

}  // namespace

double ReadNumber(std::string_view text) {
    const std::string s = Compact(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return Checked(ReadRadixInteger(s, 2, 16));
        if (s[1] == 'O' || s[1] == 'o') return Checked(ReadRadixInteger(s, 2, 8));
    }
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.push_back(s[i++]);
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            number.push_back(c);
        } else if (c == '.' && !point) {
            point = true;
            number.push_back(c);
        } else {
            break;
        }
    }
    // A lone sign or point ends here as 0, and so does "-&H10", since the prefix is only looked
    // for at the very start.
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        // Always written as 'e', because strtod does not know the D form: "5D2" becomes "5e2", or
        // 500.
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
        bool expDigits = false;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
            exponent.push_back(s[j]);
            expDigits = true;
        }
        // An exponent without digits is dropped whole, so "3E+" reads as 3.
        if (expDigits) number += exponent;
    }
    return Checked(ReadDecimal(number));
}

std::int16_t RoundToInt16(double value) {
    return static_cast<std::int16_t>(RoundChecked(value, INT16_MIN, INT16_MAX));
}

std::int32_t RoundToInt32(double value) {
    return static_cast<std::int32_t>(RoundChecked(value, INT32_MIN, INT32_MAX));
}

std::int16_t ReadInt16(std::string_view text) { return RoundToInt16(ReadNumber(text)); }
std::int32_t ReadInt32(std::string_view text) { return RoundToInt32(ReadNumber(text)); }

namespace {

template <class Read>
auto ReadNamed(std::string_view text, const std::string& what, int bits, Read read) {
    try {
        return read(text);
    } catch (const Failure& f) {
        if (f.kind() != FailureKind::Overflow) throw;
        throw Failure(FailureKind::Overflow, "overflow: " + what + " is " + std::string(text) +
                                                 ", beyond " + std::to_string(bits) + " bits");
    }
}

}  // namespace

std::int16_t ReadInt16(std::string_view text, const std::string& what) {
    return ReadNamed(text, what, 16, [](std::string_view t) { return ReadInt16(t); });
}

std::int32_t ReadInt32(std::string_view text, const std::string& what) {
    return ReadNamed(text, what, 32, [](std::string_view t) { return ReadInt32(t); });
}

double Int(double value) { return std::floor(value); }

std::string Format000(double value) {
    // Halves go away from zero here, unlike in RoundToInt16: 2.5 gives "003", not 2.
    const double r = std::round(Checked(value));
    // Every digit of the rounded value, beyond 64 bits too: a double this large is an integer,
    // and "%.0f" writes it exactly.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
    std::string digits = buf;
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    // The sign is added after the padding, so -7 gives "-007"; -0.4 rounds to negative zero, which
    // is not below 0, and gives "000".
    return r < 0 ? "-" + digits : digits;
}

std::string DecimalText(std::int64_t value) { return std::to_string(value); }

}  // namespace vexa
