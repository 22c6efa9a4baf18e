// Runs the tests of the services that need no display: a QCoreApplication (the process facts and
// the signal side read it), never an X server.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/TestEnv.h"

namespace vexa::test {

std::string gTestProgram;

}  // namespace vexa::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vexa::test::gTestProgram = argv[0];
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    return RUN_ALL_TESTS();
}
