#pragma once
// The one failure type of the program. Procedures that "trap" a failure catch exactly this;
// everything else lets it travel to the caller.
#include <stdexcept>
#include <string>

namespace vexa {

enum class FailureKind {
    Overflow,     // a number does not fit its width
    Platform,     // a platform service refused or is unavailable
    Renderer,     // the text renderer could not take a value or draw
    Resolution,   // the resolution control failed
    ModeRefused,  // the display refused the mode and kept the one it had: the run can go on
    Store,        // the settings store could not be read or written
    Argument,     // a value the callee cannot take (a bad index, a non-finite number)
    Injected,     // a failure scripted by a test double
};

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    FailureKind kind() const noexcept { return kind_; }

private:
    FailureKind kind_;
};

}  // namespace vexa
