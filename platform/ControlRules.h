#pragma once
// What the text control refuses. The real control and the fake both check every put here before
// taking it, so a caller that works on the fake is not refused by the real control. A refusal is
// a vexa::Failure (Argument) naming the property; the control then keeps its value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Failure.h"
#include "core/Utf8.h"

namespace vexa {

// Qt's limit for a window's size; places are held to the same range.
inline constexpr double kMaxControlPixels = 16777215.0;
// Messages are a few words. A thousand characters already make a mesh of some 20 MB built in
// tens of milliseconds; longer texts are refused rather than stalling the saver.
inline constexpr std::size_t kMaxTextLength = 1000;

// The length of UTF-8 text in UTF-16 units, as Qt counts it: a leading byte-order mark does not
// count, a character beyond the BMP counts two, and every byte of a malformed sequence one.
inline std::size_t TextLength(std::string_view text) {
    std::size_t length = 0;
    std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (i < text.size()) {
        const std::size_t bytes = Utf8SequenceLength(text, i);
        if (bytes == 0) {
            ++length;
            ++i;
            continue;
        }
        length += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return length;
}

// Depth and the angles: any finite number.
inline void CheckNumber(double value, const char* property) {
    if (!std::isfinite(value)) {
        throw Failure(FailureKind::Argument, std::string(property) + " must be a finite number");
    }
}

// The nearest Depth a control is made for: any finite number, as Depth itself.
inline void CheckNearestDepth(double depth) { CheckNumber(depth, "the nearest Depth"); }

// Height and Width (size), Left and Top: finite twips, sizes not negative, and within Qt's range
// at twipsPerPixel (96 dpi when that is unknown).
inline void CheckTwips(float twips, const char* property, bool size, double twipsPerPixel) {
    CheckNumber(twips, property);
    if (size && twips < 0) {
        throw Failure(FailureKind::Argument, std::string(property) + " cannot be negative");
    }
    if (!(twipsPerPixel > 0)) twipsPerPixel = 15.0;
    if (std::abs(twips) / twipsPerPixel > kMaxControlPixels) {
        throw Failure(FailureKind::Argument, std::string(property) + " is out of range");
    }
}

inline void CheckText(std::string_view text) {
    if (TextLength(text) > kMaxTextLength) {
        throw Failure(FailureKind::Argument,
                      "Text is longer than " + std::to_string(kMaxTextLength) + " characters");
    }
}

inline void CheckZOrder(std::int16_t position) {
    if (position != 0 && position != 1) {
        throw Failure(FailureKind::Argument, "ZOrder takes 0 (front) or 1 (back)");
    }
}

}  // namespace vexa
