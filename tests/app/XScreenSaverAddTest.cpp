// vexascr --xscreensaver-add on real files: the line goes into ~/.xscreensaver once, the file
// keeps its permissions and owner, a missing file is made from the defaults, and whatever may
// not be changed (read-only, no regular file, a link that is not the user's or leads nowhere) is
// left exactly as it was, with nothing left behind.
#include "app/XScreenSaverAdd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/XScreenSaverList.h"
#include "tests/support/Named.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

const std::string kGoesOn = R"(  GL:  "Morvane 3D Text"  vexascr --root  \n\)";
const std::string kList = "lock: False\nprograms: \\\n  maze --root \\n\\\n\ntimeout: 0:10:00\n";
const std::string kListed =
    "lock: False\nprograms: \\\n  maze --root \\n\\\n" + kGoesOn + "\n\ntimeout: 0:10:00\n";
const std::string kDefaults =
    "! the defaults\n*timeout: 0:10:00\n*programs: \\\n  maze --root \\n\\\n  GL: gltext --root "
    "\\n\n*lock: False\n";
// The defaults' list as the file's own, the saver's entry after its last one.
const std::string kDefaultsList =
    "programs: \\\n  maze --root \\n\\\n  GL: gltext --root \\n\\\n" + kGoesOn + "\n\n";

struct Outcome {
    int status = -1;
    std::string out, err;
};

class XScreenSaverAddTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok() && elsewhere_.ok());
        defaults_ = (elsewhere_.path() / "XScreenSaver").string();
        test::WriteWholeFile(defaults_, kDefaults);
    }

    std::string file() const { return (home_.path() / ".xscreensaver").string(); }

    Outcome Add(const std::vector<std::string>& defaults) {
        std::ostringstream out, err;
        Outcome run;
        run.status = AddToXScreenSaver(home_.path().string(), defaults, out, err);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    Outcome Add() { return Add({(elsewhere_.path() / "missing").string(), defaults_}); }

    // The names in a folder: nothing but what the test put there may stay behind.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }

    test::TempFolder home_{"vexa-xss-home"};
    test::TempFolder elsewhere_{"vexa-xss-elsewhere"};
    std::string defaults_;
};

TEST_F(XScreenSaverAddTest, AddsTheLineOnceAndKeepsTheFilesPermissions) {
    test::WriteWholeFile(file(), kList);
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);

    const Outcome first = Add();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_NE(first.out.find("Added \"Morvane 3D Text\""), std::string::npos) << first.out;
    EXPECT_EQ(test::ReadWholeFile(file()), kListed);
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(home_.path()), std::set<std::string>{".xscreensaver"});

    // Once is enough: the second time finds it and leaves the file alone, not even rewritten.
    const Outcome second = Add();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("already"), std::string::npos) << second.out;
    EXPECT_EQ(test::ReadWholeFile(file()), kListed);
    struct stat again {};
    ASSERT_EQ(::stat(file().c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, st.st_ino);
    EXPECT_EQ(again.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(again.st_mtim.tv_sec, st.st_mtim.tv_sec);
}

TEST_F(XScreenSaverAddTest, ALineTurnedOffStaysOff) {
    const std::string off = "programs: \\\n- GL: vexascr --root \\n\\\n\n";
    test::WriteWholeFile(file(), off);
    const Outcome run = Add();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("turned off"), std::string::npos) << run.out;
    EXPECT_EQ(test::ReadWholeFile(file()), off);
}

TEST_F(XScreenSaverAddTest, AMissingFileIsMadeFromTheDefaultsList) {
    const mode_t old = ::umask(022);
    const Outcome run = Add();
    ::umask(old);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Made " + file()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(defaults_), std::string::npos) << run.out;
    const std::string made = test::ReadWholeFile(file());
    // Comments first, then the list: every stock hack, the saver after them, nothing else.
    ASSERT_GE(made.size(), kDefaultsList.size());
    EXPECT_EQ(made.substr(made.size() - kDefaultsList.size()), kDefaultsList);
    std::istringstream head(made.substr(0, made.size() - kDefaultsList.size()));
    for (std::string line; std::getline(head, line);)
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;
    EXPECT_EQ(xss::OtherResources(made), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Names(home_.path()), std::set<std::string>{".xscreensaver"});
    EXPECT_EQ(Add().status, 0);
    EXPECT_EQ(test::ReadWholeFile(file()), made);
}

TEST_F(XScreenSaverAddTest, WithoutTheDefaultsNothingIsMade) {
    const Outcome run = Add({(elsewhere_.path() / "missing").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is XScreenSaver installed?"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(Names(home_.path()).empty());

    // Nor from defaults that hold no list.
    test::WriteWholeFile(defaults_, "*timeout: 0:10:00\n");
    const Outcome empty = Add({defaults_});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("hold no list"), std::string::npos) << empty.err;
    EXPECT_FALSE(fs::exists(file()));
}

// A file of settings with no list of its own: XScreenSaver's defaults' list goes at its end, so
// that it lists every stock hack and the saver; what was there stays the same bytes.
struct NoListCase {
    const char* name;
    std::string file;
};
void PrintTo(const NoListCase& c, std::ostream* os) { *os << c.name; }

class XScreenSaverAddNoListTest : public XScreenSaverAddTest,
                                  public ::testing::WithParamInterface<NoListCase> {};

TEST_P(XScreenSaverAddNoListTest, GetsTheDefaultsListAtItsEnd) {
    const std::string before = GetParam().file;
    test::WriteWholeFile(file(), before);
    const Outcome run = Add();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string after = test::ReadWholeFile(file());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(after.size() - kDefaultsList.size()), kDefaultsList);
    EXPECT_EQ(xss::OtherResources(after), xss::OtherResources(before));
    EXPECT_EQ(xss::ListedEntries(after), xss::ListedEntries(kDefaultsList));
}

INSTANTIATE_TEST_SUITE_P(
    Files, XScreenSaverAddNoListTest,
    ::testing::Values(NoListCase{"Settings", "lock: False\ntimeout: 0:05:00\n"},
                      NoListCase{"NoNewLineAtTheEnd", "lock: False\ntimeout: 0:05:00"},
                      // Its last line goes on: the list must not become part of it.
                      NoListCase{"LastLineGoesOn", "lock: False\ntextLiteral: Hello \\\n"},
                      NoListCase{"Empty", ""}),
    test::Named());

// What may not be changed: the command says so in one line, with status 1, and leaves it, and the
// folder, exactly as they were.
struct RefusedCase {
    const char* name;
    std::function<void(const fs::path& home, const fs::path& elsewhere)> make;
    const char* said;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class XScreenSaverAddRefusedTest : public XScreenSaverAddTest,
                                   public ::testing::WithParamInterface<RefusedCase> {};

// What a folder holds, file by file: its kind and its bytes, or where a link leads.
std::string Snapshot(const fs::path& folder) {
    std::string all;
    for (const auto& e : fs::directory_iterator(folder)) {
        all += e.path().filename().string() + ":";
        if (e.is_symlink()) all += "link->" + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) all += "file:" + test::ReadWholeFile(e.path().string());
        else all += "other";
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        all += ":" + std::to_string(st.st_mode) + "\n";
    }
    return all;
}

TEST_P(XScreenSaverAddRefusedTest, LeavesItAsItWas) {
    GetParam().make(home_.path(), elsewhere_.path());
    const std::string home = Snapshot(home_.path()), elsewhere = Snapshot(elsewhere_.path());
    const Outcome run = Add();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vexascr: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(home_.path()), home);
    EXPECT_EQ(Snapshot(elsewhere_.path()), elsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Files, XScreenSaverAddRefusedTest,
    ::testing::Values(
        RefusedCase{"ReadOnly",
                    [](const fs::path& home, const fs::path&) {
                        test::WriteWholeFile((home / ".xscreensaver").string(), kList);
                        ::chmod((home / ".xscreensaver").c_str(), 0444);
                    },
                    "is read-only"},
        RefusedCase{"AFolder",
                    [](const fs::path& home, const fs::path&) {
                        fs::create_directory(home / ".xscreensaver");
                    },
                    "is no regular file"},
        RefusedCase{"AFifo",
                    [](const fs::path& home, const fs::path&) {
                        ::mkfifo((home / ".xscreensaver").c_str(), 0600);
                    },
                    "is no regular file"},
        RefusedCase{"ALinkToNothing",
                    [](const fs::path& home, const fs::path& elsewhere) {
                        fs::create_symlink(elsewhere / "gone", home / ".xscreensaver");
                    },
                    "is a link to nothing"},
        RefusedCase{"ALinkToAFolder",
                    [](const fs::path& home, const fs::path& elsewhere) {
                        fs::create_directory(elsewhere / "folder");
                        fs::create_symlink(elsewhere / "folder", home / ".xscreensaver");
                    },
                    "is no regular file"},
        RefusedCase{"ALinkToAReadOnlyFile",
                    [](const fs::path& home, const fs::path& elsewhere) {
                        test::WriteWholeFile((elsewhere / "kept").string(), kList);
                        ::chmod((elsewhere / "kept").c_str(), 0400);
                        fs::create_symlink(elsewhere / "kept", home / ".xscreensaver");
                    },
                    "is read-only"}),
    test::Named());

TEST_F(XScreenSaverAddTest, WithoutAHomeNothingIsChanged) {
    std::ostringstream out, err;
    EXPECT_EQ(AddToXScreenSaver("", {defaults_}, out, err), 1);
    EXPECT_EQ(err.str(), "vexascr: HOME is not set, so there is no ~/.xscreensaver to change\n");
}

// A link of the user's own, to settings kept elsewhere: the file it leads to gets the line, the
// link stays where it leads.
TEST_F(XScreenSaverAddTest, FollowsTheUsersOwnLink) {
    const fs::path kept = elsewhere_.path() / "xscreensaver";
    test::WriteWholeFile(kept.string(), kList);
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    fs::create_symlink(kept, file());

    const Outcome run = Add();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("a link to " + kept.string()), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), kept);
    EXPECT_EQ(test::ReadWholeFile(kept.string()), kListed);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(home_.path()), std::set<std::string>{".xscreensaver"});
    EXPECT_EQ(Names(elsewhere_.path()), (std::set<std::string>{"XScreenSaver", "xscreensaver"}));
}

// Who the file and the link belong to can only be tried as root, which may give them away.
constexpr uid_t kSomeoneElse = 65534;

TEST_F(XScreenSaverAddTest, ALinkThatSomeoneElseMadeIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user's";
    const fs::path target = elsewhere_.path() / "target";
    test::WriteWholeFile(target.string(), kList);
    fs::create_symlink(target, file());
    ASSERT_EQ(::lchown(file().c_str(), kSomeoneElse, kSomeoneElse), 0);

    const Outcome run = Add();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a link that another user made"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadWholeFile(target.string()), kList);
}

TEST_F(XScreenSaverAddTest, RootKeepsTheFilesOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    test::WriteWholeFile(file(), kList);
    ASSERT_EQ(::chown(file().c_str(), kSomeoneElse, kSomeoneElse), 0);

    const Outcome run = Add();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadWholeFile(file()), kListed);
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kSomeoneElse);
    EXPECT_EQ(st.st_gid, kSomeoneElse);
}

}  // namespace
}  // namespace vexa
