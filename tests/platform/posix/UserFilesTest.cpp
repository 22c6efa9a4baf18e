// The user's files on disk: only a regular file within the size asked for is read, and nothing
// at the name (a FIFO without a writer, a device that never ends, a folder) can stall or flood
// the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/posix/DiskUserFiles.h"
#include "tests/support/Named.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa::posix {
namespace {

using Status = FileContents::Status;
using test::TempFolder;

// Small enough that both sides of the limit are cheap to build: 64 bytes must be read whole, while
// 65 must come back as TooLarge.
constexpr std::size_t kMax = 64;

// One thing that can lie at a path, and what read() must say of it. The path comes from a function
// because the cases are built before the fixture's folder exists.
struct ReadCase {
    const char* name;
    // Makes what lies at the path and gives the path to read.
    std::function<std::string(const std::string& folder)> make;
    Status status;
    // Compared whole except for Unreadable; Read, Missing and TooLarge expect it empty.
    std::string what;   // the kind for NotAFile; part of the reason for Unreadable
    // Empty for every status but Read, so a refused file must not hand over a part of its content.
    std::string bytes;  // for Read
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Gives the path back so that a case can make its file and name it in one expression.
std::string File(const std::string& folder, const std::string& text) {
    const std::string path = folder + "/messages.txt";
    test::WriteWholeFile(path, text);
    return path;
}

class DiskReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    // GoogleTest builds a new fixture for each case, so the cases can all use the name
    // messages.txt without meeting each other's leftovers.
    TempFolder folder{"vexa-files"};
};

TEST_P(DiskReadTest, ReadsOnlyARegularFileWithinTheSize) {
    const ReadCase& c = GetParam();
    ASSERT_TRUE(folder.ok());
    // Runs before the clock starts, so the time spent making the file, FIFO or link does not count
    // against the read.
    const std::string path = c.make(folder.path().string());
    DiskUserFiles files;
    const auto start = std::chrono::steady_clock::now();
    const FileContents got = files.read(path, kMax);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "the read waited on what is there";
    // Compared as ints so that a mismatch prints two plain numbers.
    EXPECT_EQ(static_cast<int>(got.status), static_cast<int>(c.status));
    EXPECT_EQ(got.bytes, c.bytes);
    if (c.status == Status::Unreadable) {
        // Only a part is looked for, which leaves the rest of the reason's wording free to change.
        EXPECT_NE(got.what.find(c.what), std::string::npos) << got.what;
    } else {
        EXPECT_EQ(got.what, c.what);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiskReadTest,
    ::testing::Values(
        ReadCase{"AFile", [](const std::string& d) { return File(d, "Hello\n\nWorld\n"); },
                 Status::Read, "", "Hello\n\nWorld\n"},
        ReadCase{"AnEmptyFile", [](const std::string& d) { return File(d, ""); }, Status::Read, "",
                 ""},
        ReadCase{"ExactlyTheSize",
                 [](const std::string& d) { return File(d, std::string(kMax, 'a')); }, Status::Read,
                 "", std::string(kMax, 'a')},
        ReadCase{"OneByteTooMany",
                 [](const std::string& d) { return File(d, std::string(kMax + 1, 'a')); },
                 Status::TooLarge, "", ""},
        ReadCase{"Missing", [](const std::string& d) { return d + "/messages.txt"; },
                 Status::Missing, "", ""},
        ReadCase{"AFolder",
                 [](const std::string& d) {
                     // On Linux a folder can be opened for reading and only the read itself fails,
                     // yet the expected answer is its kind, not Unreadable.
                     std::filesystem::create_directory(d + "/messages.txt");
                     return d + "/messages.txt";
                 },
                 Status::NotAFile, "a folder", ""},
        ReadCase{"AFifoWithoutAWriter",
                 [](const std::string& d) {
                     const std::string path = d + "/messages.txt";
                     // Opening a FIFO for reading normally blocks until a writer opens it, and
                     // none ever does here. Should mkfifo fail, the empty path stands in for the
                     // FIFO's.
                     return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                 },
                 Status::NotAFile, "a FIFO", ""},
        ReadCase{"ADeviceThatNeverEnds", [](const std::string&) { return "/dev/zero"; },
                 Status::NotAFile, "a character device", ""},
        ReadCase{"ALinkToAFile",
                 [](const std::string& d) {
                     // The file is messages.txt and the path read is link, so its bytes arrive
                     // only if the link is followed.
                     const std::string target = File(d, "Linked");
                     std::filesystem::create_symlink(target, d + "/link");
                     return d + "/link";
                 },
                 Status::Read, "", "Linked"},
        ReadCase{"ALinkToAFifo",
                 [](const std::string& d) {
                     const std::string fifo = d + "/fifo";
                     if (mkfifo(fifo.c_str(), 0600) != 0) return std::string();
                     // The kind expected is that of the link's target: a FIFO must be recognised
                     // behind a link as well.
                     std::filesystem::create_symlink(fifo, d + "/link");
                     return d + "/link";
                 },
                 Status::NotAFile, "a FIFO", ""},
        ReadCase{"ALinkToNothing",
                 [](const std::string& d) {
                     // A symlink can be made without its target. The link itself exists, but the
                     // answer must be the same as for no name at all.
                     std::filesystem::create_symlink(d + "/gone", d + "/link");
                     return d + "/link";
                 },
                 Status::Missing, "", ""},
        // A file whose size says nothing of what it holds: the read stops past the size asked.
        ReadCase{"AFileLongerThanItsSize", [](const std::string&) { return "/proc/self/status"; },
                 Status::TooLarge, "", ""},
        ReadCase{"ANameTooLong",
                 [](const std::string& d) { return d + "/" + std::string(300, 'n'); },
                 Status::Unreadable, "too long", ""}),
    test::Named());

// Only the path's composition is checked; no messages.txt is created in either folder.
TEST(DiskUserFilesTest, TheMessagesFileLiesBesideTheSettings) {
    TempFolder config{"vexa-files"};
    // Set before DiskUserFiles is made, so the default one looks in the temporary folder and not
    // in the configuration of whoever runs the test.
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    DiskUserFiles files;
    EXPECT_EQ(files.messagesFile(), config.path().string() + "/vexascr/messages.txt");
    // A folder given outright is used as it stands: no vexascr level is added, and
    // XDG_CONFIG_HOME, still set here, plays no part.
    EXPECT_EQ(DiskUserFiles("/some/folder").messagesFile(), "/some/folder/messages.txt");
}

}  // namespace
}  // namespace vexa::posix
