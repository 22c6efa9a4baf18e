#pragma once
// The saver's side of vexascr-restore: a separate process that puts the display mode back when
// this process ends without doing so itself (killed, crashed, aborted).
#include <sys/types.h>

#include <memory>

#include "controls/reschanger/GuardianProtocol.h"

namespace vexa {

class Guardian {
public:
    // Starts the guardian: vexascr-restore beside the running program, else on PATH. Null when
    // it cannot be started; that is said once per process on standard error.
    static std::unique_ptr<Guardian> Start(const guardian::Order& order);

    // Without release(), closing the link makes the guardian restore the mode.
    ~Guardian();
    Guardian(const Guardian&) = delete;
    Guardian& operator=(const Guardian&) = delete;

    // The mode is back: the guardian ends and changes nothing.
    void release();

    pid_t pid() const { return pid_; }

private:
    Guardian(pid_t pid, int link) : pid_(pid), link_(link) {}
    void close();

    pid_t pid_;
    int link_;
};

}  // namespace vexa
