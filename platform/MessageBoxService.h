#pragma once
// The message box the forms tell the user things in, and its styles.
#include <string>

namespace vexa {

constexpr int kMbExclamation = 48;  // OK button and the exclamation icon

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int show(const std::string& prompt, int style, const std::string& title) = 0;
};

}  // namespace vexa
