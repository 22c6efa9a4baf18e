#pragma once
// The per-user settings store.
#include <string>

namespace vexa {

// The per-user settings store: text entries addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The entry's text, or defaultValue when the entry is missing. Throws Failure(Store) when the
    // store cannot be read.
    virtual std::string get(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultValue) = 0;
    // Creates or replaces the entry. Throws Failure(Store) when it cannot be written.
    virtual void save(const std::string& application, const std::string& section,
                      const std::string& key, const std::string& value) = 0;
    // Where application's entries are kept, as a user would look for them (a file's path), for
    // messages; empty when the store cannot say.
    virtual std::string location(const std::string& application) const = 0;
};

}  // namespace vexa
