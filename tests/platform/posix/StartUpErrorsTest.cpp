// What the program's start stands on to say one line of its own when it fails: the libraries'
// words held back on standard error until the start is over, and the two limits of the process
// (descriptors, address space) made sure of or named as the cause. Each case runs in a child
// process of its own, whose standard error the test reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/HeldErrors.h"
#include "platform/posix/ResourceLimits.h"
#include "platform/posix/StandardDescriptors.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitStatus.h"

namespace vexa::posix {
namespace {

using test::ChildEnd;

// Runs body in a child whose standard error this process keeps; the child ends with the status
// body returns.
ChildEnd RunInChild(const std::function<int()>& body) {
    return test::RunInChild([&body] {
        std::signal(SIGPIPE, SIG_IGN);
        return body();
    });
}

void Library(const char* text) { (void)!write(2, text, std::strlen(text)); }

// --- the held words

struct HoldCase {
    const char* name;
    const char* debug;  // VEXA_DEBUG, or null for unset
    std::function<void()> body;
    const char* shown;  // what the user's standard error got
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

const HoldCase kHoldCases[] = {
    {"OwnLineDropsWhatWasHeld", nullptr,
     [] {
         Library("libGL error: MESA-LOADER: failed to open swrast\n");
         WriteOwnLines("vexascr: out of memory\n");
         Library("said after the line, still in the start\n");
         ReleaseLibraryErrors();
         Library("said once the start is over\n");
     },
     "vexascr: out of memory\nsaid once the start is over\n"},
    {"ReleaseShowsWhatWasHeldInOrder", nullptr,
     [] {
         Library("first\n");
         Library("second\n");
         ReleaseLibraryErrors();
         Library("third\n");
     },
     "first\nsecond\nthird\n"},
    {"NothingShowsBeforeTheRelease", nullptr,
     [] {
         Library("held\n");
         raise(SIGKILL);
     },
     ""},
    {"DebugShowsEverythingAsItComes", "1",
     [] {
         Library("shown at once\n");
         raise(SIGKILL);
     },
     "shown at once\n"},
    {"DebugZeroHoldsAsUsual", "0",
     [] {
         Library("held\n");
         raise(SIGKILL);
     },
     ""},
    // The run's notice (no guardian, so the full size) is dropped with the libraries' words when
    // a failure's own line for the same shortage follows, and shown with them when none comes.
    {"ANoticeGivesWayToTheFailuresOwnLine", nullptr,
     [] {
         WriteNotice("vexascr: cannot start vexascr-restore (Cannot allocate memory)\n");
         WriteOwnLines("vexascr: out of memory\n");
         ReleaseLibraryErrors();
     },
     "vexascr: out of memory\n"},
    {"ANoticeIsShownOnceTheStartIsOver", nullptr,
     [] {
         Library("held\n");
         WriteNotice("vexascr: the screen stays at 1024x768\n");
         ReleaseLibraryErrors();
         WriteNotice("vexascr: said after the start\n");
     },
     "held\nvexascr: the screen stays at 1024x768\nvexascr: said after the start\n"},
    {"ACrashShowsWhatWasHeldAndItsOwnReport", nullptr,
     [] {
         Library("the library's last words\n");
         ShowHeldErrorsBeforeCrash();
         Library("the crash's report\n");
         raise(SIGKILL);
     },
     "the library's last words\nthe crash's report\n"},
    {"ACrashAfterTheOwnLineShowsOnlyItsReport", nullptr,
     [] {
         Library("the library's words\n");
         WriteOwnLines("vexascr: the text control cannot draw\n");
         ShowHeldErrorsBeforeCrash();
         Library("the crash's report\n");
         raise(SIGKILL);
     },
     "vexascr: the text control cannot draw\nthe crash's report\n"},
};

class HoldTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldTest, TheUserSeesWhatTheRulesSay) {
    const HoldCase& c = GetParam();
    const ChildEnd end = RunInChild([&c] {
        if (c.debug) setenv("VEXA_DEBUG", c.debug, 1);
        else unsetenv("VEXA_DEBUG");
        const bool held = HoldLibraryErrors();
        if (held != (c.debug == nullptr || std::strcmp(c.debug, "0") == 0)) return 2;
        c.body();
        return 0;
    });
    EXPECT_EQ(end.errors, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Words, HoldTest, ::testing::ValuesIn(kHoldCases),
                         [](const auto& c) { return std::string(c.param.name); });

// A standard error that was closed at the start is /dev/null by then: nothing would be shown,
// so nothing is held, and the program's own lines go there without a word.
TEST(HoldTest, NothingIsHeldOnAClosedStandardError) {
    const ChildEnd end = RunInChild([] {
        unsetenv("VEXA_DEBUG");
        close(2);
        KeepStandardDescriptorsOpen();
        if (HoldLibraryErrors()) return 2;
        WriteOwnLines("vexascr: a line nobody reads\n");
        ReleaseLibraryErrors();
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << "held on /dev/null";
    EXPECT_EQ(end.errors, "");
}

// A reader of standard error that has gone (the pipe's other end closed): the program's line is
// lost, and the program goes on rather than wait or die of SIGPIPE.
TEST(HoldTest, AStandardErrorWithoutReaderLosesTheLineAndGoesOn) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    test::Launch launch;
    launch.body = [reader = ends[0]] {
        std::signal(SIGPIPE, SIG_IGN);
        close(reader);  // the test's end alone, closed before the line
        unsetenv("VEXA_DEBUG");
        if (!HoldLibraryErrors()) return 2;
        Library("held\n");
        ReleaseLibraryErrors();
        WriteOwnLines("vexascr: said to nobody\n");
        return 0;
    };
    launch.input = launch.output = test::Stream::Inherit();
    launch.errors = test::Stream::Given(ends[1]);
    launch.ending = test::Ending::Kill;
    test::ChildProcess child(std::move(launch));
    close(ends[0]);
    close(ends[1]);
    ASSERT_TRUE(child.started());
    const std::optional<int> ended = child.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(ended) << "it still ran a minute later";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << test::DescribeStatus(*ended);
}

// --- the limits

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    if (setrlimit(resource, &limit) != 0) _exit(4);
}

TEST(DescriptorLimitTest, ASoftLimitIsRaisedAsFarAsTheHardOneAllows) {
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 64)
        GTEST_SKIP() << "the hard descriptor limit here is " << own.rlim_max;
    const ChildEnd end = RunInChild([hard = own.rlim_max] {
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        SetLimit(RLIMIT_NOFILE, 8, hard);
        if (EnsureDescriptors(40, "the saver")) return 2;
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        // As far as the need, no farther: the programs it starts keep the user's choice.
        return now.rlim_cur == 40 && now.rlim_max == hard ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errors;
}

TEST(DescriptorLimitTest, AHardLimitTooLowIsSaid) {
    const ChildEnd end = RunInChild([] {
        // Only the standard three, so that the line is the plain one.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        SetLimit(RLIMIT_NOFILE, 12, 12);
        const auto line = EnsureDescriptors(40, "the saver");
        if (!line) return 2;
        std::fprintf(stderr, "%s", line->c_str());
        return 0;
    });
    EXPECT_EQ(
        end.errors,
        "too many open files: the descriptor limit (ulimit -n) is 12, and the saver needs 40");
}

// Descriptors the program was started with take numbers below the limit too: a limit that
// would do for the mode alone does not, with twenty more open.
TEST(DescriptorLimitTest, DescriptorsItWasStartedWithCount) {
    const ChildEnd end = RunInChild([] {
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (int i = 0; i < 20; ++i)
            if (open("/dev/null", O_RDONLY) < 0) return 5;
        SetLimit(RLIMIT_NOFILE, 48, 48);
        const auto line = EnsureDescriptors(40, "the preview");
        if (!line) return 2;
        std::fprintf(stderr, "%s", line->c_str());
        return 0;
    });
    EXPECT_EQ(end.errors,
              "too many open files: the descriptor limit (ulimit -n) is 48, and the preview needs "
              "40, besides the 20 it was started with");
}

TEST(DescriptorLimitTest, ExhaustionIsToldAndNamed) {
    const ChildEnd end = RunInChild([] {
        SetLimit(RLIMIT_NOFILE, 64, 64);
        if (DescriptorsExhausted()) return 2;
        std::vector<int> taken;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
        if (!DescriptorsExhausted()) return 3;
        char line[160];
        if (!DescribeShortage(line, sizeof line)) return 4;
        std::fprintf(stderr, "%s", line);
        for (int i = 0; i < 8; ++i) close(taken[taken.size() - 1 - static_cast<std::size_t>(i)]);
        return DescriptorsExhausted() ? 6 : 0;
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    EXPECT_EQ(end.errors, "too many open files: the descriptor limit (ulimit -n) of 64 is reached");
}

// The address space in use now, in bytes.
rlim_t AddressSpaceInUse() {
    std::ifstream in("/proc/self/statm");
    unsigned long long pages = 0;
    in >> pages;
    return static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)));
}

struct MemoryCase {
    const char* name;
    rlim_t room;  // left under the limit
    bool short_;
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

const MemoryCase kMemoryCases[] = {
    {"AGigabyteLeft", rlim_t{1} << 30, false},
    {"JustMoreThanTheDriverNeeds", kMemoryRoom + (rlim_t{64} << 20), false},
    {"LessThanTheDriverNeeds", kMemoryRoom - (rlim_t{64} << 20), true},
    {"AlmostNone", rlim_t{8} << 20, true},
};

class MemoryLimitTest : public ::testing::TestWithParam<MemoryCase> {};

// AddressSanitizer reserves terabytes of shadow memory and cannot run under a limit near it.
bool UnderAddressSanitizer() { return std::getenv("ASAN_OPTIONS") != nullptr; }

TEST_P(MemoryLimitTest, ShortOnlyWithLittleRoomLeftAndNamedWithTheLimit) {
    if (UnderAddressSanitizer()) GTEST_SKIP() << "under AddressSanitizer";
    const MemoryCase& c = GetParam();
    const ChildEnd end = RunInChild([&c] {
        const rlim_t limit = (AddressSpaceInUse() + c.room) / 4096 * 4096;
        SetLimit(RLIMIT_AS, limit, limit);
        if (MemoryShort() != c.short_) return 2;
        char line[160];
        if (DescribeShortage(line, sizeof line) != c.short_) return 3;
        if (!c.short_) return 0;
        const std::string expected = "out of memory: the address-space limit (ulimit -v) is " +
                                     std::to_string(limit / 1024) + " KiB";
        return expected == line && OutOfMemoryLine() == expected ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errors;
}

INSTANTIATE_TEST_SUITE_P(Room, MemoryLimitTest, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(MemoryLimitTest, WithoutALimitNothingIsShort) {
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &own), 0);
    if (own.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "this test runs under ulimit -v";
    const ChildEnd end = RunInChild([] {
        char line[160];
        if (MemoryShort() || DescribeShortage(line, sizeof line)) return 2;
        return OutOfMemoryLine() == "out of memory" ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

}  // namespace
}  // namespace vexa::posix
