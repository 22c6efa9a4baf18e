#pragma once
// Number rules shared by every module: reading a number out of a stored text, rounding into
// 16 or 32 bits (halves to even, overflow is a Failure), Int, flags and the "000" format.
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// Reads the longest leading number of text. Blanks, tabs and line feeds are ignored wherever they
// stand. Accepts a sign, digits with one decimal point, an E or D exponent, or a leading &H / &O
// integer. A text without a number reads as 0. A value beyond a double's range is an Overflow.
double ReadNumber(std::string_view text);

// Rounds to the nearest integer, halves to even, and checks the range of the width.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);

// ReadNumber followed by the rounding above.
std::int16_t ReadInt16(std::string_view text);
std::int32_t ReadInt32(std::string_view text);
// The same, and an overflow says what overflowed: "overflow: WHAT is TEXT, beyond N bits".
std::int16_t ReadInt16(std::string_view text, const std::string& what);
std::int32_t ReadInt32(std::string_view text, const std::string& what);

// The next integer at or below value.
double Int(double value);

// 16-bit flags as the bitwise rules see them: true is -1, false is 0.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr std::int16_t Flag(bool b) { return b ? kTrue : kFalse; }

// value rounded to an integer and written with at least three digits, zero-padded ("001").
// A value that is not finite is an Overflow.
std::string Format000(double value);

// Plain decimal text of an integer: no blank, a minus sign when negative.
std::string DecimalText(std::int64_t value);

}  // namespace vexa
