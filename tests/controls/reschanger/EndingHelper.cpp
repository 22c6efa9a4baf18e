// reschanger_ending_helper ENDING SIZE...
//
// Plays a saver that lowers the display and then ends in one of several ways. It changes the
// resolution of $DISPLAY to each SIZE (WxH) in turn, prints "lowered" on its own line, waits for
// a line (or the end) on standard input, and then:
//   restore   puts the first size back itself and exits 0
//   unwind    leaves the display lowered and lets an exception unwind past the control; exits 0
//   wait      is to be killed while it waits; should its input end first (the test is gone),
//             it puts the first size back and exits 0 rather than linger
//   segv      dies of SIGSEGV
//   abort     calls abort()
//   exit      _exit(3): no destructor runs
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/reschanger/RandrFactory.h"
#include "core/Failure.h"

namespace {

struct Unwind : std::runtime_error {
    Unwind() : std::runtime_error("unwind") {}
};

int Run(const std::string& ending, const std::vector<std::pair<int, int>>& sizes) {
    auto changer = vexa::CreateRandrResolutionChanger();
    const int width = changer->CurrentWidth();
    const int height = changer->CurrentHeight();
    for (auto [w, h] : sizes) changer->ChangeResolution(w, h);
    std::printf("lowered\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {}
    if (ending == "restore" || ending == "wait") {
        changer->ChangeResolution(width, height);
        return 0;
    }
    if (ending == "unwind") throw Unwind();
    if (ending == "segv") {
        // An unmapped page that is not null, so that no null check gets there first.
        auto* nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{64});
        *nowhere = 1;
    }
    if (ending == "abort") std::abort();
    if (ending == "exit") _exit(3);
    std::fprintf(stderr, "unknown ending %s\n", ending.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Crashes on purpose: no core files.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // A descriptor that is not close-on-exec, as big programs have lying around: the guardian
    // must not get it.
    const int stray = open("/dev/null", O_RDONLY);
    (void)stray;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ENDING WxH...\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2) return 2;
        sizes.emplace_back(w, h);
    }
    try {
        return Run(argv[1], sizes);
    } catch (const Unwind&) {
        return 0;
    } catch (const vexa::Failure& failure) {
        std::fprintf(stderr, "failure: %s\n", failure.what());
        return 1;
    }
}
