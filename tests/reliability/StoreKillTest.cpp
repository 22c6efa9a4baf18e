// The settings store under faults, through the program's own IniSettingsStore in a small writer
// program (reliability_store_writer):
// - a writer killed with SIGKILL at a thousand random moments of its saves never leaves a store
//   that the next reader cannot read, nor an entry that holds anything but its old or its new
//   value exactly; no save that had finished is lost, no later save ever waits, and nothing
//   piles up beside the file;
// - a saver that starts while the dialog saves reads every entry whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/Harness.h"
#include "tests/reliability/StoreRounds.h"

namespace vexa::reliability {
namespace {

using Clock = std::chrono::steady_clock;

// The writer with its standard output on a pipe, read line by line.
class Writer {
public:
    Writer(const std::string& mode, const fs::path& folder)
        : process_([&] {
              test::Launch launch;
              launch.args = {ProgramPath("reliability_store_writer"), mode, folder.string()};
              launch.input = launch.errors = test::Stream::Inherit();
              launch.output = test::Stream::Pipe();
              launch.ending = test::Ending::Kill;
              return launch;
          }()) {}

    // The next line, or nothing at the end of the output or after `within`.
    std::optional<std::string> line(std::chrono::milliseconds within) {
        return process_.readLine(within);
    }
    void kill(int sig) const { process_.signal(sig); }
    // Its wait status; -1 when it had not ended within a minute.
    int wait() { return process_.waitFor(60s).value_or(-1); }

private:
    test::ChildProcess process_;
};

// Where "sound ROUND NEXT" puts a writer: saves made since the empty store.
std::optional<long> Position(const std::string& line) {
    int round = 0;
    long next = 0;
    if (std::sscanf(line.c_str(), "sound %d %ld", &round, &next) != 2) return std::nullopt;
    const long entries = static_cast<long>(StoreEntries().size());
    return round == 0 ? 0 : (round - 1) * entries + next;
}

unsigned Seed() {
    if (const char* s = std::getenv("VEXA_RELIABILITY_SEED"))
        return static_cast<unsigned>(std::stoul(s));
    return std::random_device{}();
}

TEST(StoreKillTest, KilledWritersNeverLeaveADamagedStoreNorLoseASave) {
    Scratch scratch;
    const fs::path folder = scratch.config() / "vexascr";
    const unsigned seed = Seed();
    std::mt19937 random(seed);
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("VEXA_RELIABILITY_SEED=" + std::to_string(seed));

    const int kills = Rounds(1) * 1000;
    long position = 0;    // saves in the store, as the last reader found it
    long confirmed = 0;   // saves the last writer said it had finished
    double saveMs = 2.0;  // how long a save takes here, measured as the writers go
    int duringFirstSave = 0, afterSaves = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        Writer writer("write", folder);
        // The writer's first look at the store is the next reader's.
        const auto verdict = writer.line(10s);
        ASSERT_TRUE(verdict) << "the writer said nothing";
        const auto found = Position(*verdict);
        ASSERT_TRUE(found) << *verdict;
        // Every save that had finished is there; at most the one cut short after finishing more.
        ASSERT_GE(*found, position + confirmed) << "a finished save was lost";
        ASSERT_LE(*found, position + confirmed + 1) << "a save that never happened is there";
        position = *found;
        ASSERT_EQ(writer.line(10s), "go");

        // Killed during its (k+1)-th save, at a random point of it.
        const int k = std::uniform_int_distribution<int>(0, 2)(random);
        auto last = Clock::now();
        for (int i = 0; i < k; ++i) {
            // A save that waits for anything is a hang, whatever is left beside the file.
            ASSERT_EQ(writer.line(5s), "saved") << "a save did not finish within 5 s";
            const auto now = Clock::now();
            saveMs =
                0.9 * saveMs + 0.1 * std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        }
        const double at = std::uniform_real_distribution<double>(0, 1.5 * saveMs)(random);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at));
        writer.kill(SIGKILL);
        confirmed = k;
        while (const auto more = writer.line(2s)) {
            if (*more == "saved") ++confirmed;
        }
        const int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << DescribeStatus(status);
        (confirmed == 0 ? duringFirstSave : afterSaves)++;
    }
    // The last state, and a writer that saves again at once and is let finish: it leaves the file
    // alone in its folder, whatever the kills had left beside it.
    Writer last("once", folder);
    const auto verdict = last.line(10s);
    ASSERT_TRUE(verdict && Position(*verdict)) << verdict.value_or("nothing");
    EXPECT_GE(*Position(*verdict), position + confirmed);
    ASSERT_EQ(last.line(10s), "go");
    EXPECT_EQ(last.line(5s), "saved");
    EXPECT_EQ(last.wait(), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Morvane Vexa SS.ini"});
    // The kills hit the saves, not only the time around them.
    EXPECT_GT(afterSaves, kills / 3);
    EXPECT_GT(duringFirstSave, kills / 10);
    std::printf("kills %d (during a first save %d), saves %ld, every store sound, nothing left "
                "beside it\n",
                kills, duringFirstSave, position);
}

TEST(StoreKillTest, SaverStartingWhileTheDialogSavesReadsEveryEntryWhole) {
    Scratch scratch;
    const fs::path folder = scratch.config() / "vexascr";
    Writer dialog("write", folder);
    ASSERT_TRUE(dialog.line(10s));
    ASSERT_EQ(dialog.line(10s), "go");
    const int starts = Rounds(1) * 300;
    // At least that many starts, and more while the dialog has saved no more than once for
    // every two: a save takes longer than a start, more so on a loaded machine.
    long saves = 0;
    const auto latest = Clock::now() + 60s;
    for (int i = 0; i < starts || (saves <= starts / 2 && Clock::now() < latest); ++i) {
        Writer saver("read", folder);
        const auto line = saver.line(5s);
        ASSERT_TRUE(line) << "a reading saver waited 5 s";
        ASSERT_EQ(*line, "whole") << "start " << i + 1;
        saver.wait();
        // Keeps the dialog's output moving.
        while (const auto said = dialog.line(0ms)) {
            if (*said == "saved") ++saves;
        }
    }
    // The dialog was saving all along.
    dialog.kill(SIGKILL);
    dialog.wait();
    Writer check("check", folder);
    const auto verdict = check.line(10s);
    ASSERT_TRUE(verdict && Position(*verdict)) << verdict.value_or("nothing");
    EXPECT_GT(*Position(*verdict), starts / 2) << "the dialog hardly saved while the savers read";
    std::printf("saver starts during saves %d, every entry whole; the dialog saved %ld times\n",
                starts, *Position(*verdict));
}

// The checks themselves, on small stores that are sound or damaged in one way each.
struct StoreFixture {
    const char* name;
    std::vector<int> rounds;  // per entry: 0 missing, r > 0 RoundValue(r, i), -1 a torn value,
                              // -2 a value cut short, -3 another entry's value
    bool sound;
    int round;
    std::size_t next;
};

void PrintTo(const StoreFixture& f, std::ostream* out) { *out << f.name; }

std::vector<int> Rounds18(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> r;
    for (const auto& [value, count] : runs)
        r.insert(r.end(), static_cast<std::size_t>(count), value);
    return r;
}

const StoreFixture kFixtures[] = {
    {"Empty", Rounds18({{0, 18}}), true, 0, 18},
    {"FirstRoundUnderWay", Rounds18({{1, 5}, {0, 13}}), true, 1, 5},
    {"RoundComplete", Rounds18({{4, 18}}), true, 4, 18},
    {"NextRoundUnderWay", Rounds18({{5, 7}, {4, 11}}), true, 5, 7},
    {"TornEntry", Rounds18({{5, 7}, {-1, 1}, {4, 10}}), false, 0, 0},
    {"CutEntry", Rounds18({{5, 7}, {4, 3}, {-2, 1}, {4, 7}}), false, 0, 0},
    {"AnotherEntrysValue", Rounds18({{5, 2}, {-3, 1}, {4, 15}}), false, 0, 0},
    {"LostEntry", Rounds18({{5, 7}, {0, 1}, {4, 10}}), false, 0, 0},
    {"EntryBackToAnOlderRound", Rounds18({{5, 7}, {3, 1}, {4, 10}}), false, 0, 0},
    {"LaterEntriesAhead", Rounds18({{4, 7}, {5, 11}}), false, 0, 0},
};

class StoreCheckTest : public ::testing::TestWithParam<StoreFixture> {};

TEST_P(StoreCheckTest, TellsSoundFromDamaged) {
    const StoreFixture& f = GetParam();
    ASSERT_EQ(f.rounds.size(), StoreEntries().size());
    std::vector<std::optional<std::string>> values;
    for (std::size_t i = 0; i < f.rounds.size(); ++i) {
        const int r = f.rounds[i];
        if (r == 0) values.emplace_back();
        else if (r > 0) values.push_back(RoundValue(r, i));
        else if (r == -1) {
            const std::string a = RoundValue(5, i), b = RoundValue(4, i);
            values.push_back(a.substr(0, a.size() / 2) + b.substr(b.size() / 2));
        } else if (r == -2) {
            const std::string a = RoundValue(4, i);
            values.push_back(a.substr(0, a.size() - 1));
        } else {
            values.push_back(RoundValue(5, i + 1));
        }
    }
    const StoreState state = CheckStore(values);
    EXPECT_EQ(state.sound, f.sound) << state.problem;
    if (f.sound) {
        EXPECT_EQ(state.round, f.round);
        EXPECT_EQ(state.next, f.next);
    } else {
        EXPECT_FALSE(state.problem.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoreCheckTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& f) { return std::string(f.param.name); });

TEST(StoreRoundsTest, EveryValueNamesItsRoundAndEntryAndNeighbouringRoundsDiffer) {
    for (std::size_t entry = 0; entry < StoreEntries().size(); ++entry) {
        for (int round = 1; round < 60; ++round) {
            const std::string value = RoundValue(round, entry);
            EXPECT_EQ(RoundOf(value, entry), round);
            EXPECT_FALSE(RoundOf(value, entry + 1)) << "a value reads as another entry's";
            EXPECT_NE(value.size(), RoundValue(round + 1, entry).size());
        }
    }
    EXPECT_EQ(NextSave({true, "", 4, 18}), std::make_pair(5, std::size_t{0}));
    EXPECT_EQ(NextSave({true, "", 5, 7}), std::make_pair(5, std::size_t{7}));
    EXPECT_EQ(NextSave({true, "", 0, 18}), std::make_pair(1, std::size_t{0}));
}

}  // namespace
}  // namespace vexa::reliability
