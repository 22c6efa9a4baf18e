#pragma once
// What the real-platform tests share: the private X server that the test main started (DISPLAY
// names it), and what every test of the real services has (tests/support).
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XServer.h"

namespace vexa::test {

extern XServer* gServer;

}  // namespace vexa::test
