/*
 * Hands each request to the watch list and quits the event loop if nothing there takes it.
 */
#include "platform/fake/FakeTermination.h"

namespace vexa::fake {

std::unique_ptr<TerminationWatch> FakeTermination::watch(std::function<void()> handler) {
    return watches_.add(std::move(handler));
}

void FakeTermination::request() {
    ++requests_;
    const bool watched = !watches_.empty();
    // Noted before delivery, so whatever the handler logs follows it.
    log_.note("termination.request", watched ? "watched" : "unwatched");
    if (!watches_.deliver()) events_.quit();
}

}  // namespace vexa::fake
