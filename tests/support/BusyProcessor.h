#pragma once
// One processor of this process's set, kept busy by threads that spin on it, for a program
// under test that is made to share it: where that program's own threads race each other, a
// processor they must take turns on makes the unlucky order likely instead of rare.
#include <sys/types.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vexa::test {

class BusyProcessor {
public:
    // The first processor this process may run on, with `loops` threads spinning there.
    explicit BusyProcessor(int loops = 1);
    ~BusyProcessor();
    BusyProcessor(const BusyProcessor&) = delete;
    BusyProcessor& operator=(const BusyProcessor&) = delete;

    int processor() const { return processor_; }
    // Keeps the calling thread, and every thread it starts from now on (a child process and
    // its threads too), on that processor; whether it could.
    bool confineCaller() const;

private:
    int processor_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

}  // namespace vexa::test
