/*
 * Runs the INI settings store and the config folder lookup against real files in a temporary
 * folder. The fixture points XDG_CONFIG_HOME at that folder before a test builds its store, so
 * saves land in one known file that the tests also read or write as raw text. Most checks save
 * through one store and read back with get, passing a default that differs from the expected value
 * so that a lost entry shows. Further cases cover damaged files, blocked paths, refused names,
 * quick rewrites and two processes writing at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/Failure.h"
#include "platform/posix/ConfigFolder.h"
#include "platform/posix/IniSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitStatus.h"

namespace vexa::posix {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempFolder;

// Also the stem of the file name: file() and the folder listing further down spell it out, so a
// change here must be made there too.
constexpr const char* kApp = "Morvane Vexa SS";

struct StoreFixture : ::testing::Test {
    TempFolder config;
    // Must stay below config: members are built in order of declaration, and this one reads
    // config's path. Destruction runs the other way, so the folder outlives the variable that
    // names it.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    std::string file() const { return config.path().string() + "/vexascr/Morvane Vexa SS.ini"; }
};

TEST_F(StoreFixture, EveryTextComesBackExactly) {
    // Mostly texts an INI reader could take for syntax: outer blanks, commas that make lists,
    // quotes, comment signs, escapes, section brackets and Qt's own @ forms. The byte order mark
    // literals are split because a hex escape runs on through hex digits: the "b" of "byte" would
    // otherwise join \xBF.
    const std::vector<std::string> texts = {"30",
                                            "",
                                            " lead and trail ",
                                            "  ",
                                            "a, b",
                                            ",",
                                            "\"quoted\"",
                                            "x=y",
                                            "100%",
                                            "a;b",
                                            "#hash",
                                            "back\\slash",
                                            "C:\\dir\\",
                                            "Grüße ☃ 日本",
                                            "@Invalid()",
                                            "@Variant(x)",
                                            "tab\there",
                                            "line\nbreak",
                                            "cr\r\nlf",
                                            "[Section]",
                                            "\\n",
                                            "folder with blanks/x",
                                            "\xEF\xBB\xBF"
                                            "byte order mark first",
                                            "\x1b\xEF\xBB\xBF"
                                            "[after an escape",
                                            "in \xEF\xBB\xBF"
                                            "the middle"};
    {
        // The writer is destroyed at the end of this block, so the reader below cannot lean on
        // anything it still held.
        IniSettingsStore store;
        for (std::size_t i = 0; i < texts.size(); ++i)
            store.save(kApp, "Settings - General", "Key " + std::to_string(i), texts[i]);
    }
    IniSettingsStore reader;  // a later process reads the file afresh
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reader.get(kApp, "Settings - General", "Key " + std::to_string(i), "missing"),
                  texts[i])
            << "text " << i;
}

TEST_F(StoreFixture, MissingEntriesGiveTheDefaultAndEmptyIsNotMissing) {
    IniSettingsStore store;
    EXPECT_EQ(store.get(kApp, "Settings - General", "Text TotSec", "30"), "30") << "no file yet";
    EXPECT_FALSE(fs::exists(file())) << "reading makes no file";
    store.save(kApp, "Settings - General", "Blue", "");
    // The default "1" tells the two cases apart: a stored empty text comes back as "", while a
    // store that took empty for missing would answer "1".
    EXPECT_EQ(store.get(kApp, "Settings - General", "Blue", "1"), "");
    EXPECT_EQ(store.get(kApp, "Settings - General", "Green", "1"), "1");
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Blue", "d"), "d") << "sections are apart";
    EXPECT_EQ(store.get("Another App", "Settings - General", "Blue", "d"), "d");
}

TEST_F(StoreFixture, SectionsAndKeysAreKeptApartAndWritesReplace) {
    IniSettingsStore store;
    store.save(kApp, "Settings - General", "Speed", "1");
    store.save(kApp, "Settings - Advanced", "Speed", "2");
    store.save(kApp, "App General", "Version", "2.0");
    store.save(kApp, "Settings - Advanced", "Speed", "9");
    store.save(kApp, "Settings - Advanced", "3D Effect", "7");
    EXPECT_EQ(store.get(kApp, "Settings - General", "Speed", ""), "1");
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", ""), "9");
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "3D Effect", ""), "7");
    EXPECT_EQ(store.get(kApp, "App General", "Version", ""), "2.0");
    EXPECT_EQ(store.get(kApp, "settings - advanced", "Speed", "none"), "none")
        << "names are exact, capitals included";
}

TEST_F(StoreFixture, FileLivesInTheUserConfigFolderAndHoldsNothingElse) {
    IniSettingsStore store;
    store.save(kApp, "Settings - General", "Text TotSec", "60");
    EXPECT_EQ(store.filePath(kApp), file());
    ASSERT_TRUE(fs::is_regular_file(file()));
    const std::string text = test::ReadWholeFile(file());
    // Looks at the raw text because a get would decode the names again and hide how they are
    // written: a blank becomes %20 in sections and keys alike.
    EXPECT_NE(text.find("[Settings%20-%20General]"), std::string::npos) << text;
    EXPECT_NE(text.find("Text%20TotSec=60"), std::string::npos) << text;
    // The new file replaced the old one whole: no temporary or lock file stays behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(config.path().string() + "/vexascr"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Morvane Vexa SS.ini"});
}

TEST_F(StoreFixture, HandWrittenPlainNamesAreReadToo) {
    fs::create_directories(config.path().string() + "/vexascr");
    // Unlike the store's own output, the names have bare blanks and one "=" has blanks around it,
    // which must not end up in the value. "1, 2" has to return as one text, not as a list cut at
    // the comma.
    test::WriteWholeFile(file(), "[Settings - Advanced]\nSpeed = 4\n3D Effect=1, 2\n");
    IniSettingsStore store;
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Speed", ""), "4");
    EXPECT_EQ(store.get(kApp, "Settings - Advanced", "3D Effect", ""), "1, 2");
}

TEST_F(StoreFixture, DamagedFileGivesWhatCanBeReadAndKeepsItsLinesAcrossASave) {
    fs::create_directories(config.path().string() + "/vexascr");
    // The explicit length cuts the literal: 20 bytes of header line, 7 of "Blue=0" and its line
    // end, then only \x01 and \xff. The file thus ends inside a line, without a line end.
    const std::string damaged("[Settings - General\nBlue=0\n\x01\xff\xfe=\n", 29);
    test::WriteWholeFile(file(), damaged);
    IniSettingsStore store;
    EXPECT_NO_THROW(store.get(kApp, "Settings - General", "Blue", "1"));
    store.save(kApp, "Settings - General", "Red", "0");
    EXPECT_EQ(store.get(kApp, "Settings - General", "Red", "1"), "0");
    // The header lacks its "]", yet Blue still counts as part of the section: "0" comes from the
    // file, "1" would be the default.
    EXPECT_EQ(store.get(kApp, "Settings - General", "Blue", "1"), "0");
    // The old bytes stay untouched. The save first ends the unfinished last line, hence the "\n"
    // before Red, and adds no second header.
    EXPECT_EQ(test::ReadWholeFile(file()), damaged + "\nRed=0");
}

// A header broken by a line continuation, then the same section whole: the entry in it reads
// the same before a save as the save keeps it.
TEST_F(StoreFixture, DamagedFileReadsAsTheNextSaveWritesIt) {
    fs::create_directories(config.path().string() + "/vexascr");
    test::WriteWholeFile(file(), "[App%20General\\\n\x01\n[App%20General]\nVersion=2.0\n");
    IniSettingsStore store;
    EXPECT_EQ(store.get(kApp, "Settings - General", "Blue", "1"), "1");
    EXPECT_EQ(store.get(kApp, "App General", "Version", "missing"), "2.0");
    // Saves to a different section, so that Version can only survive if the rewrite carries over
    // entries it was not asked about.
    store.save(kApp, "Settings - General", "Text Sec", "5");
    EXPECT_EQ(store.get(kApp, "App General", "Version", "missing"), "2.0");
}

TEST_F(StoreFixture, UnreadableOrUnwritableStoreIsAStoreFailure) {
    // A folder where the file should be: root reads through file modes, not through this.
    fs::create_directories(file());
    IniSettingsStore store;
    // Demands a Failure of kind Store. An exception of another type passes through and fails the
    // test in GoogleTest itself.
    auto expectStoreFailure = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Store) << f.what();
        }
    };
    expectStoreFailure([&] { store.get(kApp, "Settings - General", "Blue", "1"); });
    expectStoreFailure([&] { store.save(kApp, "Settings - General", "Blue", "1"); });

    // A file where the program's folder should be.
    TempFolder other;
    test::WriteWholeFile(other.path().string() + "/vexascr", "not a folder");
    ScopedEnv xdg2("XDG_CONFIG_HOME", other.path().c_str());
    IniSettingsStore blocked;
    // Reading and writing differ here: with no folder to look in, get answers the default as for a
    // missing file, while save has nowhere to write and must fail.
    EXPECT_EQ(blocked.get(kApp, "Settings - General", "Blue", "1"), "1");
    expectStoreFailure([&] { blocked.save(kApp, "Settings - General", "Blue", "0"); });
}

TEST_F(StoreFixture, NamesWithGroupSeparatorsAreRefused) {
    IniSettingsStore store;
    // Each bad name is tried as a section in save and as a key in get. The empty name is refused
    // like the two separators.
    for (const char* bad : {"a/b", "a\\b", ""}) {
        EXPECT_THROW(store.save(kApp, bad, "k", "v"), Failure) << bad;
        EXPECT_THROW(store.get(kApp, "s", bad, "d"), Failure) << bad;
    }
}

// Saves follow each other within a millisecond, each of the same size: every get still reads
// the file as it is now, not a copy Qt kept of the one before.
TEST_F(StoreFixture, EveryGetRightAfterASaveReadsThatSave) {
    IniSettingsStore store;
    int stale = 0;
    for (int i = 0; i < 300; ++i) {
        // One digit keeps the file's size constant, and neighbouring rounds always differ (round 9
        // writes "9", round 10 writes "0"), so an outdated read cannot pass for a fresh one.
        const std::string text = std::to_string(i % 10);
        store.save(kApp, "Settings - Advanced", "Speed", text);
        stale += store.get(kApp, "Settings - Advanced", "Speed", "?") != text;
    }
    EXPECT_EQ(stale, 0);
}

TEST_F(StoreFixture, OverlappingWritersInTwoProcessesLoseNothing) {
    constexpr int kRounds = 40;
    test::Launch launch;
    // Exceptions become exit status 1, since the parent can learn of a failed save only through
    // the status.
    launch.body = [] {
        try {
            IniSettingsStore store;
            for (int i = 0; i < kRounds; ++i)
                store.save(kApp, "Settings - General", "Child " + std::to_string(i),
                           std::to_string(i));
        } catch (...) {
            return 1;
        }
        return 0;
    };
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    test::ChildProcess child(std::move(launch));
    ASSERT_TRUE(child.started());
    IniSettingsStore store;
    for (int i = 0; i < kRounds; ++i) {
        // Parent and child write different sections of the same file, so a save that rewrote it
        // from an outdated copy would drop the other's entries. "Parent 0" is saved before the
        // first get, so "?" there means a broken read.
        store.save(kApp, "Settings - Advanced", "Parent " + std::to_string(i), std::to_string(i));
        // A reader in the middle of the other's writes always finds a whole file.
        EXPECT_EQ(store.get(kApp, "Settings - Advanced", "Parent 0", "?"), "0");
    }
    // The child must have ended before the final check, or keys it has yet to save would count as
    // lost.
    const std::optional<int> ended = child.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(ended) << "the child's saves still ran a minute later";
    const int status = *ended;
    // The exit code means something only after a normal exit, so this check has to come before
    // WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status)) << test::DescribeStatus(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    IniSettingsStore reader;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(reader.get(kApp, "Settings - General", "Child " + std::to_string(i), "lost"),
                  std::to_string(i));
        EXPECT_EQ(reader.get(kApp, "Settings - Advanced", "Parent " + std::to_string(i), "lost"),
                  std::to_string(i));
    }
}

TEST(ConfigFolderTest, XdgConfigHomeElseDotConfig) {
    TempFolder home;
    ScopedEnv h("HOME", home.path().c_str());
    {
        // An absolute value is returned as it stands; HOME plays no part.
        ScopedEnv x("XDG_CONFIG_HOME", "/somewhere/else");
        EXPECT_EQ(UserConfigFolder(), "/somewhere/else");
    }
    {
        ScopedEnv x("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(UserConfigFolder(), home.path().string() + "/.config");
        // The program's folder is the user's one plus "vexascr", the same subfolder the fixture's
        // file() expects.
        EXPECT_EQ(ProgramConfigFolder(), home.path().string() + "/.config/vexascr");
    }
    {
        ScopedEnv x("XDG_CONFIG_HOME", "relative/path");
        EXPECT_EQ(UserConfigFolder(), home.path().string() + "/.config")
            << "a relative value is ignored";
    }
}

}  // namespace
}  // namespace vexa::posix
