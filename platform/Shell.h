#pragma once
// The desktop's "open" for a file or a URL.
#include <string>

namespace vexa {

class Shell {
public:
    virtual ~Shell() = default;
    // The desktop's "open" for a file name (resolved against the current folder) or a URL.
    // Never runs a command line. Returns false when nothing could open it.
    virtual bool open(const std::string& target) = 0;
};

}  // namespace vexa
