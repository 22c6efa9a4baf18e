#pragma once
// Read-only access to the current user's registry values (type and bytes).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

constexpr std::uint32_t kHkeyClassesRoot = 0x80000000u;
constexpr std::uint32_t kHkeyCurrentUser = 0x80000001u;
constexpr std::uint32_t kHkeyDynData = 0x80000006u;

constexpr std::uint32_t kRegString = 1;  // bytes hold the text and a terminating null
constexpr std::uint32_t kRegDword = 4;   // four bytes, low byte first

// How every registry here compares names: key paths and value names without case (ASCII
// letters), a key path's trailing backslashes left out. Two names are the same when these agree.
inline std::string RegistryValueName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
inline std::string RegistryKeyName(std::string_view path) {
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return RegistryValueName(path);
}

class Registry {
public:
    using Key = std::uint32_t;
    virtual ~Registry() = default;
    // Opens subKey under a predefined root for reading; false when it is missing.
    virtual bool openKey(std::uint32_t root, const std::string& subKey, Key& key) = 0;
    // Copies the value into data (at most capacity bytes) and sets type and size (the value's
    // length in bytes). False when the value is missing or longer than capacity.
    virtual bool queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                            std::vector<std::uint8_t>& data, std::uint32_t capacity,
                            std::uint32_t& size) = 0;
    virtual void closeKey(Key key) = 0;
    // Where the values are kept (a file), for messages; empty when it has no name.
    virtual std::string source() const { return {}; }
};

// queryValue's answer for a value that was found, as both registries give it: size always, the
// type and bytes only when they fit in capacity.
inline bool AnswerQuery(std::uint32_t storedType, const std::vector<std::uint8_t>& bytes,
                        std::uint32_t& type, std::vector<std::uint8_t>& data,
                        std::uint32_t capacity, std::uint32_t& size) {
    size = static_cast<std::uint32_t>(bytes.size());
    if (size > capacity) return false;
    type = storedType;
    if (data.size() < size) data.resize(size);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    return true;
}

}  // namespace vexa
