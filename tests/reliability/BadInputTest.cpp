// Bad numbers and windows given to the real program: window numbers of "/P" and "/A" that name
// nothing, are negative, or overflow; and a hand-edited store with overflows, letters, blanks,
// &H numbers and values out of range in every numeric entry the saver reads. Each ends as the
// program's rules say, and never with a crash or a hang:
// - a window number is read by the number rule and rounded into 32 bits; an overflow is an
//   unhandled failure ("vexascr: overflow: the window number after /P is ...", status 1); a
//   window that does not exist ends the preview at its first tick;
// - in the saver's settings an overflow of an entry's width (16 bits, 32 for the two interval
//   totals) ends the run at once, with one line naming the entry and its file; any other value is
//   used as the rules say and the run goes on until a key ends it. "Auto Res" 2 really lowers the
//   display to 640x480 and puts it back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Numbers.h"
#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

constexpr const char* kSaverCaption = "Palomir Vexa Main";

struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // "$GONE" stands for a window that existed and is gone
    int exitCode;
    const char* errors;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

const CommandCase kCommands[] = {
    {"PreviewOfWindowZero", {"/P", "0"}, 0, ""},
    {"PreviewOfANegativeWindow", {"/P", "-5"}, 0, ""},
    {"PreviewOfAVanishedWindow", {"/P", "$GONE"}, 0, ""},
    {"PreviewOfLetters", {"/P", "abc"}, 0, ""},
    {"PreviewOfTheLargestNumber", {"/P", "2147483647"}, 0, ""},
    {"PreviewOfANumberBeyond32Bits",
     {"/P", "2147483648"},
     1,
     "vexascr: overflow: the window number after /P is 2147483648, beyond 32 bits\n"},
    {"PreviewOfAHugeNumber",
     {"/P", "99999999999"},
     1,
     "vexascr: overflow: the window number after /P is 99999999999, beyond 32 bits\n"},
    {"PreviewOfAHugeNegativeNumber",
     {"/P", "-99999999999"},
     1,
     "vexascr: overflow: the window number after /P is -99999999999, beyond 32 bits\n"},
    {"PreviewOfAHexNumberBeyond32Bits",
     {"/P", "&H1FFFFFFFF"},
     1,
     "vexascr: overflow: the window number after /P is &H1FFFFFFFF, beyond 32 bits\n"},
    {"PreviewOfAnExponentBeyondADouble",
     {"/P", "1E999"},
     1,
     "vexascr: overflow: the window number after /P is 1E999, beyond 32 bits\n"},
    {"PreviewWithoutNumber", {"/P"}, 0, ""},
    {"PasswordWithoutNumber", {"/A"}, 0, ""},
    {"PasswordOfAWindow", {"/A", "1234"}, 0, ""},
    {"PasswordOfANegativeWindow", {"/A", "-1"}, 0, ""},
    {"PasswordOfLetters", {"/A", "xyz"}, 0, ""},
    {"PasswordOfAVanishedWindow", {"/A", "$GONE"}, 0, ""},
    {"PasswordOfAHugeNumber",
     {"/A", "99999999999"},
     1,
     "vexascr: overflow: the window number after /A is 99999999999, beyond 32 bits\n"},
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, EndsAsTheRulesSay) {
    const CommandCase& c = GetParam();
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
        if (a != "$GONE") continue;
        const unsigned long gone = MakeWindow(look, 100, 80);
        look.destroy(gone);
        a = std::to_string(gone);
    }
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        Scratch scratch;
        Program program(args, scratch, server.name(),
                        {.coreDumps = true, .env = {}, .launcher = {}});
        const auto status = program.wait(5s);
        ASSERT_TRUE(status) << "still running 5 s later";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitCode)
            << DescribeStatus(*status);
        EXPECT_EQ(program.errors(), c.errors);
        EXPECT_TRUE(scratch.coreFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(BadNumbers, CommandLineTest, ::testing::ValuesIn(kCommands),
                         [](const auto& c) { return std::string(c.param.name); });

// The saver's numeric entries and their widths.
struct NumericEntry {
    const char* name;  // for the test's name
    const char* section;
    const char* key;
    bool wide;  // 32 bits
};

void PrintTo(const NumericEntry& e, std::ostream* out) { *out << e.key; }

const NumericEntry kEntries[] = {
    {"TextTotSec", "Settings - General", "Text TotSec", true},
    {"Blue", "Settings - General", "Blue", false},
    {"Green", "Settings - General", "Green", false},
    {"Red", "Settings - General", "Red", false},
    {"White", "Settings - General", "White", false},
    {"Yellow", "Settings - General", "Yellow", false},
    {"Cyan", "Settings - General", "Cyan", false},
    {"Magenta", "Settings - General", "Magenta", false},
    {"ColorTotSec", "Settings - General", "Color TotSec", true},
    {"Speed", "Settings - Advanced", "Speed", false},
    {"Viewport", "Settings - Advanced", "Viewport", false},
    {"Effect", "Settings - Advanced", "3D Effect", false},
    {"Reduce", "Settings - Advanced", "Reduce", false},
    {"AutoRes", "Settings - Advanced", "Auto Res", false},
};

// The texts, as they stand in the file, and the number each reads as (the number rule).
struct BadText {
    const char* text;
    double value;
};

const BadText kTexts[] = {
    {"99999999999", 99999999999.0},  // beyond both widths
    {"abc", 0},                      // no number
    {"\"   \"", 0},                  // blanks only
    {"&H10", 16},
    {"&HFFFF", 65535},  // beyond 16 bits
    {"2", 2},
    {"-1", -1},
    {"99999", 99999},  // beyond 16 bits
};

bool Overflows(double value, bool wide) {
    const double r = std::nearbyint(value);
    return wide ? (r < -2147483648.0 || r > 2147483647.0) : (r < -32768.0 || r > 32767.0);
}

class StoreEntryTest : public ::testing::TestWithParam<NumericEntry> {
protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }
    test::XServer server_{test::XServer::Kind::Xvnc};
};

TEST_P(StoreEntryTest, EveryBadTextEndsAsTheRulesSay) {
    const NumericEntry& entry = GetParam();
    int asRules = 0, endedAtOnce = 0, ran = 0;
    for (const BadText& bad : kTexts) {
        SCOPED_TRACE(std::string(entry.key) + " = " + bad.text);
        // The test's own reading agrees with the program's rule.
        const std::string plain = bad.text[0] == '"' ? "   " : bad.text;
        ASSERT_EQ(ReadNumber(plain), bad.value);
        const bool overflow = Overflows(bad.value, entry.wide);
        const bool lowers = std::string(entry.key) == "Auto Res" && bad.value == 2;

        Scratch scratch;
        scratch.writeStore({{entry.section, entry.key, bad.text}});
        XClient look(server_.name());
        look.watchScreenChanges();
        ASSERT_EQ(look.screenSize(), std::make_pair(1024, 768));
        Program saver({"/S"}, scratch, server_.name(),
                      {.coreDumps = true, .env = {}, .launcher = {}});
        if (overflow) {
            // Settings not loaded: the run ends at once, the display untouched, and the user is
            // told which entry of which file overflowed.
            const auto status = saver.wait(10s);
            ASSERT_TRUE(status) << "the run did not end by itself";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
            EXPECT_TRUE(look.screenChanges().empty());
        } else {
            ASSERT_NE(look.waitForViewableTopLevel(kSaverCaption, 20s), 0u)
                << "the run did not come up: " << saver.errors();
            std::this_thread::sleep_for(300ms);
            ASSERT_FALSE(saver.wait(0ms)) << "the run ended by itself: " << saver.errors();
            EXPECT_EQ(look.screenSize(),
                      lowers ? std::make_pair(640, 480) : std::make_pair(1024, 768));
            ASSERT_TRUE(PressKey(server_.name()));
            const auto status = saver.wait(1s);
            ASSERT_TRUE(status) << "a key did not end the run within a second";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
            EXPECT_EQ(look.screenSize(), std::make_pair(1024, 768));
        }
        if (overflow) {
            EXPECT_EQ(saver.errors(), std::string("vexascr: overflow: \"") + entry.key + "\" in [" +
                                          entry.section + "] of " + scratch.storeFile() + " is " +
                                          plain + ", beyond " + (entry.wide ? "32" : "16") +
                                          " bits; the saver did not start\n");
        } else {
            EXPECT_EQ(saver.errors(), "");
        }
        EXPECT_TRUE(scratch.coreFiles().empty());
        if (!HasFailure()) ++asRules;
        overflow ? ++endedAtOnce : ++ran;
    }
    std::printf("%s: %zu bad texts, %d as the rules say (%d ended at once, %d ran until a key)\n",
                entry.key, std::size(kTexts), asRules, endedAtOnce, ran);
}

INSTANTIATE_TEST_SUITE_P(HandEditedStore, StoreEntryTest, ::testing::ValuesIn(kEntries),
                         [](const auto& e) { return std::string(e.param.name); });

// A settings file grown to 108 MB (3 million hand-made keys among the saver's own entries): the
// load parses it once, not once per entry (which took half a minute of black screen), so the
// saver shows its window within a few seconds, and a key then ends it at once.
TEST(LargeStoreTest, SaverShowsWithinSecondsAndAnswersAKey) {
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        Scratch scratch;
        scratch.writeStore({{"Settings - General", "Text TotSec", "30"}});
        {
            std::ofstream out(scratch.config() / "vexascr" / "Morvane Vexa SS.ini",
                              std::ios::binary | std::ios::app);
            std::string block;
            for (int i = 0; i < 3000000; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "Junk%07d=a hand-made entry of no use\n", i);
                block += line;
                if (block.size() > (1u << 20)) {
                    out << block;
                    block.clear();
                }
            }
            out << block << "[Settings%20-%20Advanced]\nSpeed=5\n";
        }
        ASSERT_GT(fs::file_size(scratch.config() / "vexascr" / "Morvane Vexa SS.ini"),
                  100'000'000u);
        const auto start = std::chrono::steady_clock::now();
        Program saver({"/S"}, scratch, server.name());
        ASSERT_NE(look.waitForViewableTopLevel("Palomir Vexa Main", 10s), 0u)
            << "no window 10 s later: " << saver.errors();
        const auto shown = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(PressKey(server.name()));
        const auto status = saver.wait(2s);
        ASSERT_TRUE(status) << "a key once the window showed did not end the run";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
        EXPECT_EQ(saver.errors(), "");
        std::printf("108 MB store: window after %lld ms\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()));
    }
}

// A settings file that is a FIFO (no writer ever comes): the saver's load fails at once and the
// run ends; the dialog shows with what it could load, and SIGTERM ends it as ever. Nothing waits
// on the FIFO.
TEST(FifoStoreTest, TheSaverEndsAndTheDialogEndsOnSigterm) {
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    XClient look(server.name());
    for (int round = 0, rounds = Rounds(1); round < rounds; ++round) {
        Scratch scratch;
        const fs::path file = scratch.config() / "vexascr" / "Morvane Vexa SS.ini";
        fs::create_directories(file.parent_path());
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

        Program saver({"/S"}, scratch, server.name());
        const auto ran = saver.wait(5s);
        ASSERT_TRUE(ran) << "the saver waits on the FIFO";
        EXPECT_TRUE(WIFEXITED(*ran) && WEXITSTATUS(*ran) == 0) << DescribeStatus(*ran);

        Program dialog({"/C"}, scratch, server.name());
        ASSERT_NE(look.waitForViewableTopLevel("Screen Saver Settings", 10s), 0u)
            << "the dialog did not come up: " << dialog.errors();
        dialog.signal(SIGTERM);
        const auto ended = dialog.wait(2s);
        ASSERT_TRUE(ended) << "SIGTERM did not end the dialog";
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM) << DescribeStatus(*ended);
        EXPECT_TRUE(fs::is_fifo(file)) << "something was written in the FIFO's place";
    }
}

}  // namespace
}  // namespace vexa::reliability
