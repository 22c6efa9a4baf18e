#pragma once
// The per-user settings store: one INI file per application, read through QSettings and saved
// entry by entry in place (IniEdit.h).
//
// The entries of application A live in <folder>/A.ini (by default the folder is
// ProgramConfigFolder(), so "~/.config/vexascr/Morvane Vexa SS.ini"); each section is an INI
// group and each key a key of it, under exactly the names the program uses. Every get reads the
// file as it is now (a file parsed once is kept while the file on disk stays the same, so that a
// load parses it once, however many entries it reads), and every save is written to disk before
// it returns, so a saver started after the dialog's Apply sees the value. A save changes only the
// line the entry is read from, or adds one (a blank in a new name written as %20, as QSettings
// writes it): a user's comments, blank lines, spacing and names as typed stay byte for byte, and
// a save that changes nothing leaves the file alone.
//
// A save holds the kernel's lock on the folder (flock), which dies with its holder, waiting a few
// seconds at most for another program that holds it. Under that lock it makes a folder of its own
// beside the file ("<file>.saving"), links the file into it, writes the new copy there (beside
// it, then renamed over it, by QSaveFile), and renames the result over the file: a crash never
// leaves a half-written file, a writer killed at any point leaves its remnants only in that
// folder, which the next save takes away, and no other file in the settings folder is ever
// removed. Lock files of QSettings that a killed writer of an older version left beside the file
// go too. Reads take no lock: a saver that starts while the dialog saves never waits. Each entry
// gives back exactly the (UTF-8) text written.
//
// A file that cannot be read, or written, gives Failure(Store), and so does one that is no
// regular file (a FIFO, a folder, a device), without ever blocking on it; a damaged one gives
// what can be read of it, and a save changes only its entry's line there too. A section or key
// holding '/' or '\' (QSettings' group separators) gives Failure(Argument).
#include <memory>
#include <string>

#include "platform/SettingsStore.h"

namespace vexa::posix {

class IniSettingsStore final : public SettingsStore {
public:
    IniSettingsStore();
    explicit IniSettingsStore(std::string folder);
    ~IniSettingsStore() override;
    IniSettingsStore(const IniSettingsStore&) = delete;
    IniSettingsStore& operator=(const IniSettingsStore&) = delete;

    std::string get(const std::string& application, const std::string& section,
                    const std::string& key, const std::string& defaultValue) override;
    void save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override;

    // The file that holds application's entries.
    std::string filePath(const std::string& application) const;
    std::string location(const std::string& application) const override {
        return filePath(application);
    }

private:
    struct Parsed;
    std::string folder_;
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace vexa::posix
