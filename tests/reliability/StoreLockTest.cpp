// What a writer killed in the middle of a save leaves beside the settings file must never hold up
// the next save, nor pile up. Each case is a small fixture of such remnants; the next save has
// to go through at once (a save that waits for the remnant to grow old enough takes half a
// minute) and leave the file alone in its folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "platform/posix/IniSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitStatus.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kApp = "Morvane Vexa SS";

// Runs body in a forked child: its status once it ends within timeout; nullopt, the child
// killed, when not.
std::optional<int> RunWithin(const std::function<int()>& body, std::chrono::milliseconds timeout) {
    test::Launch launch;
    launch.body = body;
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    launch.ending = test::Ending::Kill;
    test::ChildProcess child(std::move(launch));
    return child.waitFor(timeout);
}

std::string HostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// A PID that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
    test::Launch launch;
    launch.body = [] { return 0; };
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    test::ChildProcess child(std::move(launch));
    child.waitFor(10s);
    return child.pid();
}

// The lock file of a writer that got as far as writing who it is (Qt's lock file layout).
std::string LockOf(pid_t pid, const std::string& program) {
    return std::to_string(pid) + "\n" + program + "\n" + HostName() + "\n";
}

struct Remnant {
    const char* name;
    const char* lock;    // content of "<file>.lock", or nullptr for none
    const char* rmlock;  // content of "<file>.lock.rmlock", or nullptr for none
};

// "$DEAD" is replaced by the lock of a writer that has died, "$LIVE" by one that names a running
// process of the same program, as after a killed writer's PID has been given to a new one.
const Remnant kRemnants[] = {
    {"EmptyLockOfAWriterKilledRightAfterMakingIt", "", nullptr},
    {"LockOfAKilledWriter", "$DEAD", nullptr},
    {"KilledWhileTakingAwayTheLockOfAKilledWriter", "$DEAD", ""},
    {"KilledHalfWayThroughThat", "$DEAD", "$DEAD"},
    {"LockOfAKilledWriterWhosePidNowRunsTheSameProgram", "$LIVE", nullptr},
};

void PrintTo(const Remnant& remnant, std::ostream* out) { *out << remnant.name; }

class StoreLockTest : public ::testing::TestWithParam<Remnant> {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.ok()); }

    void put(const std::string& path, const char* content) {
        if (!content) return;
        std::string text = content;
        if (text == "$DEAD") text = LockOf(DeadPid(), "vexascr");
        // This test program is running, under its own name.
        if (text == "$LIVE") text = LockOf(getpid(), ProgramName());
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string ProgramName() {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        return fs::path(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0)).filename();
    }

    test::TempFolder folder_{"vexa-store-lock"};
};

TEST_P(StoreLockTest, NextSaveGoesThroughAtOnce) {
    posix::IniSettingsStore store(folder_.path().string());
    store.save(kApp, "Settings - Advanced", "Speed", "4");
    const std::string file = store.filePath(kApp);
    put(file + ".lock", GetParam().lock);
    put(file + ".lock.rmlock", GetParam().rmlock);

    // The save runs in a child, so that a save that waits is seen and stopped, not sat out.
    const std::optional<int> ended = RunWithin(
        [&] {
            try {
                posix::IniSettingsStore writer(folder_.path().string());
                writer.save(kApp, "Settings - Advanced", "Speed", "7");
            } catch (...) {
                return 1;
            }
            return 0;
        },
        5s);
    ASSERT_TRUE(ended) << "the save still waits 5 s later";
    const int status = *ended;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", "?"), "7");
    // The remnants are gone with the save, and nothing new is left beside the file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{fs::path(file).filename()});
}

// A scratch settings folder, with a second folder beside it standing for everything outside.
class StoreFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.ok());
        fs::create_directories(folder());
        fs::create_directories(outside());
    }

    fs::path folder() const { return root_.path() / "config"; }
    fs::path outside() const { return root_.path() / "elsewhere"; }
    static void Write(const fs::path& path, const std::string& text, long secondsFromNow = 0) {
        std::ofstream(path, std::ios::binary) << text;
        fs::last_write_time(
            path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> outsideNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outside()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder root_{"vexa-store-files"};
};

// A save killed at any point leaves its remnants only in its saving folder ("<file>.saving"):
// the next save takes that folder away, and nothing else in the settings folder, whatever its
// name or age: a user's "<file>.backup" written just now, names of six letters or digits, the
// copies and marks that older versions left.
TEST_F(StoreFolders, TheNextSaveTakesAwayOnlyWhatAKilledSaveLeftInItsSavingFolder) {
    posix::IniSettingsStore store(folder().string());
    store.save(kApp, "Settings - General", "Red", "0");
    const std::string name = fs::path(store.filePath(kApp)).filename();
    const fs::path saving = folder() / (name + ".saving");
    fs::create_directories(saving);
    const std::string body = "[Settings%20-%20General]\nRed=1\n";
    // What a save killed inside Qt's write leaves: the old file's second name, the new copy, the
    // lock file.
    for (const char* n : {".4242-1", ".4242-1.iYlOtQ", ".4242-1.lock"})
        Write(saving / (name + n), body);
    const std::vector<std::string> users = {name + ".backup", name + ".Q1w2E3", name + ".iYlOtQ",
                                            name + ".A1b2C3", name + ".later1", "Other.ini.iYlOtQ",
                                            "user.reg"};
    for (const auto& n : users) Write(folder() / n, "kept: " + n);

    store.save(kApp, "Settings - General", "Red", "1");
    EXPECT_FALSE(fs::exists(saving)) << "the killed save's remnants are left";
    for (const auto& n : users) {
        EXPECT_TRUE(fs::exists(folder() / n)) << n << " was deleted";
        if (fs::exists(folder() / n)) {
            EXPECT_EQ(Read(folder() / n), "kept: " + n);
        }
    }
    EXPECT_EQ(store.get(kApp, "Settings - General", "Red", "?"), "1");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), users.size() + 1) << "a save left something beside the file";
}

// Links at the names a save makes, planted before it or swapped in while saves run, never lead
// a save to a file outside the settings folder: nothing there is made, written or truncated.
struct PlantedLink {
    const char* name;
    const char* target;  // under the outside folder; "" is the outside folder itself
};

void PrintTo(const PlantedLink& link, std::ostream* out) { *out << link.name; }

class StoreLinkTest : public StoreFolders, public ::testing::WithParamInterface<PlantedLink> {};

const PlantedLink kLinks[] = {
    {"SavingNameToAMissingFile", "made-by-a-save"},
    {"SavingNameToAnUnrelatedFile", "victim"},
    {"SavingNameToAFolderElsewhere", ""},
};

TEST_P(StoreLinkTest, ASaveTouchesNothingOutsideTheSettingsFolder) {
    posix::IniSettingsStore store(folder().string());
    store.save(kApp, "Settings - General", "Red", "0");
    const std::string name = fs::path(store.filePath(kApp)).filename();
    Write(outside() / "victim", "a user's file");
    fs::create_symlink(outside() / GetParam().target, folder() / (name + ".saving"));

    store.save(kApp, "Settings - General", "Red", "1");
    EXPECT_EQ(store.get(kApp, "Settings - General", "Red", "?"), "1");
    EXPECT_EQ(outsideNames(), std::vector<std::string>{"victim"});
    EXPECT_EQ(Read(outside() / "victim"), "a user's file");
}

INSTANTIATE_TEST_SUITE_P(Links, StoreLinkTest, ::testing::ValuesIn(kLinks),
                         [](const auto& link) { return std::string(link.param.name); });

TEST_F(StoreFolders, LinksSwappedInWhileSavesRunLeadNowhere) {
    posix::IniSettingsStore store(folder().string());
    store.save(kApp, "Settings - General", "Red", "0");
    const std::string name = fs::path(store.filePath(kApp)).filename();
    Write(outside() / "victim", "a user's file");
    const fs::path saving = folder() / (name + ".saving");
    std::atomic<bool> stop{false};
    // Puts a link at the saving folder's name whenever it is free, and links into that folder
    // at the names a save of this process makes next, all the time.
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ignored;
            fs::create_symlink(outside() / "victim", saving, ignored);
            for (int n = 1; n <= 300; ++n)
                fs::create_symlink(outside() / "victim",
                                   saving / (name + "." + std::to_string(getpid()) + "-" +
                                             std::to_string(n) + ".lock"),
                                   ignored);
            fs::remove(saving, ignored);
            std::this_thread::sleep_for(200us);
        }
    });
    int saved = 0;
    std::string last = "0";
    for (int i = 0; i < 200; ++i) {
        try {
            store.save(kApp, "Settings - General", "Red", std::to_string(i));
            last = std::to_string(i);
            ++saved;
        } catch (const Failure&) {
            // a save that finds its names taken fails; the store stays as it was
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outsideNames(), std::vector<std::string>{"victim"});
    EXPECT_EQ(Read(outside() / "victim"), "a user's file");
    std::printf("saves tried 200, went through %d\n", saved);
    EXPECT_EQ(store.get(kApp, "Settings - General", "Red", "?"), last);
}

// A settings file that is no regular file (a FIFO, a folder, a link to a device) is a clear store
// failure at once, for a read and for a save, and nothing is written in its place.
struct OddFile {
    const char* name;
    void (*make)(const fs::path&);
};

void PrintTo(const OddFile& odd, std::ostream* out) { *out << odd.name; }

const OddFile kOddFiles[] = {
    {"Fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"Folder", [](const fs::path& p) { fs::create_directories(p); }},
    {"LinkToAnEndlessDevice", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
};

class StoreOddFileTest : public StoreFolders, public ::testing::WithParamInterface<OddFile> {};

TEST_P(StoreOddFileTest, ReadAndSaveFailAtOnce) {
    posix::IniSettingsStore store(folder().string());
    const fs::path file = store.filePath(kApp);
    GetParam().make(file);
    // In a child, so that one that blocks is seen and stopped.
    const std::optional<int> ended = RunWithin(
        [&] {
            int failures = 0;
            for (int round = 0; round < 2; ++round) {
                try {
                    (void)store.get(kApp, "Settings - Advanced", "Speed", "9");
                } catch (const Failure& f) {
                    failures += f.kind() == FailureKind::Store;
                }
                try {
                    store.save(kApp, "Settings - Advanced", "Speed", "4");
                } catch (const Failure& f) {
                    failures += f.kind() == FailureKind::Store;
                }
            }
            return failures;
        },
        3s);
    ASSERT_TRUE(ended) << "the store blocks on the file";
    const int status = *ended;
    ASSERT_TRUE(WIFEXITED(status)) << test::DescribeStatus(status);
    EXPECT_EQ(WEXITSTATUS(status), 4) << "every read and save is a store failure";
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)))
        << "something was written in its place";
}

INSTANTIATE_TEST_SUITE_P(OddFiles, StoreOddFileTest, ::testing::ValuesIn(kOddFiles),
                         [](const auto& odd) { return std::string(odd.param.name); });

// Another program holding the folder's lock (flock DIR sleep 60): a save waits a few seconds,
// then fails as a failed write does; the store is unchanged, and the next save after the lock is
// let go goes through.
TEST_F(StoreFolders, ASaveWaitsForAForeignLockAFewSecondsThenFailsWithTheStoreUnchanged) {
    posix::IniSettingsStore store(folder().string());
    store.save(kApp, "Settings - Advanced", "Speed", "4");
    const std::string before = Read(store.filePath(kApp));
    const int held = open(folder().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // A lock of another open file description: as another process's.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const auto started = std::chrono::steady_clock::now();
    try {
        store.save(kApp, "Settings - Advanced", "Speed", "7");
        ADD_FAILURE() << "the save went through a held lock";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Store);
        EXPECT_NE(std::string(f.what()).find("locked"), std::string::npos) << f.what();
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 1s);
    EXPECT_LE(waited, 5s);
    EXPECT_EQ(Read(store.filePath(kApp)), before);
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", "?"), "4");
    close(held);
    store.save(kApp, "Settings - Advanced", "Speed", "7");
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", "?"), "7");
}

INSTANTIATE_TEST_SUITE_P(Remnants, StoreLockTest, ::testing::ValuesIn(kRemnants),
                         [](const auto& remnant) { return std::string(remnant.param.name); });

}  // namespace
}  // namespace vexa
