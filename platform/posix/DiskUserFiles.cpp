/*
 * Locates the messages file and reads user files whole, up to a size limit. A read opens the path
 * first and judges type and size on the open descriptor, so the checks and the bytes concern the
 * same file even if the path is replaced meanwhile. Failures come back as a status with a text,
 * not as exceptions.
 */
#include "platform/posix/DiskUserFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Failure.h"
#include "platform/kit/UniqueFd.h"
#include "platform/posix/ConfigFolder.h"

namespace vexa::posix {
namespace {

// What a name stands for when it is no regular file, as a user would say it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

FileContents Refused(FileContents::Status status, std::string what) {
    FileContents c;
    c.status = status;
    c.what = std::move(what);
    return c;
}

}  // namespace

std::string DiskUserFiles::messagesFile() {
    if (!folder_.empty()) return folder_ + "/" + kMessagesFileName;
    try {
        return ProgramConfigFolder() + "/" + kMessagesFileName;
    } catch (const Failure&) {
        return "";  // no home and no XDG_CONFIG_HOME: no settings folder, so no file there
    }
}

FileContents DiskUserFiles::read(const std::string& path, std::size_t maxBytes) {
    using Status = FileContents::Status;
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type could
    // be refused; O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return Refused(Status::Missing, "");
        return Refused(Status::Unreadable, std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return Refused(Status::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Refused(Status::NotAFile, KindOf(st.st_mode));
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return Refused(Status::TooLarge, "");

    FileContents c;
    // One byte over the limit shows a file that grew after fstat: with maxBytes 10, getting 11
    // bytes means too large, while 10 still pass.
    c.bytes.resize(maxBytes + 1);
    std::size_t got = 0;
    while (got < c.bytes.size()) {
        const ssize_t n = ::read(fd.get(), c.bytes.data() + got, c.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Refused(Status::Unreadable, std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return Refused(Status::TooLarge, "");
    c.bytes.resize(got);
    c.status = Status::Read;
    return c;
}

}  // namespace vexa::posix
