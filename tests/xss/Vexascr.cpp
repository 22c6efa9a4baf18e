/*
 * Runs the program at VEXASCR_PATH as a child process for a test and reads what Linux tells of it
 * under /proc. The constructor builds a Launch and hands it to process_, which the header's
 * members use to signal, wait and read errors, while threadNiceness looks up the child's threads
 * by its pid. GuardiansFor needs no Vexascr object: it scans the whole process list, so it does
 * not depend on the child still being there.
 */
#include "tests/xss/Vexascr.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace vexa::test {
namespace {

// A file that cannot be opened gives an empty string, so a process or thread that ends between
// readdir and this read fails the callers' checks and is passed over.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Vexascr::Vexascr(const Start& start)
    : process_([&] {
          Launch launch;
          launch.args = {VEXASCR_PATH};
          launch.args.insert(launch.args.end(), start.args.begin(), start.args.end());
          launch.env = start.env;
          launch.niceness = start.niceness;
          // Its own group: a Ctrl-C at the test's terminal reaches the test, not the program.
          launch.ownGroup = true;
          launch.defaultSignals = true;
          launch.errors = Stream::Capture();
          launch.ending = Ending::Kill;
          return launch;
      }()) {}

std::vector<int> Vexascr::threadNiceness() const {
    std::vector<int> values;
    const std::string tasks = "/proc/" + std::to_string(pid()) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return values;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        // The nice value is field 19; the name in parentheses (field 2) may hold blanks, and
        // the fields after it start with field 3.
        const std::string stat = ReadWhole(tasks + "/" + e->d_name + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // Reads away fields 3 to 18, so that the next extraction gets field 19. On a line that is
        // too short the loop stops early, the extraction fails and no value is added.
        for (int i = 3; i < 19 && fields >> field; ++i) {}
        int niceness = 0;
        if (fields >> niceness) values.push_back(niceness);
    }
    closedir(dir);
    return values;
}

std::vector<pid_t> GuardiansFor(const std::string& display) {
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc");
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        // atoi gives 0 for a name that starts with no number, such as "self" or "..", which leaves
        // the process directories.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        const std::string cmdline = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> argv;
        std::string word;
        for (char c : cmdline) {
            if (c == '\0') {
                argv.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (argv.size() < 2) continue;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole of argv[0] is
        // the name.
        const std::string name = argv[0].substr(argv[0].rfind('/') + 1);
        if (name == "vexascr-restore" && argv[1] == display) found.push_back(pid);
    }
    closedir(dir);
    return found;
}

}  // namespace vexa::test
