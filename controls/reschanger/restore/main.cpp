// vexascr-restore DISPLAY WxH@MILLIHZ SCREEN_WxH MM_WxH [OUTPUT]
//
// Started by vexascr's resolution control before it lowers the display. First checks that the
// mode fits DISPLAY (the output lists it, the screen size is one the monitors need) and says so on
// its standard input, a socket; then waits until that input closes. With the release word before
// that, vexascr has put the mode back itself and nothing is done; without it, vexascr is gone
// (killed, crashed, aborted) and the mode given on the command line is put back on DISPLAY (on
// OUTPUT only, when named). Ends right after either.
#include <signal.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/reschanger/GuardianProtocol.h"
#include "controls/reschanger/RandrDisplay.h"
#include "core/Failure.h"

namespace {

// A server that is only stalled (stopped, swapping, busy for seconds) answers once it resumes,
// and the mode must still come back then: we wait for it. A server that dies closes our
// connection and ends the wait at once. Only one that holds the connection open and stays
// silent for an hour is given up, so that a wedged server does not keep us for ever.
constexpr unsigned kRestoreSeconds = 3600;

enum Exit { kDone = 0, kRestoreFailed = 1, kUsage = 2 };

bool Released() {
    std::string heard;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            heard.append(buffer, static_cast<std::size_t>(n));
            if (heard.find(vexa::guardian::kReleaseWord) != std::string::npos) return true;
            if (heard.size() > 4096)
                heard.erase(0, heard.size() - vexa::guardian::kReleaseWord.size());
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;  // closed, or broken: the saver is gone
    }
}

void OnAlarm(int) {
    static const char said[] = "vexascr-restore: the X server did not answer for an hour\n";
    (void)!write(STDERR_FILENO, said, sizeof said - 1);
    _exit(kRestoreFailed);
}

void Usage() {
    std::fprintf(stderr,
                 "usage: %s DISPLAY WIDTHxHEIGHT@MILLIHERTZ SCREEN_WIDTHxHEIGHT "
                 "MM_WIDTHxHEIGHT [OUTPUT]\n"
                 "Puts that mode back on DISPLAY (on the RandR output OUTPUT, else on the\n"
                 "primary monitor's) once standard input closes, unless the release word\n"
                 "came first. The output must list the mode, and the screen size must be one\n"
                 "that the monitors need with it, or the screen's size now.\n",
                 vexa::guardian::kProgram);
}

void Report(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", vexa::guardian::kProgram, what.c_str());
    openlog(vexa::guardian::kProgram, LOG_PID, LOG_USER);
    syslog(LOG_WARNING, "%s", what.c_str());
    closelog();
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever else we were given is not ours to hold.
    close_range(3, ~0U, 0);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto order = vexa::guardian::ParseArguments(arguments);
    if (!order) {
        Usage();
        return kUsage;
    }
    const vexa::DisplayMode& mode = order->restoreTo;
    const std::string size = std::to_string(mode.width) + "x" + std::to_string(mode.height);

    // Any local process may start us with any mode: only one that fits the display as it is
    // is taken on. The control lowers nothing until it has heard that we took it on.
    signal(SIGALRM, OnAlarm);
    alarm(kRestoreSeconds);
    try {
        std::unique_ptr<vexa::RandrDisplay> display;
        try {
            display = std::make_unique<vexa::RandrDisplay>(order->display.c_str());
        } catch (const vexa::Failure& failure) {
            Report("cannot guard " + size + " on " + order->display + ": " + failure.what());
            return kRestoreFailed;
        }
        display->check(mode);
    } catch (const vexa::Failure& failure) {
        std::fprintf(stderr, "%s: %s\n", vexa::guardian::kProgram, failure.what());
        Usage();
        return kUsage;
    }
    alarm(0);
    // Run by hand, the input is no socket, and nobody waits for the word.
    (void)send(STDIN_FILENO, vexa::guardian::kReadyWord.data(), vexa::guardian::kReadyWord.size(),
               MSG_NOSIGNAL);
    if (Released()) return kDone;

    alarm(kRestoreSeconds);
    try {
        vexa::RandrDisplay display(order->display.c_str());
        if (display.current(mode.output).sameSize(mode.width, mode.height)) return kDone;
        display.change(mode);
        return kDone;
    } catch (const vexa::Failure& failure) {
        Report("could not put " + size + " back on " + order->display + ": " + failure.what());
        return kRestoreFailed;
    }
}
