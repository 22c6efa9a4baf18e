#pragma once
// What the store writer of the kill tests saves, and how a reader tells a sound store from a
// damaged one.
//
// A writer saves the settings entries one by one in a fixed order, round after round; in round r
// entry i holds RoundValue(r, i), a text that names its round and entry and whose length changes
// from round to round. Killed at any moment, it must leave a store in which every entry holds
// exactly some round's value (never a mix of two, never a cut one), and in which the rounds, read
// in writing order, are those of a writer that saved entries [0, next) of `round` and had saved
// all of round - 1 before: nothing that was saved is lost or goes back to an older value.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexa::reliability {

struct StoreEntry {
    const char* section;
    const char* key;
};

inline constexpr const char* kStoreApplication = "Morvane Vexa SS";

// The program's own entries of the two settings sections, in the order the writer saves them.
const std::vector<StoreEntry>& StoreEntries();

// The text of entry `entry` in round `round` (1 and up).
std::string RoundValue(int round, std::size_t entry);

// The round whose value `text` is, exactly, for entry `entry`; nothing when it is no such value.
std::optional<int> RoundOf(const std::string& text, std::size_t entry);

struct StoreState {
    bool sound = false;
    std::string problem;   // what is wrong when not sound
    int round = 0;         // the round being written (0: nothing written yet)
    std::size_t next = 0;  // entries [0, next) of `round` are written
};

// values[i]: what a reader found for entry i, nothing when the entry is missing.
StoreState CheckStore(const std::vector<std::optional<std::string>>& values);

// Where a writer carries on after `state`: the round and entry of its next save.
std::pair<int, std::size_t> NextSave(const StoreState& state);

}  // namespace vexa::reliability
