#pragma once
// Facts about the running program.
#include <string>

namespace vexa {

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // The full path of the folder from which the running program was started.
    virtual std::string programFolder() = 0;
};

}  // namespace vexa
