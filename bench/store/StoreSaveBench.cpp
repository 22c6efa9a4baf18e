// Time of one save into the real settings store as its file grows: a file as the dialog writes
// it, and files with 100,000 and 3 million hand-made entries before the program's own (3 million
// is the 108 MB of the reliability runs). Each save reads the file, sets its entry in place and
// writes the new copy; the entry set is the last one of the file, and its text changes every
// time, so that every save writes.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/posix/IniSettingsStore.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr const char* kApp = "Morvane Vexa SS";

void SaveOneEntry(benchmark::State& state) {
    vexa::test::TempFolder folder("vexa-store-bench");
    vexa::posix::IniSettingsStore store(folder.path().string());
    {
        std::ofstream out(store.filePath(kApp), std::ios::binary);
        out << "[Settings%20-%20General]\n";
        char line[64];
        for (long i = 0; i < state.range(0); ++i) {
            std::snprintf(line, sizeof line, "Junk%07ld=a hand-made entry of no use\n", i);
            out << line;
        }
        out << "Text%20TotSec=30\nText%20Sec=30\nText%20Min%20Idx=0\n\n[Settings%20-%20Advanced]\n"
               "Speed=9\n";
    }
    long n = 0;
    for (auto _ : state)
        store.save(kApp, "Settings - Advanced", "Speed", std::to_string(++n % 9 + 1));
    state.counters["file_mb"] =
        static_cast<double>(
            std::ifstream(store.filePath(kApp), std::ios::ate | std::ios::binary).tellg()) /
        1e6;
}
BENCHMARK(SaveOneEntry)->Arg(0)->Arg(100000)->Arg(3000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
