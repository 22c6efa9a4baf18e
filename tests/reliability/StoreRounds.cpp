/*
 * Builds and checks the numbered values by which a store shows how far a series of saves got. Each
 * value can be regenerated from its round and entry index, so a reader needs no record of what was
 * written. Saves go through the entries in table order, one round after another; CheckStore relies
 * on that order to find the position, and NextSave turns it into the save to make next.
 */
#include "tests/reliability/StoreRounds.h"

#include <cstdint>

#include "settings/store/SettingsTable.h"

namespace vexa::reliability {

const std::vector<StoreEntry>& StoreEntries() {
    static const std::vector<StoreEntry> entries = [] {
        std::vector<StoreEntry> all;
        // The position in this list is the entry number built into each value.
        for (const settings::Setting& s : settings::kSettings) all.push_back({s.section, s.key});
        return all;
    }();
    return entries;
}

std::string RoundValue(int round, std::size_t entry) {
    std::string text = "round " + std::to_string(round) + " entry " + std::to_string(entry) + " ";
    // Letters from a small generator seeded by round and entry; between 20 and 419 of them, so
    // that neighbouring rounds differ in length and a file cut anywhere cannot look whole.
    std::uint32_t x = static_cast<std::uint32_t>(round) * 2654435761u ^
                      static_cast<std::uint32_t>(entry + 1) * 40503u;
    // For entry 0, round 4 gives 168 letters and round 5 gives 205; where the remainder wraps, the
    // length drops by 363 instead.
    const std::size_t length = 20 + (static_cast<std::size_t>(round) * 37 + entry * 11) % 400;
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps by definition, so the same letters come out on every run.
        x = x * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + (x >> 16) % 26));
    }
    return text;
}

std::optional<int> RoundOf(const std::string& text, std::size_t entry) {
    static const std::string kPrefix = "round ";
    if (text.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
    std::size_t pos = kPrefix.size();
    int round = 0;
    std::size_t digits = 0;
    // Nine digits at most keep the number within a 32-bit int.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
        round = round * 10 + (text[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || round < 1) return std::nullopt;
    // The parsed number is only a candidate: regenerating the text exposes a cut, a mixture or
    // another entry's value.
    if (text != RoundValue(round, entry)) return std::nullopt;
    return round;
}

StoreState CheckStore(const std::vector<std::optional<std::string>>& values) {
    StoreState state;
    std::vector<int> rounds;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            // Missing counts as round 0, so it may follow round 1 but not round 5, where only
            // round 4 fits.
            rounds.push_back(0);
            continue;
        }
        const auto round = RoundOf(*values[i], i);
        if (!round) {
            state.problem = "entry " + std::to_string(i) + " holds no whole value: \"" +
                            values[i]->substr(0, 80) + "\"";
            return state;
        }
        rounds.push_back(*round);
    }
    if (rounds.empty()) {
        state.sound = true;
        return state;
    }
    // Sound: a run of `round` and then a run of round - 1 (the whole earlier round).
    const int top = rounds.front();
    std::size_t next = 0;
    while (next < rounds.size() && rounds[next] == top) ++next;
    for (std::size_t i = next; i < rounds.size(); ++i) {
        if (rounds[i] != top - 1) {
            state.problem = "entry " + std::to_string(i) + " is of round " +
                            std::to_string(rounds[i]) + " after entries of round " +
                            std::to_string(top) + " (entry " + std::to_string(next) +
                            " on should be of round " + std::to_string(top - 1) + ")";
            return state;
        }
    }
    state.sound = true;
    state.round = top;
    state.next = next;
    return state;
}

std::pair<int, std::size_t> NextSave(const StoreState& state) {
    // After {4, 18} of 18 entries comes {5, 0}; {5, 7} stays as it is.
    if (state.round == 0 || state.next >= StoreEntries().size()) return {state.round + 1, 0};
    return {state.round, state.next};
}

}  // namespace vexa::reliability
