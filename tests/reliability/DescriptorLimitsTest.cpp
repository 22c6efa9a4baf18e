// The real program under a descriptor limit (ulimit -n) too low for it: set by the shell before
// the start, or lowered under the running program (prlimit) at points all through the saver's
// start. Each mode ends with one line that names the limit and status 1, leaves no core file (the
// core size limit is unlimited, so that a crash would leave one), maps no window and leaves the
// resolution alone; or, where the limit turns out to be enough, it runs as usual. A soft limit
// below what the mode needs is raised where the hard one allows, and the run goes on.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSaverCaption = "Palomir Vexa Main";

struct Mode {
    const char* name;
    std::vector<std::string> args;  // "$HOST" stands for a window made for the preview
    const char* who;                // as the line names the mode
};

void PrintTo(const Mode& m, std::ostream* out) { *out << m.name; }

const Mode kModes[] = {
    {"Saver", {"/S"}, "the saver"},
    {"SettingsDialog", {"/C"}, "the settings dialog"},
    {"Preview", {"/P", "$HOST"}, "the preview"},
};

// The arguments with "$HOST" replaced by the number of a window made for the purpose.
std::vector<std::string> WithHost(const Mode& mode, XClient& look) {
    std::vector<std::string> args = mode.args;
    for (auto& a : args)
        if (a == "$HOST") a = std::to_string(MakeWindow(look, 320, 240));
    return args;
}

// The program under sh's "ulimit" with the given options.
RunOptions UnderLimit(const std::string& limits) {
    return {.coreDumps = true,
            .env = {},
            .launcher = {"/bin/sh", "-c", "ulimit " + limits + " && exec \"$@\"", "sh"}};
}

// Whether errors is exactly the line of a descriptor limit that is too low for the mode:
// "vexascr: too many open files: the descriptor limit (ulimit -n) is L, and WHO needs N", N
// more than L (else the limit would have done).
::testing::AssertionResult IsTheLimitsLine(const std::string& errors, int limit, const char* who) {
    const std::string start = "vexascr: too many open files: the descriptor limit (ulimit -n) is " +
                              std::to_string(limit) + ", and " + who + " needs ";
    if (errors.rfind(start, 0) != 0 || !errors.ends_with("\n"))
        return ::testing::AssertionFailure() << "not the line of the limit: " << errors;
    const std::string number = errors.substr(start.size(), errors.size() - start.size() - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return ::testing::AssertionFailure() << "more than one line, or no number: " << errors;
    if (std::stoi(number) <= limit)
        return ::testing::AssertionFailure() << "it needs no more than the limit: " << errors;
    return ::testing::AssertionSuccess();
}

class DescriptorLimitTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }
    test::XServer server_{test::XServer::Kind::Xvnc};
};

// ulimit -n from 4 (the loader's least) to 24, hard and soft alike: before, GLib aborted at some
// (SIGTRAP, a core file, status 133), Qt said that reinstalling would help at others, and the
// dialog could wait for ever for a reply libxcb could not take the descriptor of.
TEST_P(DescriptorLimitTest, EveryLowLimitIsSaidInOneLineBeforeTheDisplayIsTouched) {
    const Mode& mode = GetParam();
    XClient look(server_.name());
    ASSERT_TRUE(look.ok());
    const std::vector<std::string> args = WithHost(mode, look);
    int said = 0, tried = 0;
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        for (int limit = 4; limit <= 24; ++limit) {
            SCOPED_TRACE("ulimit -n " + std::to_string(limit));
            ++tried;
            Scratch scratch;
            scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"}});
            look.watchMaps();
            look.watchScreenChanges();
            (void)look.takeMaps();
            Program program(args, scratch, server_.name(),
                            UnderLimit("-n " + std::to_string(limit)));
            const auto status = program.wait(10s);
            ASSERT_TRUE(status) << "still running 10 s later";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
            EXPECT_TRUE(IsTheLimitsLine(program.errors(), limit, mode.who));
            EXPECT_TRUE(scratch.coreFiles().empty()) << "a core file";
            look.sync();
            EXPECT_TRUE(look.takeMaps().empty()) << "a window was mapped";
            EXPECT_TRUE(look.screenChanges().empty()) << "the resolution changed";
            if (!HasFailure()) ++said;
        }
    }
    std::printf("%s: descriptor limits tried %d, said in one line with status 1 %d\n", mode.name,
                tried, said);
}

INSTANTIATE_TEST_SUITE_P(Limits, DescriptorLimitTest, ::testing::ValuesIn(kModes),
                         [](const auto& m) { return std::string(m.param.name); });

// A soft limit of 8 under a hard one that allows more: the program raises its own soft limit
// to what it needs and runs (before: GLib's abort and a core file).
TEST(SoftDescriptorLimitTest, IsRaisedAndTheSaverRuns) {
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 256)
        GTEST_SKIP() << "the hard descriptor limit here is " << own.rlim_max;
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    int ran = 0, tried = 0;
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        ++tried;
        Scratch scratch;
        Program saver({"/S"}, scratch, server.name(), UnderLimit("-Sn 8"));
        ASSERT_NE(look.waitForViewableTopLevel(kSaverCaption, 20s), 0u)
            << "the saver did not come up: " << saver.errors();
        ASSERT_TRUE(PressKey(server.name()));
        const auto status = saver.wait(2s);
        ASSERT_TRUE(status) << "a key did not end the run";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
        EXPECT_EQ(saver.errors(), "");
        EXPECT_TRUE(scratch.coreFiles().empty());
        if (!HasFailure()) ++ran;
        // Gone before the next run looks for its window.
        for (int i = 0; i < 200 && look.viewableTopLevelNamed(kSaverCaption) != 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    std::printf("soft descriptor limit 8: starts %d, raised and ran %d\n", tried, ran);
}

// The descriptor limit under which a process can open exactly `spare` more: new descriptors take
// the lowest free numbers, and only numbers below the limit.
rlim_t LimitLeaving(pid_t pid, int spare) {
    std::vector<bool> open;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            if (end == e->d_name || *end != '\0') continue;
            if (open.size() <= static_cast<std::size_t>(fd)) open.resize(fd + 1, false);
            open[static_cast<std::size_t>(fd)] = true;
        }
        closedir(d);
    }
    rlim_t limit = 0;
    for (int free = 0;; ++limit) {
        const bool taken = limit < open.size() && open[limit];
        if (taken) continue;
        if (free == spare) return limit;
        ++free;
    }
}

// The limit lowered under a running start (prlimit, as a session manager or another program of
// the user's can), to just above what the saver holds at that moment: whatever it opens next
// fails. The saver either still comes up and a key ends it, or ends with one line that names the
// limit and status 1; never a signal, a core file or a hang.
TEST(DescriptorsDuringStartTest, LimitLoweredAnywhereInTheStartEndsWithOneLineOrRuns) {
    AdoptOrphans();
    const long density = Rounds(1);
    std::vector<long> points;
    for (long n = 1; n < 1500; n += std::max(1L, 100 / density)) points.push_back(n);
    for (long n = 1500; n <= 6000; n += std::max(1L, 1000 / density)) points.push_back(n);
    int ran = 0, said = 0, clean = 0;
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const long n = points[i];
        // None left (the next descriptor fails), or two (a pipe, and then nothing).
        const int spare = i % 2 == 0 ? 0 : 2;
        {
            SCOPED_TRACE("limit lowered at system call " + std::to_string(n) + ", " +
                         std::to_string(spare) + " spare");
            Scratch scratch;
            Program saver({"/S"}, scratch, server.name(),
                          {.coreDumps = true, .env = {}, .launcher = {}, .traced = true});
            ASSERT_TRUE(saver.started());
            if (!saver.stopAtSyscall(n)) {
                ADD_FAILURE() << "the saver ended by itself: " << DescribeStatus(*saver.wait(0ms))
                              << " " << saver.errors();
                continue;
            }
            const rlim_t limit = LimitLeaving(saver.pid(), spare);
            const rlimit lowered{limit, limit};
            ASSERT_EQ(prlimit(saver.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
            saver.detach();
            const auto [status, shown] =
                EndWithAKeyOnceShown(saver, look, server.name(), kSaverCaption, 50ms);
            ASSERT_TRUE(status) << "still running 20 s later" << (shown ? ", deaf to a key" : "");
            const std::string errors = saver.errors();
            EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status) << "\n" << errors;
            EXPECT_TRUE(scratch.coreFiles().empty()) << "a core file";
            if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
                ++ran;
            } else if (WIFEXITED(*status) && WEXITSTATUS(*status) == 1) {
                ++said;
                EXPECT_TRUE(errors.rfind("vexascr: too many open files: the descriptor limit "
                                         "(ulimit -n) of " +
                                             std::to_string(limit) + " is reached\n",
                                         0) == 0 &&
                            std::count(errors.begin(), errors.end(), '\n') == 1)
                    << errors;
            } else {
                ADD_FAILURE() << DescribeStatus(*status) << "\n" << errors;
            }
            if (!HasFailure()) ++clean;
        }
    }
    std::printf(
        "descriptor limit lowered at %zu points: ran %d, ended with the line %d, clean %d\n",
        points.size(), ran, said, clean);
}

}  // namespace
}  // namespace vexa::reliability
