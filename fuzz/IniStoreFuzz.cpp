// The real settings store read back from a hand-edited INI file (the input is the file). Every
// entry reads without a failure (a damaged file gives what can be read of it); LoadSaverSettings
// on the store loads exactly when each of its entries fits its width; a text saved into the file
// reads back exactly, and every other entry reads after the save exactly as before it.
#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "fuzz/FuzzSupport.h"
#include "platform/fake/FakePlatform.h"
#include "platform/posix/IniSettingsStore.h"
#include "saver/Saver.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"

namespace vexa::fuzz {
namespace {

using settings::kAppName;

struct Entry {
    const char* section;
    const char* key;
    const settings::Setting* setting;  // none for the two entries of "App General"
};

// Every entry the program has: the settings in the order the readers read them, the saver's
// among them, then the facts about the program.
constexpr std::array<Entry, settings::kSettings.size() + 2> kEntries = [] {
    std::array<Entry, settings::kSettings.size() + 2> entries{};
    std::size_t n = 0;
    for (const settings::Setting& s : settings::kSettings) entries[n++] = {s.section, s.key, &s};
    entries[n++] = {settings::kAppSection, settings::kVersionKey, nullptr};
    entries[n++] = {settings::kAppSection, settings::kAppPathKey, nullptr};
    return entries;
}();
constexpr const char* kMissing = "\x01missing";

// A folder of its own for every input: the store must see each file as new.
std::string NewFolder() {
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexa-inifuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) Broken("no folder for the settings files");
        return pattern;
    }();
    static int count = 0;
    return root + "/" + std::to_string(++count);
}

void RemoveFolderAtExit(const std::string& folder) {
    static const std::string root = folder.substr(0, folder.rfind('/'));
    static const bool once = [] {
        std::atexit([] { QDir(QString::fromStdString(root)).removeRecursively(); });
        return true;
    }();
    (void)once;
}

std::array<std::string, kEntries.size()> ReadAll(posix::IniSettingsStore& store) {
    std::array<std::string, kEntries.size()> values;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        try {
            values[i] = store.get(kAppName, kEntries[i].section, kEntries[i].key, kMissing);
        } catch (const Failure& failure) {
            Broken(std::string("a readable file fails to read: ") + failure.what());
        }
    }
    return values;
}

bool IsUtf8(const std::string& s) { return QString::fromStdString(s).toStdString() == s; }

}  // namespace
}  // namespace vexa::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    using namespace vexa::fuzz;
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string folder = NewFolder();
    RemoveFolderAtExit(folder);
    QDir().mkpath(QString::fromStdString(folder));
    posix::IniSettingsStore store(folder);
    {
        std::ofstream out(store.filePath(kAppName), std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

    const auto before = ReadAll(store);

    // The saver's reading of the same file.
    bool fits = true;
    for (std::size_t i = 0; i < kEntries.size() && fits; ++i) {
        const settings::Setting* setting = kEntries[i].setting;
        if (!setting || !setting->saverDefault) continue;
        const std::string text =
            before[i] == kMissing ? DecimalText(*setting->saverDefault) : before[i];
        try {
            setting->width() == settings::Width::Bits32 ? (void)ReadInt32(text)
                                                        : (void)ReadInt16(text);
        } catch (const Failure&) {
            fits = false;
        }
    }
    fake::FakePlatform fake;
    Platform p{fake.clock,    fake.random, fake.events,     fake.windows,
               fake.cursor,   fake.hosts,  fake.registry,   fake.screenSaver,
               fake.display,  fake.shell,  fake.messageBox, fake.system,
               fake.controls, store,       fake.process,    fake.files};
    Context ctx{p};
    saver::LoadSaverSettings(ctx);
    FUZZ_EXPECT(ctx.settings.settingsLoaded == fits,
                fits ? "every saver entry fits, yet the settings did not load"
                     : "a saver entry overflows, yet the settings loaded");

    // A save of a text from the file itself, as the number box would hold it.
    const std::string line = content.substr(0, content.find('\n'));
    const std::string value = IsUtf8(line) ? line : "5";
    try {
        store.save(kAppName, settings::kTextSec.section, settings::kTextSec.key, value);
    } catch (const Failure& failure) {
        Broken(std::string("a save into a readable folder fails: ") + failure.what());
    }
    const auto after = ReadAll(store);
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const bool saved = kEntries[i].setting == &settings::kTextSec;
        const std::string& want = saved ? value : before[i];
        FUZZ_EXPECT(after[i] == want, std::string("after the save \"") + kEntries[i].key +
                                          "\" reads " + Shown(after[i]) + ", not " + Shown(want));
    }
    QDir(QString::fromStdString(folder)).removeRecursively();
    return 0;
}
