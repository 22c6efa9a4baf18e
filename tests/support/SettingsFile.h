#pragma once
// The program's settings file written for a test as a user's store holds it: each key checked
// against the program's table of settings, each value exactly as given.
#include <filesystem>
#include <string>
#include <vector>

namespace vexa::test {

// One entry: its section and key as the program names them, its value as it stands after "=" in
// the file (a bad number or a quoted text as well as a sound one).
struct SettingsEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The settings file of a user whose $XDG_CONFIG_HOME is configHome.
std::filesystem::path SettingsFile(const std::filesystem::path& configHome);

// Writes that file in the store's own encoding (QSettings' INI: a blank in a section or key name
// is %20), one block per section in the order the sections first come, and makes its folder; no
// entries: no file. A key the program does not have fails the test, as the run would otherwise
// go on the default unnoticed; so does a file that cannot be written.
void WriteSettings(const std::filesystem::path& configHome,
                   const std::vector<SettingsEntry>& entries);

}  // namespace vexa::test
