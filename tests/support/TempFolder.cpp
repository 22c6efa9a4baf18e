/*
 * mkdtemp fills in the X's of the pattern in place; the destructor ignores removal errors, because
 * throwing there would end the test program.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace vexa::test {

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace vexa::test
