#pragma once
// When the start is over, for the libraries' held words (platform/kit/HeldErrors.h): a second
// after a window of the program's was first exposed (the saver's first pictures drawn, their
// shaders compiled; the dialog painted; the preview's first picture in its host), at the next
// pass of the event loop; or kLongestStart after Qt started, for a window that is never exposed
// (a preview in a host that is not mapped). Needs the QGuiApplication.
namespace vexa {

inline constexpr int kAfterFirstExposeMs = 1000;
inline constexpr int kLongestStartMs = 30000;

void ReleaseHeldErrorsWhenStarted();

}  // namespace vexa
