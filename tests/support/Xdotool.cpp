/*
 * Runs xdotool as a child process and turns the way it ends into a gtest result. The XdotoolRun
 * constructor finds the program, starts it and returns without waiting; finish() waits, judges the
 * exit status and keeps the outcome in result_. A start that failed fills result_ too, so finish()
 * then answers at once.
 */
#include "tests/support/Xdotool.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/WaitStatus.h"

namespace vexa::test {
namespace {

// Enough of what xdotool says to tell why it failed.
constexpr std::size_t kSaidLimit = 2000;

// The program a name in PATH stands for: a missing xdotool is said as such, not as a failed run.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // The test is <=, not <, so that a colon at the end of PATH still yields its last, empty
    // entry.
    while (from <= folders.size()) {
        std::size_t to = folders.find(':', from);
        if (to == std::string::npos) to = folders.size();
        // An empty entry stands for the current folder: "/bin::/opt" is searched as /bin, "." and
        // /opt.
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string file = folder + "/" + name;
        struct stat facts {};
        // A folder can pass the X_OK check as well, hence the test for a regular file.
        if (stat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            access(file.c_str(), X_OK) == 0)
            return file;
        from = to + 1;
    }
    return {};
}

}  // namespace

XdotoolRun::XdotoolRun(const std::string& display, const std::vector<std::string>& args,
                       std::chrono::milliseconds pause) {
    what_ = "xdotool";
    for (const auto& a : args) what_ += " " + a;
    what_ += " on " + display;

    const std::string program = FindInPath("xdotool");
    if (program.empty()) {
        result_.emplace(failed("xdotool is not in PATH"));
        return;
    }
    Launch launch;
    launch.args = {program};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.env = {"DISPLAY=" + display};
    // What it says on either stream, kept to tell why it failed.
    launch.errors = Stream::Capture();
    launch.output = Stream::Errors();
    launch.ending = Ending::Kill;
    if (pause.count() > 0) {
        // 1500 ms becomes 1 s and 500000000 ns; tv_nsec must stay below one second.
        const timespec wait{static_cast<time_t>(pause.count() / 1000),
                            static_cast<long>(pause.count() % 1000) * 1000000L};
        // In the child, before exec: only what is safe after a fork.
        launch.beforeExec = [wait]() -> const char* {
            timespec left = wait;
            // When a signal interrupts it, nanosleep stores the time still to go in left, so the
            // next round sleeps only the rest.
            while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
            return nullptr;
        };
    }
    process_.emplace(std::move(launch));
    if (!process_->started()) {
        process_.reset();
        result_.emplace(failed(std::string("no process: ") + std::strerror(errno)));
    }
}

::testing::AssertionResult XdotoolRun::failed(const std::string& why) const {
    std::string said = process_ ? process_->errors() : std::string();
    // Cut first and trimmed after, so a cut that lands behind a line break leaves no blank end.
    if (said.size() > kSaidLimit) said.resize(kSaidLimit);
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    return ::testing::AssertionFailure()
           << what_ << ": " << why << (said.empty() ? "" : ": ") << said;
}

::testing::AssertionResult XdotoolRun::finish(std::chrono::milliseconds within) {
    if (result_) return *result_;
    const std::optional<int> status = process_->waitFor(within);
    if (!status) {
        process_->stop();
        result_.emplace(
            failed("did not end within " + std::to_string(within.count()) + " ms, killed"));
    } else if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        // Exit 127 with nothing written is taken as a program that never ran; 127 with some text
        // goes to DescribeStatus like any other failure.
        result_.emplace(::testing::AssertionSuccess());
    } else if (WIFEXITED(*status) && WEXITSTATUS(*status) == 127 && process_->errors().empty()) {
        result_.emplace(failed("could not be started"));
    } else {
        result_.emplace(failed(DescribeStatus(*status)));
    }
    return *result_;
}

::testing::AssertionResult Xdotool(const std::string& display, const std::vector<std::string>& args,
                                   std::chrono::milliseconds within) {
    return XdotoolRun(display, args).finish(within);
}

}  // namespace vexa::test
