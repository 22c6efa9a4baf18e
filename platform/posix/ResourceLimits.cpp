#include "platform/posix/ResourceLimits.h"

#include "platform/kit/HeldErrors.h"
#include "platform/kit/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vexa::posix {
namespace {

// Limits beyond this are plenty for the program, and too many numbers to look at one by one.
constexpr rlim_t kCountedLimit = 1 << 16;
// Fewer free descriptors than this: the next pipe or socket pair, or a library's next file,
// cannot be had.
constexpr rlim_t kFewDescriptors = 4;

// The open descriptors numbered below limit; only system calls, one for each number.
rlim_t CountOpen(rlim_t limit) {
    rlim_t open = 0;
    for (rlim_t fd = 0; fd < limit; ++fd)
        if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    return open;
}

// The same from the process's list of descriptors, which costs as much as there are open ones
// rather than as the limit is high; the numbers one by one where the list cannot be read.
rlim_t ListOpen(rlim_t limit) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return CountOpen(limit);
    const int own = ::dirfd(folder);
    rlim_t open = 0;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const unsigned long fd = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || static_cast<int>(fd) == own) continue;
        if (fd < limit) ++open;
    }
    ::closedir(folder);
    return open;
}

// Appends text and the decimal digits of a number to a bounded buffer; only for signal handlers.
class Line {
public:
    Line(char* out, std::size_t size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
    }
    Line& operator<<(const char* text) {
        while (*text && used_ + 1 < size_) out_[used_++] = *text++;
        if (size_ > 0) out_[used_] = '\0';
        return *this;
    }
    Line& operator<<(unsigned long long n) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        char text[24];
        for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
        text[count] = '\0';
        return *this << static_cast<const char*>(text);
    }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The address-space limit in bytes; nothing where none is set.
bool AddressSpaceLimit(unsigned long long& bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    bytes = limit.rlim_cur;
    return true;
}

}  // namespace

std::optional<std::string> EnsureDescriptors(int needed, const char* who) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > kCountedLimit)
        return std::nullopt;
    // Descriptors the process was given besides the three standard ones take numbers below the
    // limit too.
    const rlim_t given = std::max<rlim_t>(ListOpen(limit.rlim_cur), 3) - 3;
    const rlim_t wanted = static_cast<rlim_t>(needed) + given;
    if (limit.rlim_cur >= wanted) return std::nullopt;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted) {
        const rlimit raised{wanted, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return std::nullopt;
    }
    std::string line = "too many open files: the descriptor limit (ulimit -n) is " +
                       std::to_string(limit.rlim_cur) + ", and " + who + " needs " +
                       std::to_string(needed);
    if (given > 0) line += ", besides the " + std::to_string(given) + " it was started with";
    return line;
}

bool DescriptorsExhausted() {
    const int saved = errno;
    UniqueFd probe;
    for (int fd = 0; fd <= 2 && !probe; ++fd) {
        probe.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!probe && errno == EMFILE) {
            errno = saved;
            return true;
        }
    }
    probe.reset();
    rlimit limit{};
    const bool counted = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
                         limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kCountedLimit;
    const bool few = counted && limit.rlim_cur - CountOpen(limit.rlim_cur) < kFewDescriptors;
    errno = saved;
    return few;
}

bool MemoryShort() {
    unsigned long long cap = 0;
    if (!AddressSpaceLimit(cap)) return false;
    UniqueFd fd(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    // No descriptor to read it with: nothing is known about memory.
    if (!fd) return false;
    char text[64] = {};
    const ssize_t n = ::read(fd.get(), text, sizeof text - 1);
    fd.reset();
    if (n <= 0) return false;
    unsigned long long pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<unsigned>(text[i] - '0');
    const unsigned long long used =
        pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    return used + kMemoryRoom >= cap;
}

bool DescribeShortage(char* line, std::size_t size) {
    Line out(line, size);
    rlimit limit{};
    if (DescriptorsExhausted() && ::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        out << "too many open files: the descriptor limit (ulimit -n) of "
            << static_cast<unsigned long long>(limit.rlim_cur) << " is reached";
        return true;
    }
    unsigned long long cap = 0;
    if (MemoryShort() && AddressSpaceLimit(cap)) {
        out << "out of memory: the address-space limit (ulimit -v) is " << cap / 1024 << " KiB";
        return true;
    }
    return false;
}

void ExitIfShortOfResources(const char* program) {
    char shortage[160];
    if (!DescribeShortage(shortage, sizeof shortage)) return;
    char line[200];
    Line(line, sizeof line) << program << ": " << static_cast<const char*>(shortage) << "\n";
    WriteOwnLines(line);
    ::_exit(1);
}

void ExitOutOfMemory(const char* program) {
    char line[200];
    Line out(line, sizeof line);
    out << program << ": out of memory";
    unsigned long long cap = 0;
    if (AddressSpaceLimit(cap))
        out << ": the address-space limit (ulimit -v) is " << cap / 1024 << " KiB";
    out << "\n";
    WriteOwnLines(line);
    ::_exit(1);
}

std::string OutOfMemoryLine() {
    unsigned long long cap = 0;
    if (!AddressSpaceLimit(cap)) return "out of memory";
    return "out of memory: the address-space limit (ulimit -v) is " + std::to_string(cap / 1024) +
           " KiB";
}

}  // namespace vexa::posix
