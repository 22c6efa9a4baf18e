// The store's writer and reader for the kill tests, through the program's own IniSettingsStore.
//
//   reliability_store_writer check FOLDER   reads every entry as the next reader would and says
//                                           "sound ROUND NEXT" or "damaged WHAT" (status 2)
//   reliability_store_writer write FOLDER   the same check, then "go", then saves entries one by
//                                           one, round after round, until it is killed, saying
//                                           "saved" after each save
//   reliability_store_writer once FOLDER    the same check, then one save that is let finish
//   reliability_store_writer read FOLDER    one read of every entry, as a starting saver makes
//                                           it while a dialog may be saving: "whole", or
//                                           "torn WHAT" (status 2)
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/IniSettingsStore.h"
#include "tests/reliability/StoreRounds.h"

namespace {

using namespace vexa::reliability;

constexpr const char* kMissing = "\x01missing";

std::vector<std::optional<std::string>> ReadAll(vexa::posix::IniSettingsStore& store) {
    std::vector<std::optional<std::string>> values;
    for (const StoreEntry& e : StoreEntries()) {
        std::string text = store.get(kStoreApplication, e.section, e.key, kMissing);
        values.push_back(text == kMissing ? std::nullopt : std::optional<std::string>(text));
    }
    return values;
}

int Say(const std::string& line, int status) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return status;
}

int Run(const std::string& mode, const std::string& folder) {
    vexa::posix::IniSettingsStore store(folder);
    const auto values = ReadAll(store);
    if (mode == "read") {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] && !RoundOf(*values[i], i))
                return Say("torn entry " + std::to_string(i) + ": " + values[i]->substr(0, 80), 2);
        }
        return Say("whole", 0);
    }
    const StoreState state = CheckStore(values);
    if (!state.sound) return Say("damaged " + state.problem, 2);
    Say("sound " + std::to_string(state.round) + " " + std::to_string(state.next), 0);
    if (mode != "write" && mode != "once") return 0;
    Say("go", 0);
    auto [round, entry] = NextSave(state);
    const auto& entries = StoreEntries();
    for (bool first = true; mode == "write" || first; first = false) {
        store.save(kStoreApplication, entries[entry].section, entries[entry].key,
                   RoundValue(round, entry));
        Say("saved", 0);
        if (++entry == entries.size()) {
            entry = 0;
            ++round;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s check|write|once|read FOLDER\n", argv[0]);
        return 64;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        return Say(std::string("damaged: ") + e.what(), 2);
    }
}
