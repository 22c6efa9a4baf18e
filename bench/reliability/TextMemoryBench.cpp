// Resident memory of the real text control over 10,000 text changes on a private Xvfb
// (llvmpipe): reports the growth after every message has been shown a few times. A leak of a few
// hundred bytes per change shows as megabytes here. Memory, not time, is what is measured; the
// time is reported for information.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/reliability/TextChangeMemory.h"
#include "tests/support/XServer.h"

namespace {

void TextChanges(benchmark::State& state) {
    vexa::reliability::TextChangeMemory m;
    for (auto _ : state)
        m = vexa::reliability::MeasureTextChanges(static_cast<int>(state.range(0)), 310);
    state.counters["drawn"] = m.drawn;
    state.counters["settled_kib"] = static_cast<double>(m.settledKiB);
    state.counters["final_kib"] = static_cast<double>(m.finalKiB);
    state.counters["peak_kib"] = static_cast<double>(m.peakKiB);
    state.counters["growth_kib"] = static_cast<double>(m.growthKiB());
    state.counters["changes_per_s"] = m.seconds > 0 ? m.changes / m.seconds : 0;
}
BENCHMARK(TextChanges)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vexa::test::XServer server(vexa::test::XServer::Kind::Xvfb, 1024, 768);
    if (!vexa::test::UseForThisProcess(server)) return 1;
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
