/*
 * Checks how values come out of a registry kept as .reg text. The fixture's tests put a file into
 * a temporary config folder and read it back through ReadRegistryString, whose Context carries a
 * Platform with the real file registry and fakes for all else. That read gives an empty string for
 * whatever is missing, so where a missing key must differ from a missing value the tests call
 * openKey and queryValue themselves. One registry object serves a whole test while its file is
 * rewritten, so a read has to see the latest text. The parser is also called directly, without a
 * file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "context/Context.h"
#include "platform/fake/FakePlatform.h"
#include "platform/posix/RegFileRegistry.h"
#include "saver/SaverServices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace vexa::posix {
namespace {

using test::ScopedEnv;
using test::TempFolder;

const std::string kDesktop = "Control Panel\\Desktop";

// ReadRegistryString over the real registry file, the rest of the platform faked.
struct RegistryFixture : ::testing::Test {
    TempFolder config;
    // Declared after config, whose path it needs, and before registry, so the variable already
    // points at the temporary folder when the registry is built.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    RegFileRegistry registry;
    fake::FakePlatform fake;
    Platform platform{fake.platform()};
    // The members are given by position: registry has to stay in the seventh place, between hosts
    // and screenSaver. Everything else is taken over from the fake platform.
    Platform withFile{platform.clock,    platform.random,      platform.events,
                      platform.windows,  platform.cursor,      platform.hosts,
                      registry,          platform.screenSaver, platform.screen,
                      platform.shell,    platform.messageBox,  platform.system,
                      platform.controls, platform.store,       platform.process,
                      platform.files};
    Context ctx{withFile};

    // Makes the parent folder first, as nothing else in the fixture does; on later calls the
    // folder exists and create_directories does nothing.
    void write(const std::string& text) {
        std::filesystem::create_directories(config.path().string() + "/vexascr");
        test::WriteWholeFile(registry.path(), text);
    }
    // A missing file, key or value and an empty value all come back as "", so an expected "" alone
    // does not tell which of them it was.
    std::string read(const std::string& name = "ScreenSaveUsePassword") {
        return ReadRegistryString(ctx, kHkeyCurrentUser, kDesktop, name);
    }
};

TEST_F(RegistryFixture, FileLivesBesideTheSettings) {
    EXPECT_EQ(registry.path(), config.path().string() + "/vexascr/user.reg");
}

TEST_F(RegistryFixture, TextAndDwordValuesReadAsTheProgramExpects) {
    write("Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
          "\"ScreenSaveUsePassword\"=\"1\"\r\n"
          "\"Flag Dword\"=dword:00000001\r\n"
          "\"Big\"=dword:000004D2\r\n"
          "\"Zero\"=dword:0\r\n"
          "\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\"\r\n"
          "@=\"unnamed\"\r\n");
    EXPECT_EQ(read(), "1");
    // A DWORD reads as three decimal digits: 1 is padded to 001.
    EXPECT_EQ(read("flag dword"), "001") << "value names ignore case";
    // 0x4D2 is 1234, and only its first three digits remain: 123.
    EXPECT_EQ(read("Big"), "123");
    EXPECT_EQ(read("Zero"), "000");
    EXPECT_EQ(read("Quoted"), "say \"hi\" C:\\dir");
    // An empty name asks for the key's unnamed value, written as @ in the file.
    EXPECT_EQ(read(""), "unnamed");
    // Each key opened by the reads above has been closed again.
    EXPECT_EQ(registry.openKeys(), 0u);
}

TEST_F(RegistryFixture, MissingFileKeyOrValueReadsAsMissing) {
    EXPECT_EQ(read(), "") << "no file";
    write("[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ScreenSaveUsePassword\"=\"1\"\n");
    EXPECT_EQ(read(), "") << "another key";
    write("[HKEY_LOCAL_MACHINE\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=\"1\"\n");
    EXPECT_EQ(read(), "") << "another root";
    write("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"x\"\n");
    EXPECT_EQ(read(), "") << "another value";
    // read() cannot show that the key itself was found, so it is opened directly, with other
    // capitals and a trailing backslash.
    Registry::Key key = 0;
    EXPECT_TRUE(registry.openKey(kHkeyCurrentUser, "control panel\\DESKTOP\\", key))
        << "the key exists, named in any case";
    registry.closeKey(key);
}

// Each lettered value breaks one rule: an open quote, nine hex digits where a DWORD has at most
// eight, digits that are not hex, an unknown escape, no equals sign, text after the closing quote,
// a bad hex byte, an unknown type.
TEST_F(RegistryFixture, MalformedLinesAreSkipped) {
    write("garbage before any key\n"
          "\"ScreenSaveUsePassword\"=\"9\"\n"  // no key yet
          "[HKEY_CURRENT_USER\\Control Panel\\Desktop\n"
          "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
          "; a comment\n"
          "\"A\"=\"unterminated\n"
          "\"B\"=dword:123456789\n"
          "\"C\"=dword:xyz\n"
          "\"D\"=\"bad escape \\q\"\n"
          "\"E\"\"missing equals\"\n"
          "\"F\"=\"trailing\" junk\n"
          "\"G\"=hex:zz,01\n"
          "\"H\"=qword:1\n"
          "=\"no name\"\n"
          "\"ScreenSaveUsePassword\"=\"1\"\n"
          "\"Late\"=\"2\"\n");
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        EXPECT_EQ(read(name), "") << name;
    EXPECT_EQ(read(), "1");
    EXPECT_EQ(read("Late"), "2") << "lines after bad ones still count";
}

// HKCU names the same root as HKEY_CURRENT_USER, so the second block adds to the first key instead
// of starting another.
TEST_F(RegistryFixture, LaterLinesWinAndDeletionsRemove) {
    write("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
          "\"ScreenSaveUsePassword\"=\"1\"\n"
          "\"Gone\"=\"x\"\n"
          "[HKCU\\Control Panel\\Desktop]\n"
          "\"ScreenSaveUsePassword\"=dword:00000000\n"
          "\"Gone\"=-\n");
    // The later line replaces the type along with the data: the text "1" becomes a DWORD 0, read
    // as 000.
    EXPECT_EQ(read(), "000");
    EXPECT_EQ(read("Gone"), "");
}

TEST_F(RegistryFixture, HexValuesGoOnOverLines) {
    write("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
          "\"Bin\"=hex:41,42,\\\n"
          "  43,00\n"
          "\"Empty\"=hex:\n"
          "\"Typed\"=hex(4):02,00,00,00\n");
    // The bytes 41 42 43 00 are ABC and its terminator; the backslash at the line's end joins the
    // two halves.
    EXPECT_EQ(read("Bin"), "ABC");
    EXPECT_EQ(read("Empty"), "");
    // The four bytes are little-endian, lowest first: 02 00 00 00 is 2.
    EXPECT_EQ(read("Typed"), "002") << "hex(4) is a DWORD";
}

TEST_F(RegistryFixture, Utf16FileAsRegeditWritesIt) {
    // The last "e" is a literal of its own because a hex escape takes in every hex digit that
    // follows it; joined on, it would be read as part of \x9F.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]"
        "\r\n\"ScreenSaveUsePassword\"=\"1\"\r\n\"Name\"=\"Gr\xC3\xBC\xC3\x9F"
        "e\"\r\n";
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned cp = static_cast<unsigned char>(text[i]);
        // Decodes just the two-byte UTF-8 forms led by C3, U+00C0 to U+00FF: C3 BC gives C0 | 3C =
        // FC. That covers this text; other non-ASCII letters would need a full decoder.
        if (cp == 0xC3) cp = 0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F);
        // Low byte first, to match the FF FE mark at the start.
        utf16.push_back(static_cast<char>(cp & 0xFF));
        utf16.push_back(static_cast<char>(cp >> 8));
    }
    write(utf16);
    EXPECT_EQ(read(), "1");
    EXPECT_EQ(read("Name"), "Gr\xC3\xBC\xC3\x9F"
                            "e");
    write("\xEF\xBB\xBF[HKEY_CURRENT_USER\\Control "
          "Panel\\Desktop]\n\"ScreenSaveUsePassword\"=\"2\"\n");
    EXPECT_EQ(read(), "2") << "UTF-8 with a byte-order mark";
}

TEST_F(RegistryFixture, NothingInOrAboutTheFileCanStallOrCrash) {
    // A value beyond the 255-byte buffer.
    write("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Long\"=\"" + std::string(300, 'x') +
          "\"\n\"ScreenSaveUsePassword\"=\"1\"\n");
    // A value that does not fit reads as missing, not as its first 255 characters, and the next
    // value still reads.
    EXPECT_EQ(read("Long"), "");
    EXPECT_EQ(read(), "1");

    // A file far beyond the cap: only its first part is read, and a line cut at the cap does
    // not count as a shorter value.
    std::string big =
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=\"1\"\n";
    // The first 15 bytes of the Cut line are "Cut"= (6), dword: (6) and three zeros, so the cap
    // falls right after dword:000.
    const std::size_t cutAt = RegFileRegistry::kMaxFileBytes - 15;  // inside the next line
    while (big.size() + 100 < cutAt) big += "; filler filler filler\n";
    // Brings the text to exactly cutAt bytes. The loop leaves at least 78 bytes of room, so the
    // subtraction cannot wrap below zero.
    big += std::string(cutAt - big.size() - 1, ';') + "\n";
    big += "\"Cut\"=dword:00000001\n";  // cut after "dword:000", which alone would read as 0
    big += std::string(RegFileRegistry::kMaxFileBytes, ';') + "\n\"After\"=\"1\"\n";
    write(big);
    EXPECT_EQ(read(), "1");
    EXPECT_EQ(read("Cut"), "");
    EXPECT_EQ(read("After"), "");

    // Binary noise.
    std::string noise;
    // 7919 is odd, so each run of 256 steps gives every byte value once, in the same order on
    // every run.
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 7919) & 0xFF));
    write(noise);
    EXPECT_EQ(read(), "");

    // Not a regular file: a folder, then a pipe nobody writes to (a read would wait for ever).
    std::filesystem::remove(registry.path());
    std::filesystem::create_directories(registry.path());
    EXPECT_EQ(read(), "");
    std::filesystem::remove(registry.path());
    ASSERT_EQ(mkfifo(registry.path().c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(), "");
    // Checked only once read() has returned: a slow open fails here, a blocked one shows as a test
    // that does not end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(registry.openKeys(), 0u);
}

// Both registries hold the same values, one in the file and one in memory, and answer every
// name the same way: without case for ASCII letters only, a key's trailing backslashes left out.
TEST_F(RegistryFixture, FakeAndFileFindTheSameNames) {
    write("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
          "\"ScreenSaveUsePassword\"=\"1\"\n"
          "\"\xC3\x84rger\"=\"umlaut\"\n"
          "[HKEY_CURRENT_USER\\Software\\Vexa\\]\n"
          "@=\"unnamed\"\n");
    fake::FakeRegistry& memory = fake.registry;
    memory.setString(kHkeyCurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword", "1");
    memory.setString(kHkeyCurrentUser, "Control Panel\\Desktop", "\xC3\x84rger", "umlaut");
    memory.setString(kHkeyCurrentUser, "Software\\Vexa\\", "", "unnamed");

    struct Case {
        const char* name;
        std::uint32_t root;
        std::string key, value;
        // Kept apart from text, since a key can be found while the value in it is not.
        bool keyFound;
        std::string text;  // "" when the value is missing
    };
    const Case cases[] = {
        {"as written", kHkeyCurrentUser, kDesktop, "ScreenSaveUsePassword", true, "1"},
        {"key in other case", kHkeyCurrentUser, "CONTROL PANEL\\desktop", "ScreenSaveUsePassword",
         true, "1"},
        {"value in other case", kHkeyCurrentUser, kDesktop, "screensaveusepassword", true, "1"},
        {"key with trailing backslashes", kHkeyCurrentUser, kDesktop + "\\\\",
         "SCREENSAVEUSEPASSWORD", true, "1"},
        {"key written with a backslash", kHkeyCurrentUser, "software\\vexa", "", true, "unnamed"},
        {"other root", kHkeyClassesRoot, kDesktop, "ScreenSaveUsePassword", false, ""},
        {"inner blank differs", kHkeyCurrentUser, "ControlPanel\\Desktop", "ScreenSaveUsePassword",
         false, ""},
        {"leading backslash", kHkeyCurrentUser, "\\" + kDesktop, "ScreenSaveUsePassword", false,
         ""},
        {"value name differs", kHkeyCurrentUser, kDesktop, "ScreenSaveUsePasswor", true, ""},
        {"non-ASCII as written", kHkeyCurrentUser, kDesktop, "\xC3\x84RGER", true, "umlaut"},
        {"non-ASCII in other case", kHkeyCurrentUser, kDesktop, "\xC3\xA4rger", true, ""},
    };
    for (const Case& c : cases) {
        for (Registry* r : {static_cast<Registry*>(&registry), static_cast<Registry*>(&memory)}) {
            const char* side = r == &memory ? "fake" : "file";
            Registry::Key key = 0;
            const bool opened = r->openKey(c.root, c.key, key);
            EXPECT_EQ(opened, c.keyFound) << c.name << " (" << side << ")";
            if (!opened) continue;
            // Fresh for each registry, so the second cannot pass on bytes left by the first.
            std::vector<std::uint8_t> data(255);
            std::uint32_t type = 0, size = 0;
            const bool found = r->queryValue(key, c.value, type, data, 255, size);
            // Closed before the checks and the continue below, or a missing value would leave the
            // key open and upset the counts at the end.
            r->closeKey(key);
            EXPECT_EQ(found, !c.text.empty()) << c.name << " (" << side << ")";
            if (!found) continue;
            EXPECT_EQ(type, kRegString) << c.name << " (" << side << ")";
            // The size counts the terminating NUL: "1" has size 2. The NUL is added as a char
            // because adding the literal "\0" would append nothing.
            EXPECT_EQ(std::string(data.begin(), data.begin() + size), c.text + '\0')
                << c.name << " (" << side << ")";
        }
    }
    EXPECT_EQ(registry.openKeys(), 0u);
    EXPECT_EQ(memory.openKeys(), 0u);
}

TEST(ParseRegTextTest, RootsByNameAndAbbreviation) {
    const RegKeys keys = ParseRegText(
        "[HKEY_CLASSES_ROOT\\A]\n[HKLM\\B\\C]\n[HKEY_DYN_DATA]\n[HKEY_NOWHERE\\D]\n[-HKCU\\E]\n");
    // Keys are held under the root's number and the path in lower case; a root named alone, as
    // HKEY_DYN_DATA here, has an empty path.
    EXPECT_EQ(keys.count({0x80000000u, "a"}), 1u);
    EXPECT_EQ(keys.count({0x80000002u, "b\\c"}), 1u);
    EXPECT_EQ(keys.count({0x80000006u, ""}), 1u);
    EXPECT_EQ(keys.size(), 3u) << "an unknown root and a removal make no key";
}

}  // namespace
}  // namespace vexa::posix
