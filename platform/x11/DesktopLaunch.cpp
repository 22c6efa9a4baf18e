#include "platform/x11/DesktopLaunch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace vexa::x11 {
namespace {

// How long an opener is given to tell that it cannot open the target. One that fails knows it
// at once: it finds no program for the file's type. One still running after this has started a
// program that shows the target.
constexpr auto kVerdictWait = std::chrono::seconds(2);

// Openers that still ran when their open returned, collected once they end.
std::vector<pid_t>& StillRunning() {
    static std::vector<pid_t> pids;
    return pids;
}

void CollectEnded() {
    std::erase_if(StillRunning(), [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

// Starts program with its one argument, in the signal state of a fresh process (this one ignores
// SIGPIPE and may block signals of its own).
std::optional<pid_t> Start(const QByteArray& program, const QByteArray& argument) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&files) != 0) return std::nullopt;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()),
                    nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.constData(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return std::nullopt;
    return pid;
}

}  // namespace

bool OpenWithDesktop(const QUrl& url) {
    CollectEnded();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    const std::optional<pid_t> pid = Start(opener.toLocal8Bit(), url.toEncoded());
    if (!pid) return false;
    const auto deadline = std::chrono::steady_clock::now() + kVerdictWait;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(*pid, &status, WNOHANG);
        if (ended == *pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Collected by someone else: its end is unknown, as a start that Qt made would be.
        if (ended < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            StillRunning().push_back(*pid);
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vexa::x11
