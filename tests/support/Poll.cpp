/*
 * Asks first and checks the clock after, sleeping a full step between: 50 ms in steps of 20 asks
 * at about 0, 20, 40 and 60.
 */
#include "tests/support/Poll.h"

#include <thread>

namespace vexa::test {

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds within,
               std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace vexa::test
