#pragma once
// Facts about the running program: its folder is the folder of /proc/self/exe, the executable
// file itself whatever the current folder or the name it was started by.
#include <string>

#include "platform/ProcessInfo.h"

namespace vexa::posix {

class LinuxProcessInfo final : public ProcessInfo {
public:
    std::string programFolder() override;
};

}  // namespace vexa::posix
