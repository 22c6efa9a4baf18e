#pragma once
// One saver on a display at a time. The window search finds a saver that is already on the
// screen; two savers started in the same instant both find none, and this lock, which the first
// to come holds for its whole run, lets only that one go on.
#include <string>

namespace vexa {

class RunLock {
public:
    enum class Outcome {
        Held,           // this process holds it now
        HeldElsewhere,  // another process holds it: a saver runs there
        Unavailable,    // it cannot be held here (no place for it); nothing is known
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        // HeldElsewhere: who holds it ("process 1234"), as far as known; Unavailable: why, in
        // words for the user.
        std::string detail;
    };

    virtual ~RunLock() = default;
    // Takes the lock, for as long as this process runs or until release(). Never waits for it.
    virtual Result acquire() = 0;
    virtual void release() = 0;
};

}  // namespace vexa
