#pragma once
// Waiting for something another process or the X server does, with a limit.
#include <chrono>
#include <functional>

namespace vexa::test {

// Asks condition every step until it holds or `within` has passed; whether it held. It is asked
// at least once, and once more when the time is up.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds within,
               std::chrono::milliseconds step = std::chrono::milliseconds(20));

}  // namespace vexa::test
