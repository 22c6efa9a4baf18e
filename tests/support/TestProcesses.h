#pragma once
// scripts/test stops whatever a crashed test leaves running: every process a test starts is
// marked, while it runs, by an empty file named after it in $VEXA_TEST_PID_DIR.
#include <sys/types.h>

namespace vexa::test {

void MarkRunning(pid_t pid);
void MarkEnded(pid_t pid);

}  // namespace vexa::test
