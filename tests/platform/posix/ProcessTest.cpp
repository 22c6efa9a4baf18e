/*
 * Checks that the screen saver's password calls return at once and that the program folder is
 * found after the current folder has moved.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/posix/LinuxProcessInfo.h"
#include "platform/posix/LinuxScreenSaver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa::posix {
namespace {

using namespace std::chrono_literals;

TEST(ScreenSaverServicesTest, TheSessionsLockerOwnsThePassword) {
    LinuxScreenSaver saver;
    saver.setRunning(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(saver.verifyPassword(0x400001), 0);
    EXPECT_EQ(saver.changePassword("SCRSAVE", 1234), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "nothing waits for a user";
}

TEST(ProcessInfoTest, FolderOfTheExecutableWhateverTheCurrentFolder) {
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const std::string folder = LinuxProcessInfo().programFolder();
    std::filesystem::current_path(old);
    // argv[0] may be relative, so it is joined to the folder saved before the move to /; an
    // absolute argv[0] simply replaces old in the join. canonical resolves links as well.
    const auto expected = std::filesystem::canonical(old / test::gTestProgram).parent_path();
    EXPECT_EQ(std::filesystem::path(folder), expected);
}

}  // namespace
}  // namespace vexa::posix
