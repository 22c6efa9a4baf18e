#pragma once
// The saver's side of vexascr-restore: a separate process that puts the display mode back when
// this process ends without doing so itself (killed, crashed, aborted).
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "controls/reschanger/GuardianProtocol.h"
#include "platform/kit/UniqueFd.h"

namespace vexa {

// The guardian program to start instead of the one found where the install puts it: an absolute
// path (for tests, and for an install that keeps it elsewhere).
inline constexpr const char* kGuardianVariable = "VEXASCR_RESTORE";

class Guardian {
public:
    // Starts the guardian and waits until it has taken the order on: $VEXASCR_RESTORE when set,
    // else vexascr-restore where the install puts it (libexec/vexascr, found from the running
    // program's folder), else beside the running program (the build tree), else on PATH. Null
    // when it could not be started, or ended or stayed silent before it took the order on;
    // whyNot then says what was seen.
    static std::unique_ptr<Guardian> Start(const guardian::Order& order, std::string& whyNot);

    // Without release(), closing the link makes the guardian restore the mode.
    ~Guardian();
    Guardian(const Guardian&) = delete;
    Guardian& operator=(const Guardian&) = delete;

    // The mode is back: the guardian ends and changes nothing.
    void release();

    // The guardian now watching; a new one once the first has died.
    pid_t pid() const;

private:
    Guardian(const guardian::Order& order, pid_t pid, UniqueFd link);
    void watch();
    void stopWatching();
    void close();

    const guardian::Order order_;
    mutable std::mutex lock_;
    pid_t pid_;
    UniqueFd link_;
    UniqueFd stop_[2];
    std::thread watcher_;
};

}  // namespace vexa
