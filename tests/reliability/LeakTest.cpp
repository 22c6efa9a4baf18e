// A short real saver run under Valgrind's Memcheck: lowered to 800x600 on Xvnc, a new message
// and colour every second for a few seconds, ended by a key. The run leaks nothing of its own
// and makes no invalid memory access; what the libraries keep for themselves once per process
// is listed, with the reason for each entry, in valgrind.supp, and bounded here. A program that
// leaks on purpose shows that the suppressions let a leak of our own through.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

// "definitely lost: 1,088 bytes in 2 blocks" -> 1088; -1 when the line is missing.
long Bytes(const std::string& log, const std::string& what) {
    const std::regex line(what + ": ([0-9,]+) bytes");
    std::smatch m;
    if (!std::regex_search(log, m, line)) return -1;
    std::string digits = m[1];
    std::erase(digits, ',');
    return std::stol(digits);
}

// "suppressed: 1,144 bytes in 3 blocks" -> 3; -1 when the line is missing.
long Blocks(const std::string& log, const std::string& what) {
    const std::regex line(what + ": [0-9,]+ bytes in ([0-9,]+) blocks");
    std::smatch m;
    if (!std::regex_search(log, m, line)) return -1;
    std::string digits = m[1];
    std::erase(digits, ',');
    return std::stol(digits);
}

// Memcheck as both tests run it, with the saver's suppressions, writing its report to log.
std::vector<std::string> Memcheck(const std::string& log) {
    return {"valgrind", "--tool=memcheck", "--leak-check=full",
            "--show-leak-kinds=definite,indirect,possible", "--num-callers=40",
            // Qt's D-Bus forks a helper that never runs a program of ours
            "--child-silent-after-fork=yes", "--suppressions=" VEXA_VALGRIND_SUPPRESSIONS,
            "--log-file=" + log};
}

std::string ReadReport(const std::string& log) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The suppressions hold only what libraries keep once per process: a handful of blocks. More
// would be a block kept per frame or per message, whoever allocated it.
constexpr long kMostSuppressedBlocks = 16;
constexpr long kMostSuppressedBytes = 16 * 1024;

// The suppressions never hide a leak of the program's own: one that leaks from calloc, malloc
// and new[] in functions of its own shows all of it.
TEST(LeakTest, SuppressionsLetALeakOfOurOwnThrough) {
    ASSERT_TRUE(CommandExists("valgrind"))
        << "valgrind is not installed (scripts/bootstrap test installs it)";
    Scratch scratch;
    const std::string log = (scratch.work() / "memcheck.log").string();
    std::string command;
    for (const std::string& word : Memcheck(log)) command += "'" + word + "' ";
    command += "'" + ProgramPath("reliability_leak_proof") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string report = ReadReport(log);
    EXPECT_EQ(Bytes(report, "definitely lost"), 56 + 72 + 88) << report;
    EXPECT_EQ(Blocks(report, "definitely lost"), 3) << report;
}

TEST(LeakTest, ShortSaverRunLeaksNothingOfItsOwn) {
    ASSERT_TRUE(CommandExists("valgrind"))
        << "valgrind is not installed (scripts/bootstrap test installs it)";
    AdoptOrphans();
    test::XServer server(test::XServer::Kind::Xvnc);
    ASSERT_TRUE(server.started()) << server.error();
    Scratch scratch;
    scratch.writeStore({{"Settings - Advanced", "Auto Res", "1"},
                        {"Settings - General", "Text TotSec", "1"},
                        {"Settings - General", "Color TotSec", "2"}});
    const std::string log = (scratch.work() / "memcheck.log").string();
    XClient look(server.name());
    Program saver({"/S"}, scratch, server.name(),
                  {.coreDumps = false, .env = {}, .launcher = Memcheck(log)});
    ASSERT_NE(look.waitForViewableTopLevel("Palomir Vexa Main", 120s), 0u) << saver.errors();
    EXPECT_EQ(look.screenSize(), std::make_pair(800, 600));
    std::this_thread::sleep_for(5s);
    ASSERT_TRUE(PressKey(server.name()));
    const auto status = saver.wait(120s);
    ASSERT_TRUE(status) << "the run under Memcheck did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
    EXPECT_EQ(look.screenSize(), std::make_pair(1024, 768));

    const std::string report = ReadReport(log);
    ASSERT_NE(report.find("ERROR SUMMARY"), std::string::npos) << report;
    const bool noLeaksPossible = report.find("no leaks are possible") != std::string::npos;
    if (!noLeaksPossible) {
        EXPECT_EQ(Bytes(report, "definitely lost"), 0) << report;
        EXPECT_EQ(Bytes(report, "indirectly lost"), 0) << report;
    }
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    if (!noLeaksPossible) {
        EXPECT_LE(Blocks(report, "suppressed"), kMostSuppressedBlocks) << report;
        EXPECT_LE(Bytes(report, "suppressed"), kMostSuppressedBytes) << report;
    }
    std::printf("memcheck: definitely %ld, indirectly %ld, possibly %ld bytes lost; suppressed "
                "%ld bytes\n",
                Bytes(report, "definitely lost"), Bytes(report, "indirectly lost"),
                Bytes(report, "possibly lost"), Bytes(report, "suppressed"));
}

}  // namespace
}  // namespace vexa::reliability
