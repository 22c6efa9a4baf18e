#pragma once
// Well-formed UTF-8 as Qt and the messages file take it: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#include <cstddef>
#include <string_view>

namespace vexa {

// The length in bytes (1 to 4) of the well-formed sequence that starts at `at`, or 0 when the
// byte there starts none (a stray continuation byte, a bad lead, a sequence cut short).
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t follow = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= follow; ++k) {
        if (at + k >= text.size()) return 0;
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return 0;
    }
    return 1 + follow;
}

}  // namespace vexa
