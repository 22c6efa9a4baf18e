#pragma once
// The seven text colours, by 1-based index, as 0x00BBGGRR values (blue in the high byte).
#include <array>
#include <cstdint>
#include <string_view>

namespace vexa {

enum class TextColor : std::int16_t { Blue = 1, Green, Red, White, Yellow, Cyan, Magenta };

constexpr std::int32_t kBlue = 0xFF0000;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kYellow = 0x00FFFF;
constexpr std::int32_t kCyan = 0xFFFF00;
constexpr std::int32_t kMagenta = 0xFF00FF;

constexpr int kColorCount = 7;

// Indexed 1..7; entry 0 is unused.
constexpr std::array<std::int32_t, kColorCount + 1> kTextColorValues = {
    0, kBlue, kGreen, kRed, kWhite, kYellow, kCyan, kMagenta};

// Store keys and check-box captions, in index order (entry 0 unused).
constexpr std::array<std::string_view, kColorCount + 1> kTextColorNames = {
    "", "Blue", "Green", "Red", "White", "Yellow", "Cyan", "Magenta"};

}  // namespace vexa
