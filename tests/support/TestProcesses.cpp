/*
 * Creates and removes one empty file per process id. Without VEXA_TEST_PID_DIR, or for an id that
 * is not positive, the path is empty and both calls do nothing.
 */
#include "tests/support/TestProcesses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vexa::test {
namespace {

std::string Mark(pid_t pid) {
    const char* dir = std::getenv("VEXA_TEST_PID_DIR");
    if (!dir || pid <= 0) return {};
    return std::string(dir) + "/" + std::to_string(pid);
}

}  // namespace

void MarkRunning(pid_t pid) {
    const std::string mark = Mark(pid);
    if (mark.empty()) return;
    const int fd = open(mark.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

void MarkEnded(pid_t pid) {
    const std::string mark = Mark(pid);
    if (!mark.empty()) unlink(mark.c_str());
}

}  // namespace vexa::test
