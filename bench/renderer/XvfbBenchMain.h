#pragma once
// The main of a renderer benchmark: the benchmarks run with a QApplication on a private Xvfb of
// 1024x768, Mesa's software threads limited as the program limits them.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "controls/renderer/SoftwareGL.h"
#include "tests/support/XServer.h"

namespace vexa::bench {

inline int RunOnPrivateXvfb(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    test::XServer server(test::XServer::Kind::Xvfb, 1024, 768);
    if (!test::UseForThisProcess(server)) return 1;
    gltext::LimitSoftwareRasterThreads();
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vexa::bench
