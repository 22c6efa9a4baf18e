#include "platform/posix/FlockRunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vexa::posix {
namespace {

bool OfThisUserAlone(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool PrivateFolder(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && OfThisUserAlone(st);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The folder the lock lives in, open, and its path; or nothing, with the reason.
UniqueFd LockFolder(std::string& path, std::string& problem) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        UniqueFd fd(open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd && PrivateFolder(fd.get())) {
            path = runtime;
            return fd;
        }
    }
    // No runtime folder of the session's (or one that others may write in): a folder of our own
    // in the temporary folder, where anyone may have put something at its name first.
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') base = tmp;
    const std::string name = "vexascr-" + std::to_string(geteuid());
    path = Joined(base, name);
    UniqueFd parent(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) {
        problem = "cannot open " + base + ": " + std::strerror(errno);
        return {};
    }
    if (mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make " + path + ": " + std::strerror(errno);
        return {};
    }
    UniqueFd fd(
        openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || !PrivateFolder(fd.get())) {
        problem = path + " is not a folder of this user's alone";
        return {};
    }
    return fd;
}

// Holds flock on the lock's folder while something planted at the lock's name is taken away, so
// that two savers that find it at once never take away the file one of them has just made.
class FolderGuard {
public:
    explicit FolderGuard(int folder) : folder_(folder) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (flock(folder_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (std::chrono::steady_clock::now() >= deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        held_ = true;
    }
    ~FolderGuard() {
        if (held_) flock(folder_, LOCK_UN);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    bool held() const { return held_; }

private:
    int folder_;
    bool held_ = false;
};

// Who holds the lock, from the number its holder wrote into the file.
std::string Holder(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    long long pid = 0;
    bool digits = n > 0;
    for (ssize_t i = 0; i < n && text[i] != '\n'; ++i) {
        if (text[i] < '0' || text[i] > '9' || pid > 100000000) {
            digits = false;
            break;
        }
        pid = pid * 10 + (text[i] - '0');
    }
    if (!digits || pid <= 0) return "another process";
    return "process " + std::to_string(pid);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string RunLockFileName(const std::string& key) {
    std::string safe;
    for (unsigned char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '_' || c == '-';
        if (plain) {
            safe += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            safe += hex;
        }
    }
    if (safe.size() > 120 || safe.empty() || safe[0] == '.') {
        // FNV-1a: the same key gives the same name in every build.
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
        char hex[20];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        safe = std::string("#") + hex;
    }
    return "vexascr-saver-" + safe + ".lock";
}

FlockRunLock::FlockRunLock(std::string key) : name_(RunLockFileName(key)) {}

FlockRunLock::~FlockRunLock() { release(); }

RunLock::Result FlockRunLock::unavailable(const std::string& why) const {
    return {Outcome::Unavailable, "cannot hold the saver's lock (" + why +
                                      "); a second saver started at the same moment may run too"};
}

// Takes away whatever that is not a file of ours stands at the lock's name (never following it,
// never a folder); false when it stays.
bool FlockRunLock::clearName() {
    const FolderGuard guard(folder_.get());
    if (!guard.held()) return false;
    struct stat st {};
    if (fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) return true;  // made meanwhile: ours
    return unlinkat(folder_.get(), name_.c_str(), 0) == 0 || errno == ENOENT;
}

RunLock::Result FlockRunLock::acquire() {
    if (file_) return {Outcome::Held, {}};
    if (!folder_) {
        std::string folder, problem;
        folder_ = LockFolder(folder, problem);
        if (!folder_) return unavailable(problem);
        path_ = Joined(folder, name_);
    }
    // A few rounds at most: each one that does not end is a change at the name by another saver
    // that started or ended meanwhile.
    for (int round = 0; round < 16; ++round) {
        UniqueFd fd(openat(folder_.get(), name_.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                           0600));
        struct stat st {};
        if (!fd) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == ELOOP || error == EISDIR || error == ENXIO || error == EACCES ||
                error == EPERM || error == EWOULDBLOCK) {
                if (!clearName()) return unavailable(path_ + " is not a file of this user's");
                continue;
            }
            return unavailable(path_ + ": " + std::strerror(error));
        }
        if (fstat(fd.get(), &st) != 0) return unavailable(path_ + ": " + std::strerror(errno));
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            fd.reset();
            if (!clearName()) return unavailable(path_ + " is not a file of this user's");
            continue;
        }
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) return {Outcome::HeldElsewhere, Holder(fd.get())};
            return unavailable(path_ + ": " + std::strerror(errno));
        }
        // A holder that ended meanwhile takes its file away; another saver may then have made
        // a new one at the name. Only the lock on the file that is at the name counts.
        struct stat now {};
        if (fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(now, st))
            continue;
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd.get(), 0) == 0) (void)!pwrite(fd.get(), pid.data(), pid.size(), 0);
        file_ = std::move(fd);
        return {Outcome::Held, {}};
    }
    return unavailable(path_ + " keeps changing");
}

void FlockRunLock::release() {
    if (!file_) return;
    // Taken away while still held, so that no saver ever holds a lock on a file without a name.
    struct stat mine {
    }, now{};
    if (fstat(file_.get(), &mine) == 0 &&
        fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, now))
        unlinkat(folder_.get(), name_.c_str(), 0);
    file_.reset();
}

}  // namespace vexa::posix
