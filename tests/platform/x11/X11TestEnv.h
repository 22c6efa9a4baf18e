#pragma once
// What the real-platform tests share: the private X server that the test main started (DISPLAY
// names it), the test program's own path, and the temporary folder of tests/support.
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/XServer.h"

namespace vexa::test {

extern std::string gTestProgram;
extern XServer* gServer;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace vexa::test
