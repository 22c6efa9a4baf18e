#pragma once
// Text files the user writes for the program: the messages file in the settings folder, or one
// named on the command line. The program reads them whole and never writes them.
#include <cstddef>
#include <string>

namespace vexa {

struct FileContents {
    enum class Status {
        Read,        // bytes holds the whole file
        Missing,     // no file of that name
        NotAFile,    // something else has the name: what (a folder, a FIFO, a device, ...)
        TooLarge,    // a regular file of more than the bytes asked for
        Unreadable,  // it cannot be opened or read: what (the system's reason)
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string what;
};

class UserFiles {
public:
    virtual ~UserFiles() = default;
    // The messages file: "messages.txt" in the folder of the settings file. Empty when there is
    // no settings folder to name.
    virtual std::string messagesFile() = 0;
    // The regular file at path (relative to the current folder, links followed), when it holds
    // at most maxBytes. Never blocks: a FIFO, a device or a folder is named, not opened for
    // reading.
    virtual FileContents read(const std::string& path, std::size_t maxBytes) = 0;
};

}  // namespace vexa
