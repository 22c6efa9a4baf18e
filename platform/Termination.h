#pragma once
// Requests from outside the program that it end now: on Linux the signals SIGTERM (how a screen
// saver daemon ends its savers), SIGINT (Ctrl-C in a terminal) and SIGHUP (the terminal went).
//
// A request arrives like input: from the event queue, in a pass over it or in the event loop,
// never in the middle of a handler. The form on the screen watches for requests and ends itself
// the way it ends for its other reasons.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vexa {

// Receives requests while it lives; dropping it stops them.
class TerminationWatch {
public:
    virtual ~TerminationWatch() = default;
};

class TerminationRequests {
public:
    virtual ~TerminationRequests() = default;
    // handler runs once for each request that arrives while the returned watch lives. Only the
    // newest live watch receives a request. One that arrives while nothing watches ends the
    // program's event loops (each run() returns), so the process ends all the same.
    virtual std::unique_ptr<TerminationWatch> watch(std::function<void()> handler) = 0;
};

// The watches of one TerminationRequests, newest last; both sides keep theirs in one of these.
class TerminationWatchList {
public:
    std::unique_ptr<TerminationWatch> add(std::function<void()> handler) {
        const std::uint64_t id = ++state_->lastId;
        state_->entries.emplace_back(id, std::move(handler));
        return std::make_unique<Entry>(state_, id);
    }
    // Runs the newest live watch's handler; false when nothing watches. The handler may drop
    // its own watch or make new ones.
    bool deliver() {
        if (state_->entries.empty()) return false;
        const std::function<void()> handler = state_->entries.back().second;
        if (handler) handler();
        return true;
    }
    bool empty() const { return state_->entries.empty(); }

private:
    struct State {
        std::uint64_t lastId = 0;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> entries;
    };
    class Entry final : public TerminationWatch {
    public:
        Entry(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
        ~Entry() override {
            // A watch may outlive the list it came from.
            auto state = state_.lock();
            if (!state) return;
            std::erase_if(state->entries, [this](const auto& e) { return e.first == id_; });
        }

    private:
        std::weak_ptr<State> state_;
        std::uint64_t id_;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vexa
