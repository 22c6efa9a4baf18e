// Runs the real-platform tests against a private Xvfb at 96 dpi, started before the
// QApplication so that Qt connects to it and never to the user's own display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/platform/x11/X11TestEnv.h"
#include "tests/support/XServer.h"

namespace vexa::test {

std::string gTestProgram;
XServer* gServer = nullptr;

}  // namespace vexa::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vexa::test::gTestProgram = argv[0];
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    auto server =
        std::make_unique<vexa::test::XServer>(vexa::test::XServer::Kind::Xvfb, 1024, 768, 24, 96);
    if (!server->started()) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", server->error().c_str());
        return 1;
    }
    server->exportDisplay();
    vexa::test::gServer = server.get();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int qargc = 1;
    QApplication app(qargc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int result = RUN_ALL_TESTS();
    vexa::test::gServer = nullptr;
    return result;
}
