// The real text control goes through 10,000 text changes, each drawn, and its process's
// resident memory grows by less than 1 MB from the point where every message has been shown a
// few times. A bound on memory, measured; the time it takes is no part of it.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>

#include "bench/reliability/TextChangeMemory.h"
#include "tests/reliability/Harness.h"
#include "tests/support/XServer.h"

namespace vexa::reliability {
namespace {

TEST(TextMemoryTest, TenThousandTextChangesGrowResidentMemoryByLessThanAMegabyte) {
    test::XServer server;
    ASSERT_TRUE(server.started()) << server.error();
    server.exportDisplay();
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "reliability_text_memory_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    const TextChangeMemory m = MeasureTextChanges(Rounds(1) * 10000, 310);
    std::printf("%d changes (%d drawn) in %.1f s: resident %ld KiB settled, %ld KiB at the end "
                "(peak %ld KiB), growth %ld KiB\n",
                m.changes, m.drawn, m.seconds, m.settledKiB, m.finalKiB, m.peakKiB, m.growthKiB());
    RecordProperty("growth_kib", std::to_string(m.growthKiB()));
    ASSERT_GT(m.settledKiB, 0);
    EXPECT_EQ(m.drawn, m.changes) << "changes that never reached the screen measure nothing";
    EXPECT_LT(m.growthKiB(), 1024);
}

}  // namespace
}  // namespace vexa::reliability
