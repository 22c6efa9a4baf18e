#pragma once
// The fixed theme: 31 messages of one to three lines joined by a single carriage return.
#include <cstdint>
#include <string>

namespace vexa::theme {

constexpr std::int16_t kMessageCount = 31;

// Message n (1-based); n must lie in 1..31.
const std::string& MessageText(std::int16_t n);

// Message 1, the title that the preview shows.
std::string TitleText();

}  // namespace vexa::theme
