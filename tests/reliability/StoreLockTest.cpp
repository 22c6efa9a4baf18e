// What a writer killed in the middle of a save leaves beside the settings file must never hold up
// the next save, nor pile up. Each case is a small fixture of such remnants; the next save has
// to go through at once (a save that waits for the remnant to grow old enough takes half a
// minute) and leave the file alone in its folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/IniSettingsStore.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kApp = "Morvane Vexa SS";

std::string HostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// A PID that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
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
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexa-store-lock.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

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

    fs::path folder_;
};

TEST_P(StoreLockTest, NextSaveGoesThroughAtOnce) {
    x11::IniSettingsStore store(folder_.string());
    store.save(kApp, "Settings - Advanced", "Speed", "4");
    const std::string file = store.filePath(kApp);
    put(file + ".lock", GetParam().lock);
    put(file + ".lock.rmlock", GetParam().rmlock);

    // The save runs in a child, so that a save that waits is seen and stopped, not sat out.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            x11::IniSettingsStore writer(folder_.string());
            writer.save(kApp, "Settings - Advanced", "Speed", "7");
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the save still waits 5 s later";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", "?"), "7");
    // The remnants are gone with the save, and nothing new is left beside the file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{fs::path(file).filename()});
}

// A writer killed after writing the new copy of the file and before putting it in place leaves
// that copy, and the mark of its unfinished save. The next save takes away the copies written
// during that save, and nothing else that lives in the folder.
TEST(StoreCopiesTest, CopiesOfAKilledSaveGoWithTheNextSaveAndNothingElse) {
    std::string pattern = (fs::temp_directory_path() / "vexa-store-copies.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    x11::IniSettingsStore store(folder.string());
    store.save(kApp, "Settings - General", "Red", "0");
    const std::string name = fs::path(store.filePath(kApp)).filename();
    auto make = [&](const std::string& n, long secondsFromNow) {
        std::ofstream(folder / n) << "[Settings%20-%20General]\nRed=1\n";
        const auto when = fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow);
        fs::last_write_time(folder / n, when);
    };
    // Before the killed save: a user's copies, one even named like a copy.
    make(name + ".backup", -60);
    make(name + ".Q1w2E3", -60);
    make(name + ".saving", 0);  // the mark of the save that was killed
    // During it: its copies.
    const std::vector<std::string> copies = {name + ".iYlOtQ", name + ".A1b2C3"};
    for (const auto& n : copies) make(n, 0);
    // After it: a user's copy made a minute later, and files that are no copy of this file.
    const std::vector<std::string> others = {name + ".backup", name + ".Q1w2E3", name + ".later1",
                                             name + ".iYlOt", name + ".iYlOt-Q", "Other.ini.iYlOtQ",
                                             "user.reg"};
    make(name + ".later1", 60);
    for (const char* n : {".iYlOt", ".iYlOt-Q"}) make(name + n, 0);
    make("Other.ini.iYlOtQ", 0);
    make("user.reg", 0);

    store.save(kApp, "Settings - General", "Red", "1");
    for (const auto& n : copies) EXPECT_FALSE(fs::exists(folder / n)) << n;
    EXPECT_FALSE(fs::exists(folder / (name + ".saving")));
    for (const auto& n : others) EXPECT_TRUE(fs::exists(folder / n)) << n;
    EXPECT_EQ(store.get(kApp, "Settings - General", "Red", "?"), "1");

    // Without the mark of a killed save, nothing named like a copy is anyone's to take away.
    make(name + ".Z9y8X7", 0);
    store.save(kApp, "Settings - General", "Red", "2");
    EXPECT_TRUE(fs::exists(folder / (name + ".Z9y8X7")));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Remnants, StoreLockTest, ::testing::ValuesIn(kRemnants),
                         [](const auto& remnant) { return std::string(remnant.param.name); });

}  // namespace
}  // namespace vexa
