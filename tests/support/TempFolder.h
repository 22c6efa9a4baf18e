#pragma once
// A folder of its own for one test, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace vexa::test {

class TempFolder {
public:
    // Made under the system's temporary folder, its name starting with prefix.
    explicit TempFolder(const std::string& prefix = "vexa-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when it could not be made; path() is empty then.
    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vexa::test
