#pragma once
// Termination requests made by the test: request() delivers one at once, as the event queue
// would; FakePlatform::terminateAt schedules one for a pass in virtual time.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/Termination.h"
#include "platform/fake/CallLog.h"

namespace vexa::fake {

class FakeTermination : public TerminationRequests {
public:
    FakeTermination(CallLog& log, EventLoop& events) : log_(log), events_(events) {}
    std::unique_ptr<TerminationWatch> watch(std::function<void()> handler) override;

    // One request, handled now: the newest watch's handler, or the end of the event loop.
    void request();
    bool watched() const { return !watches_.empty(); }
    std::size_t requests() const { return requests_; }

private:
    CallLog& log_;
    EventLoop& events_;
    TerminationWatchList watches_;
    std::size_t requests_ = 0;
};

}  // namespace vexa::fake
