/*
 * Writes a settings file for a test, replacing whatever was there. Entries are checked against the
 * settings table, grouped by section and put out as INI text in one go. Problems are reported as
 * test failures that do not stop the caller, and an entry unknown to the table is still written.
 */
#include "tests/support/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "settings/store/SettingsTable.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// A name as the store spells it in its file: the program's names hold no other character that
// QSettings' INI changes.
std::string StoreName(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

}  // namespace

fs::path SettingsFile(const fs::path& configHome) {
    return configHome / "vexascr" / "Morvane Vexa SS.ini";
}

void WriteSettings(const fs::path& configHome, const std::vector<SettingsEntry>& entries) {
    for (const auto& e : entries) {
        if (!settings::FindSetting(e.section, e.key))
            ADD_FAILURE() << "the program has no setting \"" << e.key << "\" in [" << e.section
                          << "]";
    }
    const fs::path file = SettingsFile(configHome);
    std::error_code error;
    if (entries.empty()) {
        // A file that is not there is no error here, so clearing twice passes.
        fs::remove(file, error);
        if (error) ADD_FAILURE() << "cannot remove " << file << ": " << error.message();
        return;
    }
    fs::create_directories(file.parent_path(), error);
    if (error) {
        ADD_FAILURE() << "cannot make " << file.parent_path() << ": " << error.message();
        return;
    }
    // Sections keep the order of their first entries, and each gets one heading: entries in A, B,
    // A give [A] with two lines, then [B] with one.
    std::vector<std::string> sections;
    for (const auto& e : entries)
        if (std::find(sections.begin(), sections.end(), e.section) == sections.end())
            sections.push_back(e.section);
    std::ostringstream text;
    for (const auto& section : sections) {
        text << '[' << StoreName(section) << "]\n";
        for (const auto& e : entries)
            if (e.section == section) text << StoreName(e.key) << '=' << e.value << '\n';
        text << '\n';
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text.str();
    // Closing before the check flushes the buffer, so a failed open, write or flush shows in the
    // stream's state.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << file;
}

}  // namespace vexa::test
