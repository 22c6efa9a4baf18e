#pragma once
// What the saver window tests share: the display the process's Qt runs on, event passes as the
// saver loop makes them, xdotool on that display, and the helper program mode of this binary.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace vexa::test {

// The display of this test process's X server (":N"), set by main before Qt starts.
const std::string& TestDisplay();
void SetTestDisplay(const std::string& name);

// Passes over the event queue (processEvents) until done() holds or `within` has passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within);
void PumpFor(std::chrono::milliseconds time);

// Runs xdotool on the test display with args, words parted by blanks ("key shift+a").
::testing::AssertionResult Xdotool(const std::string& args);
// A file in the folder the test runs in (the build folder under ctest).
std::string OutputFile(const std::string& name);

// This binary started as a saver process of its own, for the tests that must watch a process
// from outside: argv[1] is kHelperFlag, argv[2] the mode ("passes" or "requests").
inline constexpr const char* kHelperFlag = "--saver-window-helper";
int RunSaverHelper(const std::string& mode);

}  // namespace vexa::test
