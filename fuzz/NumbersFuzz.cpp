// The number reading on any text. ReadNumber gives a finite value or an Overflow; ReadInt16 and
// ReadInt32 give ReadNumber rounded halves to even, in range, or an Overflow. For the texts a
// small reference of its own can judge (a plain decimal without exponent, or &H / &O digits) the
// values must match it exactly. The first eight bytes, taken as a double, also go through the
// rounding and Format000.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/Failure.h"
#include "core/Numbers.h"
#include "fuzz/FuzzSupport.h"

namespace vexa::fuzz {
namespace {

// Checks number reading and rounding by running each call under Try, which turns a thrown overflow
// into an Outcome, so a failure can be compared like a value. The entry point ties the two integer
// readings to ReadNumber's double through ExpectRounded, then CheckAgainstReference parses the
// same text again with Judge and compares all three readings with that second opinion. Inputs of
// eight bytes or more also go through CheckDouble as raw bits. A mismatch aborts inside
// FUZZ_EXPECT, so later checks may rely on what earlier ones established. An Outcome's value means
// something only while overflow is false.
template <class T>
struct Outcome {
    bool overflow = false;
    T value{};
};

// Catches Failure alone, so an exception of another type still leaves the target and ends the run.
// The outcome's value type is deduced from what the callable returns.
template <class F>
auto Try(F read) -> Outcome<decltype(read())> {
    Outcome<decltype(read())> outcome;
    try {
        outcome.value = read();
    } catch (const Failure& failure) {
        FUZZ_EXPECT(failure.kind() == FailureKind::Overflow,
                    "a number reading fails with nothing but Overflow");
        outcome.overflow = true;
    }
    return outcome;
}

// The nearest integer, halves to the even one, worked out from floor alone.
double NearestEven(double value) {
    // Floor goes toward minus infinity, so rest is not negative for negative numbers either: -2.5
    // gives below -3 and rest 0.5, and as -3 is odd the result is -2. Likewise 2.5 gives 2 and 3.5
    // gives 4.
    const double below = std::floor(value);
    const double rest = value - below;  // exact for every finite double
    if (rest > 0.5) return below + 1;
    if (rest < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

template <class T>
void ExpectRounded(const Outcome<T>& got, double value, const char* what) {
    const std::string where = std::string(what) + " of " + std::to_string(value);
    if (!std::isfinite(value)) {
        FUZZ_EXPECT(got.overflow, where + ": a value that is not finite overflows");
        return;
    }
    const double r = NearestEven(value);
    // The range is tested after rounding, and in double, because casting an out-of-range double to
    // T would be undefined. For 16 bits 32767.4 fits, 32767.5 rounds to 32768 and must overflow,
    // while -32768.5 rounds to the even -32768 and fits.
    const bool inRange = r >= static_cast<double>(std::numeric_limits<T>::min()) &&
                         r <= static_cast<double>(std::numeric_limits<T>::max());
    if (!inRange) {
        FUZZ_EXPECT(got.overflow, where + ": a value beyond the width overflows");
        return;
    }
    FUZZ_EXPECT(!got.overflow, where + ": a value within the width does not overflow");
    FUZZ_EXPECT(static_cast<double>(got.value) == r, where + ": rounds halves to even");
}

// What the reference makes of a text. Decimal: sign, integer digits without leading zeros,
// fraction digits without trailing zeros. Radix: the exact value of &H / &O digits.
struct Reference {
    // Judge returns early with the default Unjudged when it has no opinion. With RadixTooLong,
    // radixValue holds just the leading digits and must not be compared.
    enum Kind { Unjudged, Decimal, Radix, RadixTooLong } kind = Unjudged;
    bool negative = false;
    std::string integer;
    std::string fraction;
    std::uint64_t radixValue = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int RadixDigit(char c, int base) {
    // 99 lies above both bases, so a character that is no digit at all fails the same test as a
    // digit too large for the base, such as 8 in octal.
    int v = 99;
    if (IsDigit(c)) v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Blanks, tabs and line feeds are dropped even between digits, and whatever follows the number is
// ignored: " -0 12.50x" becomes negative, integer "12", fraction "5". A text without digits is
// judged as a decimal zero.
Reference Judge(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
    Reference ref;

    // strchr also finds the terminating null of its list, so a null byte in the input has to be
    // ruled out separately.
    if (s.size() >= 2 && s[0] == '&' && std::strchr("HhOo", s[1]) != nullptr && s[1] != '\0') {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        // 13 hex digits take 52 bits and 17 octal ones 51. A double holds integers of that size
        // exactly, so the reading can be compared with ==.
        const std::size_t exactDigits = base == 16 ? 13 : 17;  // at most 52 bits
        std::size_t i = 2;
        while (i < s.size() && s[i] == '0') ++i;
        std::size_t digits = 0;
        std::uint64_t value = 0;
        // Digits past the limit are still counted but no longer added, which keeps value from
        // wrapping however long the text is.
        for (; i < s.size() && RadixDigit(s[i], base) >= 0; ++i, ++digits)
            if (digits < exactDigits) value = value * base + RadixDigit(s[i], base);
        ref.kind = digits <= exactDigits ? Reference::Radix : Reference::RadixTooLong;
        ref.radixValue = value;
        return ref;
    }

    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ref.negative = s[i++] == '-';
    bool anyDigit = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        anyDigit = true;
        ref.integer.push_back(s[i]);
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            anyDigit = true;
            ref.fraction.push_back(s[i]);
        }
    }
    // An exponent needs a digit before the letter and one after it, with an optional sign between.
    // "1e5" is left unjudged, but "1e+" goes on as plain 1.
    if (anyDigit && i < s.size() && std::strchr("EeDd", s[i]) != nullptr && s[i] != '\0') {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) return ref;  // an exponent: left unjudged
    }
    // Without leading zeros the length of integer measures its size, which the digit limits in
    // RoundDecimal and CheckAgainstReference depend on. "007.50" ends as "7" and "5".
    ref.integer.erase(0, ref.integer.find_first_not_of('0') == std::string::npos
                             ? ref.integer.size()
                             : ref.integer.find_first_not_of('0'));
    while (!ref.fraction.empty() && ref.fraction.back() == '0') ref.fraction.pop_back();
    ref.kind = Reference::Decimal;
    return ref;
}

// The significant digits and the power of ten of the first one; "" for zero.
std::string Significant(const Reference& ref, int& exponent) {
    std::string digits = ref.integer + ref.fraction;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "";
    // For 0.0042 integer is empty and fraction is "0042", so first is 2 and the exponent -3, with
    // digits "42". For 120.5 the exponent is 2 and the digits "1205". For zero the exponent is
    // left as the caller set it.
    exponent = ref.integer.empty() ? -static_cast<int>(first) - 1
                                   : static_cast<int>(ref.integer.size()) - 1;
    digits.erase(0, first);
    return digits;
}

// A decimal of at most 15 significant digits comes back unchanged from the nearest double
// written with 15 significant digits.
void ExpectDecimalValue(const Reference& ref, double got, const std::string& where) {
    int exponent = 0;
    const std::string digits = Significant(ref, exponent);
    if (digits.empty()) {
        FUZZ_EXPECT(got == 0, where + ": reads as 0");
        return;
    }
    // Beyond 15 digits the round trip is not guaranteed, and near the bottom of the double range
    // subnormal values carry fewer digits, so those texts are not compared.
    if (digits.size() > 15 || exponent > 300 || exponent < -300) return;
    char buf[64];
    // The layout is fixed because the sign is taken off first: 120.5 prints as
    // 1.20500000000000e+02, with the leading digit at 0, fourteen more from 2 and the signed
    // exponent from 17.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(got));
    std::string mantissa = std::string(1, buf[0]) + std::string(buf + 2, 14);
    const int gotExponent = std::atoi(buf + 17);
    std::string want = digits;
    want.resize(15, '0');
    FUZZ_EXPECT(mantissa == want && gotExponent == exponent && (got < 0) == ref.negative,
                where + ": reads as " + buf + " instead of the decimal it is");
}

// The integer a judged decimal rounds to (halves to even). far: its integer part alone is
// beyond 32 bits; inexact: the double nearest the text may round otherwise.
void RoundDecimal(const Reference& ref, std::int64_t& rounded, bool& far, bool& inexact) {
    // More than ten digits means at least 10^10, past 32 bits, while ten or fewer are within
    // stoll's range. When far is set, rounded and inexact are left untouched, so callers must test
    // far first.
    far = ref.integer.size() > 10;
    if (far) return;
    int exponent = 0;
    const std::size_t significant = Significant(ref, exponent).size();
    // With this many digits the nearest double can land on the half itself: 1.4999999999999999999
    // becomes 1.5 and rounds to 2, though its digits say 1.
    inexact = significant > 15 && !ref.fraction.empty() &&
              (ref.fraction[0] == '4' || ref.fraction[0] == '5');
    std::int64_t whole = ref.integer.empty() ? 0 : std::stoll(ref.integer);
    const std::string& f = ref.fraction;
    // Judge has trimmed trailing zeros, so "2.50" is also recognised as an exact half. The
    // magnitude is rounded and the sign put back last, which halves to even allows: -2.5 gives -2
    // and -3.5 gives -4.
    const bool half = f == "5";
    const bool above = !f.empty() && (f[0] > '5' || (f[0] == '5' && f.size() > 1));
    if (above || (half && whole % 2 == 1)) ++whole;
    rounded = ref.negative ? -whole : whole;
}

template <class T>
void ExpectInteger(const Outcome<T>& got, const Reference& ref, const char* what,
                   const std::string& where) {
    const std::string rule = where + ", " + what;
    const std::int64_t low = std::numeric_limits<T>::min();
    const std::int64_t high = std::numeric_limits<T>::max();
    if (ref.kind == Reference::RadixTooLong) {
        FUZZ_EXPECT(got.overflow, rule + ": more than 13 hex or 17 octal digits overflow");
        return;
    }
    if (ref.kind == Reference::Radix) {
        // Radix digits are not wrapped into negative numbers: &H7FFF fits 16 bits, but &HFFFF is
        // 65535 and must overflow.
        const bool fits = ref.radixValue <= static_cast<std::uint64_t>(high);
        FUZZ_EXPECT(got.overflow == !fits, rule + ": overflows exactly when beyond the width");
        if (fits) FUZZ_EXPECT(got.value == static_cast<T>(ref.radixValue), rule + ": value");
        return;
    }
    std::int64_t rounded = 0;
    bool far = false, inexact = false;
    RoundDecimal(ref, rounded, far, inexact);
    if (far) {
        FUZZ_EXPECT(got.overflow, rule + ": an integer part of over ten digits overflows");
        return;
    }
    if (inexact) return;
    const bool fits = rounded >= low && rounded <= high;
    FUZZ_EXPECT(got.overflow == !fits, rule + ": overflows exactly when beyond the width");
    if (fits) FUZZ_EXPECT(got.value == rounded, rule + ": rounds to " + std::to_string(rounded));
}

void CheckAgainstReference(std::string_view text, const Outcome<double>& number,
                           const Outcome<std::int16_t>& i16, const Outcome<std::int32_t>& i32) {
    const Reference ref = Judge(text);
    if (ref.kind == Reference::Unjudged) return;
    const std::string where = "reading " + Shown(text);
    if (ref.kind == Reference::Radix) {
        FUZZ_EXPECT(!number.overflow && number.value == static_cast<double>(ref.radixValue),
                    where + ": &H / &O digits read as their exact value");
    } else if (ref.kind == Reference::Decimal) {
        // Over 309 digits means at least 10^309, beyond the largest double of about 1.8 * 10^308,
        // and up to 308 digits stay finite. With exactly 309 it depends on the digits, so the
        // double goes unchecked there, though the integer checks still run.
        if (ref.integer.size() > 309) {
            FUZZ_EXPECT(number.overflow, where + ": beyond a double's range is an Overflow");
        } else if (ref.integer.size() <= 308) {
            FUZZ_EXPECT(!number.overflow, where + ": within a double's range is no Overflow");
            ExpectDecimalValue(ref, number.value, where);
        }
    }
    ExpectInteger(i16, ref, "16 bits", where);
    ExpectInteger(i32, ref, "32 bits", where);
}

// The value may be any bit pattern, infinities and NaN included, for which all three calls must
// overflow.
void CheckDouble(double value) {
    ExpectRounded(Try([&] { return RoundToInt16(value); }), value, "RoundToInt16");
    ExpectRounded(Try([&] { return RoundToInt32(value); }), value, "RoundToInt32");

    const std::string where = "Format000 of " + std::to_string(value);
    const Outcome<std::string> formatted = Try([&] { return Format000(value); });
    if (!std::isfinite(value)) {
        FUZZ_EXPECT(formatted.overflow, where + ": a value that is not finite overflows");
        return;
    }
    FUZZ_EXPECT(!formatted.overflow, where + ": any finite value can be written");
    const std::string& s = formatted.value;
    const std::size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    const std::string digits = s.substr(start);
    bool allDigits = digits.size() >= 3;
    for (char c : digits) allDigits = allDigits && IsDigit(c);
    FUZZ_EXPECT(allDigits, where + ": gives " + Shown(s) + ", not three or more digits");
    // The check above has already proved at least three digits, so digits[0] exists. 7 must give
    // "007" and 1234 "1234", while "0123" is refused.
    FUZZ_EXPECT(digits.size() == 3 || digits[0] != '0', where + ": pads only to three digits");
    // At a tie either neighbour passes. Above 2^53 doubles lie at least 2 apart, so there the text
    // must read back as the value itself.
    FUZZ_EXPECT(std::fabs(std::strtod(s.c_str(), nullptr) - value) <= 0.5,
                where + ": gives " + Shown(s) + ", not the value rounded");
}

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    using namespace vexa::fuzz;
    // The view carries its length because the input has no terminator and may hold null bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Outcome<double> number = Try([&] { return ReadNumber(text); });
    const Outcome<std::int16_t> i16 = Try([&] { return ReadInt16(text); });
    const Outcome<std::int32_t> i32 = Try([&] { return ReadInt32(text); });
    if (!number.overflow)
        FUZZ_EXPECT(std::isfinite(number.value), "ReadNumber gives a finite value");
    if (number.overflow) {
        FUZZ_EXPECT(i16.overflow && i32.overflow,
                    "a text ReadNumber cannot read cannot be rounded");
    } else {
        ExpectRounded(i16, number.value, "ReadInt16");
        ExpectRounded(i32, number.value, "ReadInt32");
    }
    CheckAgainstReference(text, number, i16, i32);

    if (size >= sizeof(double)) {
        double value = 0;
        // Copying the bytes avoids reading a double through a pointer that may not be aligned for
        // one.
        std::memcpy(&value, data, sizeof value);
        CheckDouble(value);
    }
    return 0;
}
