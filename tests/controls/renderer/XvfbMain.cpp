// OpenGL needs a real X display: a private Xvfb (llvmpipe) for this test program.
#include <QApplication>

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/XServer.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    vexa::test::XServer server(vexa::test::XServer::Kind::Xvfb, 1024, 768);
    if (!vexa::test::UseForThisProcess(server)) return 1;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
