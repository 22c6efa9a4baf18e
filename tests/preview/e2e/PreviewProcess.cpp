/*
 * Fills in a launch description inside the initializer list, because process_ takes it at
 * construction.
 */
#include "tests/preview/e2e/PreviewProcess.h"

namespace vexa::test {

PreviewProcess::PreviewProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env)
    : process_([&] {
          Launch launch;
          // The program leads the list: "vexascr" with {"/P", "0"} gives {"vexascr", "/P", "0"}.
          launch.args = {program};
          launch.args.insert(launch.args.end(), args.begin(), args.end());
          launch.env = env;
          launch.errors = Stream::Capture();
          launch.ending = Ending::Kill;
          return launch;
      }()) {}

}  // namespace vexa::test
