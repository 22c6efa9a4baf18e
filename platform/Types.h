#pragma once
#include <cstdint>

namespace vexa {

// A native window: an X window id on the real side, any non-zero number on the fake.
using WindowId = std::uint64_t;

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

}  // namespace vexa
