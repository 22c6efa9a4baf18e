#pragma once
// The program's pseudo-random sequence: a 24-bit linear congruential generator. Mixing a clock
// reading into it changes where the sequence goes on from without ever restarting it, so two
// mixes with the same reading still give two different draws.
#include <cstdint>

namespace vexa {

class Rnd24 {
public:
    // The next number, uniform in [0, 1) with 24 bits of resolution.
    float next() {
        state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return static_cast<float>(state_) / 16777216.0f;
    }
    // Folds a clock reading into the current state.
    void mix(std::uint32_t clockReading) {
        const std::uint32_t t = clockReading;
        state_ = (state_ ^ ((t ^ (t >> 8)) << 8)) & 0xFFFFFFu;
    }
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = 0x50000;
};

}  // namespace vexa
