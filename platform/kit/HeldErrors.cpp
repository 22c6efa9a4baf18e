#include "platform/kit/HeldErrors.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {
namespace {

// A copy of the user's standard error, once the hold began (kept to the end: a line of the
// program's own may come from any thread at any time); -1 while nothing was ever held.
std::atomic<int> gUserErrors{-1};
// Descriptor 2 is the memory file.
std::atomic<bool> gHolding{false};
// A line of the program's own was written: nothing held is shown any more.
std::atomic<bool> gOwnLine{false};
// What was held has been written out or dropped.
std::atomic<bool> gDone{false};

void WriteAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Copies what the memory file holds to the user's standard error; only system calls.
void Replay(int held, int user) {
    char chunk[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(held, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        WriteAll(user, chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

bool IsDevNull(int fd) {
    struct stat own {};
    struct stat null {};
    return ::fstat(fd, &own) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(own.st_mode) &&
           own.st_rdev == null.st_rdev;
}

bool DebugAsked() {
    const char* value = std::getenv("VEXA_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

bool HoldLibraryErrors() {
    if (gHolding) return true;
    if (gUserErrors >= 0 || DebugAsked() || IsDevNull(2)) return false;
    const int user = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (user < 0) return false;
    const int held = ::memfd_create("vexascr-start-messages", MFD_CLOEXEC);
    if (held < 0 || ::dup2(held, 2) < 0) {
        if (held >= 0) ::close(held);
        ::close(user);
        return false;
    }
    ::close(held);
    gUserErrors = user;
    gHolding = true;
    return true;
}

void WriteOwnLines(const char* text) {
    gOwnLine = true;
    const int user = gUserErrors.load();
    WriteAll(user >= 0 ? user : 2, text, std::strlen(text));
}

void WriteNotice(const char* text) {
    // Descriptor 2 is the memory file while the start is held, the user's own after it.
    WriteAll(2, text, std::strlen(text));
}

void ReleaseLibraryErrors() {
    if (!gHolding.exchange(false)) return;
    const int user = gUserErrors.load();
    // The memory file stays readable under another number while descriptor 2 becomes the
    // user's again at once, so that nothing a library writes meanwhile is lost.
    const int held = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (held < 0) {
        // No descriptor to spare: read it where it is, then give descriptor 2 back.
        if (!gOwnLine && !gDone.exchange(true)) Replay(2, user);
        ::dup2(user, 2);
        return;
    }
    ::dup2(user, 2);
    if (!gOwnLine && !gDone.exchange(true)) Replay(held, user);
    ::close(held);
}

void ShowHeldErrorsBeforeCrash() {
    if (!gHolding.exchange(false)) return;
    const int user = gUserErrors.load();
    if (!gOwnLine && !gDone.exchange(true)) Replay(2, user);
    // Whatever reports the crash next (a sanitizer, say) writes where the user reads.
    ::dup2(user, 2);
}

}  // namespace vexa
