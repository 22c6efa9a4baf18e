#pragma once
#include <cstdint>

namespace vexa {

// A native window: an X window id on the real side, any non-zero number on the fake.
using WindowId = std::uint64_t;

// Twips, the forms' unit of length, are 1440 to the inch: the twips in one pixel at dotsPerInch
// logical dots per inch, at 96 where that is unknown (not above 0).
constexpr double TwipsPerPixel(double dotsPerInch) {
    return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96.0);
}

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

}  // namespace vexa
