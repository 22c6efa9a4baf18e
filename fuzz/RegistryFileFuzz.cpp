// The registry stand-in's file reader with any file content. Parsing never fails; names compare
// without regard to case; ReadRegistryString through the file never throws, closes what it
// opened and gives the value's text by the registry rule (a DWORD as its "000" number). A text
// or a DWORD built from the input and written the way regedit writes it, in UTF-8 or UTF-16,
// reads back exactly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "context/Context.h"
#include "core/Numbers.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Registry.h"
#include "platform/fake/FakePlatform.h"
#include "platform/posix/RegFileRegistry.h"
#include "saver/SaverServices.h"

namespace vexa::fuzz {
namespace {

constexpr const char* kSubKey = "Control Panel\\Desktop";
constexpr const char* kValueName = "ScreenSaveUsePassword";

std::string File() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexa-regfuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) Broken("no folder for the registry file");
        return pattern + "/user.reg";
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::remove(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        });
        return true;
    }();
    (void)cleanup;
    return path;
}

void Write(const std::string& content) {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) Broken("the registry file cannot be written");
}

// ReadRegistryString on a file holding content, as Main and the saver window call it.
std::string ReadFlag(const std::string& content, const std::string& subKey,
                     const std::string& valueName) {
    Write(content);
    fake::FakePlatform fake;
    posix::RegFileRegistry registry(File());
    Platform p{fake.clock,    fake.random, fake.events,     fake.windows,
               fake.cursor,   fake.hosts,  registry,        fake.screenSaver,
               fake.display,  fake.shell,  fake.messageBox, fake.system,
               fake.controls, fake.store,  fake.process,    fake.files};
    Context ctx{p};
    std::string text;
    try {
        text = ReadRegistryString(ctx, kHkeyCurrentUser, subKey, valueName);
    } catch (...) {
        Broken("reading the registry file let something out");
    }
    FUZZ_EXPECT(registry.openKeys() == 0, "ReadRegistryString closes the key it opened");
    return text;
}

// The registry rule for a value's bytes: the query fails beyond 255 bytes; a DWORD becomes
// its number with at least three digits; the text is cut to the size less one.
std::string Expected(const posix::RegKeys& keys) {
    auto key = keys.find({kHkeyCurrentUser, "control panel\\desktop"});
    if (key == keys.end()) return "";
    auto value = key->second.find("screensaveusepassword");
    if (value == key->second.end()) return "";
    const std::vector<std::uint8_t>& bytes = value->second.bytes;
    if (bytes.empty() || bytes.size() > 255) return "";
    std::string buffer(255, ' ');
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    if (value->second.type == kRegDword) {
        auto b = [&](int i) { return static_cast<double>(static_cast<unsigned char>(buffer[i])); };
        buffer = Format000(static_cast<float>(b(0) + 256 * b(1) + 65536 * b(2) + 16777216 * b(3)));
    }
    return buffer.substr(0, bytes.size() - 1);
}

std::string Utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

void CheckAnyContent(const std::string& content) {
    const posix::RegKeys keys = posix::ParseRegText(content);
    for (const auto& [address, values] : keys) {
        for (char c : address.second)
            FUZZ_EXPECT(c < 'A' || c > 'Z', "key paths are kept in lower case");
        for (const auto& [name, value] : values)
            for (char c : name)
                FUZZ_EXPECT(c < 'A' || c > 'Z', "value names are kept in lower case");
    }
    const std::string want = Expected(keys);
    const std::string got = ReadFlag(content, kSubKey, kValueName);
    FUZZ_EXPECT(got == want, "the flag reads as " + Shown(got) + ", not " + Shown(want));
    FUZZ_EXPECT(ReadFlag(content, "CONTROL PANEL\\desktop\\", "screensaveusepassword") == got,
                "key and value names compare without regard to case");
}

void CheckWrittenValues(const std::uint8_t* data, std::size_t size) {
    // A printable text of at most 254 characters, with the two characters that need escapes.
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < 254; ++i)
        text.push_back(static_cast<char>(0x20 + data[i] % 95));
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n";
    const std::string file = header + "\"ScreenSaveUsePassword\"=\"" + escaped + "\"\r\n";
    FUZZ_EXPECT(ReadFlag(file, kSubKey, kValueName) == text,
                "a text written as regedit does reads back as " + Shown(text));
    FUZZ_EXPECT(ReadFlag(Utf16le(file), kSubKey, kValueName) == text,
                "a text in a UTF-16 file reads back as " + Shown(text));

    std::uint32_t dword = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) dword |= std::uint32_t{data[i]} << (8 * i);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", dword);
    const std::string want = Format000(static_cast<float>(dword)).substr(0, 3);
    FUZZ_EXPECT(ReadFlag(header + "\"ScreenSaveUsePassword\"=dword:" + digits + "\r\n", kSubKey,
                         kValueName) == want,
                std::string("dword:") + digits + " reads as " + Shown(want));
}

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    vexa::fuzz::CheckAnyContent(content);
    vexa::fuzz::CheckWrittenValues(data, size);
    return 0;
}
