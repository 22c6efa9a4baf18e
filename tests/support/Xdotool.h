#pragma once
// Input sent to an X server as a user's keys and pointer reach it, through xdotool's XTEST: run
// with arguments against a given display, within a time limit, and what failed said in words.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace vexa::test {

// xdotool takes milliseconds; one still running after this is stuck on a server that does not
// answer, and the test would otherwise hang with it.
inline constexpr std::chrono::milliseconds kXdotoolLimit{10000};

// One run of xdotool with args on display, in a process of its own, after pause when one is
// given: the test goes on meanwhile, to see what the input does while it waits for it. Killed and
// reaped at the end if it still runs.
class XdotoolRun {
public:
    XdotoolRun(const std::string& display, const std::vector<std::string>& args,
               std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    XdotoolRun(const XdotoolRun&) = delete;
    XdotoolRun& operator=(const XdotoolRun&) = delete;

    // Waits for its end, at most `within` from this call (then kills it): success, or what
    // failed ("xdotool key a on :7: exit 1: <what it said>"). Asked again, the same answer.
    ::testing::AssertionResult finish(std::chrono::milliseconds within = kXdotoolLimit);

private:
    ::testing::AssertionResult failed(const std::string& why) const;

    std::string what_;  // "xdotool key a on :7"
    std::optional<ChildProcess> process_;
    std::optional<::testing::AssertionResult> result_;
};

// Runs xdotool with args on display and waits for it, at most `within`.
::testing::AssertionResult Xdotool(const std::string& display, const std::vector<std::string>& args,
                                   std::chrono::milliseconds within = kXdotoolLimit);

}  // namespace vexa::test
