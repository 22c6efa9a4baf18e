#pragma once
// The user's text files on disk: the messages file is ProgramConfigFolder() + "/messages.txt"
// (~/.config/vexascr/messages.txt), beside the settings file.
//
// A read opens without blocking (O_NONBLOCK: a FIFO with no writer, a terminal or a device never
// stalls the program) and looks at what it opened before reading: only a regular file is read,
// and only when it holds at most the bytes asked for; the read itself stops one byte past them,
// so a file that grows meanwhile is still refused rather than read without end. A symbolic link
// is followed, as users keep such files in a folder of their own; what it leads to is judged.
#include <string>
#include <utility>

#include "platform/UserFiles.h"

namespace vexa::posix {

class DiskUserFiles final : public UserFiles {
public:
    DiskUserFiles() = default;
    // Files of the settings folder in folder instead (for tests).
    explicit DiskUserFiles(std::string folder) : folder_(std::move(folder)) {}

    std::string messagesFile() override;
    FileContents read(const std::string& path, std::size_t maxBytes) override;

    static constexpr const char* kMessagesFileName = "messages.txt";

private:
    std::string folder_;
};

}  // namespace vexa::posix
