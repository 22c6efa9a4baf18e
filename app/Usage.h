#pragma once
// What the program says about itself: "--help" (or "-h") and "--version" as the first argument,
// the way every XScreenSaver hack answers them. Answered before any display is opened, on
// standard output, with status 0. Any other command line goes to the modes as it is.

namespace vexa {

// The exit status when argv asks one of these questions (0, or 1 when standard output cannot be
// written), else -1: the program goes on to its modes.
int AnswerAboutItself(int argc, const char* const* argv);

}  // namespace vexa
