#pragma once
// The per-user settings store: one INI file per application, written through QSettings.
//
// The entries of application A live in <folder>/A.ini (by default the folder is
// ProgramConfigFolder(), so "~/.config/vexascr/Morvane Vexa SS.ini"); each section is an INI
// group and each key a key of it, under exactly the names the program uses (QSettings writes a
// blank in a name as %20 in the file). Every get reads the file as it is now, and every save is
// written to disk before it returns, so a saver started after the dialog's Apply sees the value.
//
// QSettings writes the new file beside the old one and renames it over the old one, under a lock
// file (<file>.lock) that it shares with every other process writing the same file, and merges
// what another process wrote meanwhile: a dialog and a saver of the same user may overlap, and a
// crash never leaves a half-written file. Each entry gives back exactly the (UTF-8) text written.
// A save also holds the kernel's lock on the folder (flock), which dies with its holder; under it,
// lock files and new copies of the file that a killed writer left behind are taken away instead
// of being waited out or piling up. Reads
// take no lock: a saver that starts while the dialog saves never waits.
//
// A file that cannot be read, or written, gives Failure(Store); a damaged one gives what can be
// read of it, and the next save writes it out clean. A section or key holding '/' or
// '\' (QSettings' group separators) gives Failure(Argument).
#include <string>

#include "platform/Services.h"

namespace vexa::x11 {

class IniSettingsStore final : public SettingsStore {
public:
    IniSettingsStore();
    explicit IniSettingsStore(std::string folder);

    std::string get(const std::string& application, const std::string& section,
                    const std::string& key, const std::string& defaultValue) override;
    void save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override;

    // The file that holds application's entries.
    std::string filePath(const std::string& application) const;
    std::string source(const std::string& application) const override { return filePath(application); }

private:
    std::string folder_;
};

}  // namespace vexa::x11
