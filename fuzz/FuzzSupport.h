#pragma once
// What the fuzz targets share: turning an input into store texts, and reporting a broken rule.
//
// Store-fed targets read their input as one line per entry, in the order the code under test
// reads them. A line holding only the byte 0x00 leaves its entry missing (the reader's default
// applies); a line holding only 0x01 makes the store fail on that read. Entries past the last
// line are missing; a newline at the very end adds no entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::fuzz {

// Aborts with the rule that was broken, so libFuzzer keeps the input that broke it.
[[noreturn]] inline void Broken(const std::string& rule) {
    std::fprintf(stderr, "\n*** rule broken: %s\n", rule.c_str());
    std::abort();
}

#define FUZZ_EXPECT(condition, rule)                  \
    do {                                              \
        if (!(condition)) ::vexa::fuzz::Broken(rule); \
    } while (false)

// The text with control bytes and non-ASCII shown as \xNN, for messages.
inline std::string Shown(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + "\"";
}

struct StoreText {
    enum Kind { Text, Missing, Fails } kind = Missing;
    std::string text;
};

inline std::vector<StoreText> StoreTexts(const std::uint8_t* data, std::size_t size,
                                         std::size_t count) {
    std::vector<StoreText> out(count);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count && start < input.size(); ++i) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        if (line == std::string_view("\0", 1)) {
            out[i].kind = StoreText::Missing;
        } else if (line == "\x01") {
            out[i].kind = StoreText::Fails;
        } else {
            out[i].kind = StoreText::Text;
            out[i].text = std::string(line);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace vexa::fuzz
