#include "tests/support/BusyProcessor.h"

#include <sched.h>

namespace vexa::test {

BusyProcessor::BusyProcessor(int loops) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            processor_ = cpu;
            break;
        }
    }
    if (processor_ < 0) return;
    for (int i = 0; i < loops; ++i) {
        loops_.emplace_back([this] {
            if (!confineCaller()) return;
            while (!stop_.load(std::memory_order_relaxed)) {}
        });
    }
}

BusyProcessor::~BusyProcessor() {
    stop_ = true;
    for (std::thread& loop : loops_) loop.join();
}

bool BusyProcessor::confineCaller() const {
    if (processor_ < 0) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor_, &one);
    // 0: the calling thread alone; a plain system call, so also safe between fork and exec.
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace vexa::test
