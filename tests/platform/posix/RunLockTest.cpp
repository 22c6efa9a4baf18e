// The saver's run lock on the real file system: held by one process at a time, let go with its
// holder, blind to whatever is planted at its names, and never handed to a program it starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/posix/FlockRunLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ScopedEnv;
using test::TempFolder;

constexpr const char* kKey = "x11-:7";

// A runtime folder of the session's kind (0700) for the test's processes.
struct RunLockFixture : ::testing::Test {
    TempFolder folder{"vexa-runlock"};
    fs::path runtime = folder.path() / "runtime";
    std::unique_ptr<ScopedEnv> env;
    void SetUp() override {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        env = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime.c_str());
    }
    fs::path lockFile() const { return runtime / RunLockFileName(kKey); }
};

// What a lock taken in another process (a fork, which opens the file afresh) answers; the child
// keeps it for `hold` before it ends, while the parent goes on.
struct Other {
    test::ChildProcess process;
    int answer = -1;  // the child writes its outcome and detail here
};

Other AcquireElsewhere(const std::string& key, std::chrono::milliseconds hold = 0ms) {
    int ends[2];
    if (pipe(ends) != 0) return {test::ChildProcess(test::Launch{}), -1};
    test::Launch launch;
    launch.body = [&] {
        close(ends[0]);
        FlockRunLock lock(key);
        const RunLock::Result r = lock.acquire();
        const std::string said = std::to_string(static_cast<int>(r.outcome)) + " " + r.detail;
        (void)!write(ends[1], said.data(), said.size());
        close(ends[1]);
        std::this_thread::sleep_for(hold);
        return 0;
    };
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    launch.ending = test::Ending::Kill;
    Other other{test::ChildProcess(std::move(launch)), ends[0]};
    close(ends[1]);
    return other;
}

std::string ReadAnswer(int fd) {
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return said;
}

std::string Answer(RunLock::Outcome outcome, const std::string& detail = "") {
    return std::to_string(static_cast<int>(outcome)) + " " + detail;
}

std::string AcquiredElsewhere(const std::string& key) {
    Other other = AcquireElsewhere(key);
    const std::string said = ReadAnswer(other.answer);
    other.process.waitFor(10s);
    return said;
}

TEST_F(RunLockFixture, OneHolderAtATimeAndTheOthersAreToldWhichProcess) {
    FlockRunLock lock(kKey);
    ASSERT_EQ(lock.acquire().outcome, RunLock::Outcome::Held);
    EXPECT_EQ(lock.path(), lockFile().string());
    EXPECT_EQ(AcquiredElsewhere(kKey),
              Answer(RunLock::Outcome::HeldElsewhere, "process " + std::to_string(getpid())));
    // Another display's lock is another lock.
    EXPECT_EQ(AcquiredElsewhere("x11-:8"), Answer(RunLock::Outcome::Held));
    lock.release();
    EXPECT_FALSE(fs::exists(lockFile())) << "the file stays after the run";
    EXPECT_EQ(AcquiredElsewhere(kKey), Answer(RunLock::Outcome::Held));
}

TEST_F(RunLockFixture, AKilledHolderLeavesNoLockThatCounts) {
    Other other = AcquireElsewhere(kKey, 60s);
    ASSERT_EQ(ReadAnswer(other.answer), Answer(RunLock::Outcome::Held));
    FlockRunLock lock(kKey);
    const RunLock::Result whileItRuns = lock.acquire();
    EXPECT_EQ(whileItRuns.outcome, RunLock::Outcome::HeldElsewhere);
    EXPECT_EQ(whileItRuns.detail, "process " + std::to_string(other.process.pid()));
    other.process.signal(SIGKILL);
    other.process.waitFor(10s);
    ASSERT_TRUE(fs::exists(lockFile())) << "a killed holder takes nothing away";
    EXPECT_EQ(lock.acquire().outcome, RunLock::Outcome::Held);
    EXPECT_EQ(test::ReadWholeFile(lockFile().string()), std::to_string(getpid()) + "\n");
}

// Whatever stands at the lock file's name is never followed: nothing outside the folder is made,
// opened or written, and the lock still works.
TEST_F(RunLockFixture, WhatIsPlantedAtItsNameIsNeverFollowed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& at, const fs::path& outside)> plant;
        bool held;
    };
    const Case cases[] = {
        {"a link to a user's file",
         [](const fs::path& at, const fs::path& outside) {
             test::WriteWholeFile(outside.string(), "precious");
             fs::create_symlink(outside, at);
         },
         true},
        {"a link to nothing",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
         true},
        {"a FIFO", [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); }, true},
        {"another user's file",
         [](const fs::path& at, const fs::path&) {
             test::WriteWholeFile(at.string(), "1\n");
             if (chown(at.c_str(), 65534, 65534) != 0) {}
         },
         true},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path outside = folder.path() / "outside";
        c.plant(lockFile(), outside);
        const bool hadOutside = fs::exists(outside);
        FlockRunLock lock(kKey);
        const RunLock::Result r = lock.acquire();
        if (c.held) {
            EXPECT_EQ(r.outcome, RunLock::Outcome::Held) << r.detail;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile())));
            EXPECT_EQ(AcquiredElsewhere(kKey), Answer(RunLock::Outcome::HeldElsewhere,
                                                      "process " + std::to_string(getpid())));
        } else {
            EXPECT_EQ(r.outcome, RunLock::Outcome::Unavailable);
            EXPECT_NE(r.detail.find(lockFile().string() + " is not a file of this user's"),
                      std::string::npos)
                << r.detail;
            EXPECT_TRUE(fs::is_directory(lockFile())) << "the folder was taken away";
        }
        EXPECT_EQ(fs::exists(outside), hadOutside) << "a file was made outside";
        if (hadOutside) {
            EXPECT_EQ(test::ReadWholeFile(outside.string()), "precious");
        }
        lock.release();
        fs::remove_all(lockFile());
        fs::remove(outside);
    }
}

// Without a runtime folder of the session's, a folder of the user's own in the temporary folder;
// where that name is taken by something else, the lock is not held, and the reason says where.
TEST_F(RunLockFixture, WithoutARuntimeFolderAFolderOfItsOwnInTheTemporaryFolder) {
    const fs::path tmp = folder.path() / "tmp";
    fs::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    const fs::path own = tmp / ("vexascr-" + std::to_string(geteuid()));
    const fs::path open = folder.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    struct Case {
        const char* name;
        const char* runtime;  // XDG_RUNTIME_DIR; null: unset
    };
    for (const Case c :
         {Case{"unset", nullptr}, Case{"relative", "runtime"},
          Case{"missing", "/nonexistent-runtime"}, Case{"open to all", open.c_str()}}) {
        SCOPED_TRACE(c.name);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtime);
        FlockRunLock lock(kKey);
        EXPECT_EQ(lock.acquire().outcome, RunLock::Outcome::Held);
        EXPECT_EQ(lock.path(), (own / RunLockFileName(kKey)).string());
        EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(open));
        lock.release();
    }

    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const fs::path elsewhere = folder.path() / "elsewhere";
    fs::create_directory(elsewhere);
    struct Taken {
        const char* name;
        std::function<void()> plant;
    };
    const Taken taken[] = {
        {"a link to a folder", [&] { fs::create_directory_symlink(elsewhere, own); }},
        {"another user's folder",
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::owner_all);
             if (chown(own.c_str(), 65534, 65534) != 0) {}
         }},
        {"a folder open to all",
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::all);
         }},
        {"a file", [&] { test::WriteWholeFile(own.string(), ""); }},
    };
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.name);
        fs::remove_all(own);
        t.plant();
        FlockRunLock lock(kKey);
        const RunLock::Result r = lock.acquire();
        EXPECT_EQ(r.outcome, RunLock::Outcome::Unavailable);
        EXPECT_EQ(r.detail, "cannot hold the saver's lock (" + own.string() +
                                " is not a folder of this user's alone); a second saver started "
                                "at the same moment may run too");
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "a file was made through the link";
        fs::remove_all(own);
    }
}

// The lock's descriptor is close-on-exec: a program the holder starts (not the guardian alone,
// which closes everything) does not hold it, and the lock goes with its holder.
TEST_F(RunLockFixture, AProgramItStartsDoesNotHoldIt) {
    FlockRunLock lock(kKey);
    ASSERT_EQ(lock.acquire().outcome, RunLock::Outcome::Held);
    const char* sleepPath = "/bin/sleep";
    test::Launch launch;
    launch.args = {sleepPath, "30"};
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    launch.ending = test::Ending::Kill;
    test::ChildProcess sleeper(std::move(launch));
    ASSERT_TRUE(sleeper.started());
    const pid_t child = sleeper.pid();
    // Once it runs sleep, whatever it kept across the exec is there to see.
    const fs::path sleepProgram = fs::canonical(sleepPath);
    bool execed = false;
    for (int i = 0; i < 500 && !execed; ++i) {
        std::error_code error;
        execed = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == sleepProgram;
        if (!execed) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(execed);
    bool holds = false;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error))
        holds = holds || fs::read_symlink(fd.path(), error) == lockFile();
    EXPECT_FALSE(holds) << "the child holds the lock file";
    lock.release();
    EXPECT_EQ(AcquiredElsewhere(kKey), Answer(RunLock::Outcome::Held)) << "the child kept it";
}

TEST(RunLockFileNameTest, EveryKeyGivesAPlainNameOfItsOwn) {
    struct Case {
        std::string key;
        std::string name;
    };
    for (const Case& c : {Case{"x11-:0", "vexascr-saver-x11-:0.lock"},
                          Case{"x11-localhost:10", "vexascr-saver-x11-localhost:10.lock"},
                          Case{"x11-/tmp/a b", "vexascr-saver-x11-%2Ftmp%2Fa%20b.lock"},
                          Case{"x11-\xFF%", "vexascr-saver-x11-%FF%25.lock"}}) {
        EXPECT_EQ(RunLockFileName(c.key), c.name) << c.key;
    }
    // A name no file system takes, or one that begins like . and ..: a hash, the same each time.
    for (const std::string& key : {std::string(10000, 'a'), std::string(".."), std::string()}) {
        const std::string name = RunLockFileName(key);
        EXPECT_EQ(name.size(), std::string("vexascr-saver-#0123456789abcdef.lock").size()) << name;
        EXPECT_EQ(name, RunLockFileName(key));
    }
    EXPECT_NE(RunLockFileName(std::string(10000, 'a')), RunLockFileName(std::string(10000, 'b')));
}

}  // namespace
}  // namespace vexa::posix
