#pragma once
// The small services in memory: registry, screen-saver services, the display, the shell, the
// message box, the settings store, the program's folder and the system facts.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/MessageBoxService.h"
#include "platform/ProcessInfo.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "platform/ScreenMetrics.h"
#include "platform/ScreenSaverServices.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/SystemQueries.h"
#include "platform/UserFiles.h"
#include "platform/fake/CallLog.h"

namespace vexa::fake {

class FakeRegistry : public Registry {
public:
    explicit FakeRegistry(CallLog& log) : log_(log) {}
    bool openKey(std::uint32_t root, const std::string& subKey, Key& key) override;
    bool queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                    std::vector<std::uint8_t>& data, std::uint32_t capacity,
                    std::uint32_t& size) override;
    void closeKey(Key key) override;

    void setString(std::uint32_t root, const std::string& subKey, const std::string& name,
                   const std::string& text);
    void setDword(std::uint32_t root, const std::string& subKey, const std::string& name,
                  std::uint32_t value);
    void setRaw(std::uint32_t root, const std::string& subKey, const std::string& name,
                std::uint32_t type, std::vector<std::uint8_t> bytes);
    // Keys opened and not closed yet.
    std::size_t openKeys() const { return open_.size(); }

private:
    struct Value {
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
    };
    CallLog& log_;
    // By RegistryKeyName and RegistryValueName, as the real registry finds them.
    std::map<std::pair<std::uint32_t, std::string>, std::map<std::string, Value>> keys_;
    std::map<Key, std::pair<std::uint32_t, std::string>> open_;
    Key nextKey_ = 1;
};

class FakeScreenSaverServices : public ScreenSaverServices {
public:
    explicit FakeScreenSaverServices(CallLog& log) : log_(log) {}
    void setRunning(bool running) override;
    std::int32_t verifyPassword(WindowId owner) override;
    std::int32_t changePassword(const std::string& keyName, std::int32_t owner) override;

    bool running = false;
    std::vector<bool> runningHistory;
    // Answers of the password dialog, in order; once used up every password is accepted.
    std::deque<std::int32_t> passwordAnswers;
    std::size_t passwordChecks = 0;
    std::vector<std::pair<std::string, std::int32_t>> passwordChanges;

private:
    CallLog& log_;
};

// The screen: its size in pixels (changed by the fake resolution control) and its dpi.
class FakeDisplay : public ScreenMetrics {
public:
    explicit FakeDisplay(CallLog& log) : log_(log) {}
    float widthTwips() override;
    float heightTwips() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;

    float leftTwips() override { return static_cast<float>(leftPixels) * twipsPerPixel; }
    float topTwips() override { return static_cast<float>(topPixels) * twipsPerPixel; }

    std::int32_t widthPixels = 1024;
    std::int32_t heightPixels = 768;
    std::int32_t leftPixels = 0;  // the primary monitor's place on the desktop
    std::int32_t topPixels = 0;
    float twipsPerPixel = 15;

private:
    CallLog& log_;
};

class FakeShell : public Shell {
public:
    explicit FakeShell(CallLog& log) : log_(log) {}
    bool open(const std::string& target) override;
    std::vector<std::string> opened;
    bool result = true;
    // When set, decides each answer instead of result (a target that "exists").
    std::function<bool(const std::string& target)> answer;

private:
    CallLog& log_;
};

class FakeMessageBox : public MessageBoxService {
public:
    explicit FakeMessageBox(CallLog& log) : log_(log) {}
    int show(const std::string& prompt, int style, const std::string& title) override;
    struct Shown {
        std::string prompt;
        int style;
        std::string title;
    };
    std::vector<Shown> shown;

private:
    CallLog& log_;
};

class FakeSettingsStore : public SettingsStore {
public:
    explicit FakeSettingsStore(CallLog& log) : log_(log) {}
    std::string get(const std::string& application, const std::string& section,
                    const std::string& key, const std::string& defaultValue) override;
    void save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override;
    std::string location(const std::string& application) const override {
        return folder + "/" + application + ".ini";
    }
    std::string folder = "/home/tester/.config/vexascr";

    using Address = std::tuple<std::string, std::string, std::string>;
    std::map<Address, std::string> entries;
    // Every write, in order: section, key, value.
    std::vector<std::tuple<std::string, std::string, std::string>> writes;
    bool has(const std::string& section, const std::string& key) const;
    std::string value(const std::string& section, const std::string& key) const;
    void set(const std::string& section, const std::string& key, const std::string& value);

private:
    CallLog& log_;
};

// The saver's lock: answers as told, and keeps whether it is held.
class FakeRunLock : public RunLock {
public:
    explicit FakeRunLock(CallLog& log) : log_(log) {}
    Result acquire() override;
    void release() override;

    // What acquire() answers; Held makes it held.
    Result answer{Outcome::Held, {}};
    bool held = false;

private:
    CallLog& log_;
};

// The user's files as a map from path to what is there; every read is noted.
class FakeUserFiles : public UserFiles {
public:
    explicit FakeUserFiles(CallLog& log) : log_(log) {}
    std::string messagesFile() override { return folder.empty() ? "" : folder + "/messages.txt"; }
    // As the disk answers: a regular file of more than maxBytes is TooLarge.
    FileContents read(const std::string& path, std::size_t maxBytes) override;

    // A regular file at path that holds bytes.
    void put(const std::string& path, std::string bytes);
    // Something at path that is no regular file (NotAFile) or cannot be read (Unreadable), as
    // what says.
    void putOther(const std::string& path, FileContents::Status status, std::string what);
    // The settings folder; empty where there is none.
    std::string folder = "/home/tester/.config/vexascr";
    // Paths read, in order.
    std::vector<std::string> reads;

private:
    CallLog& log_;
    std::map<std::string, FileContents> files_;
};

class FakeProcessInfo : public ProcessInfo {
public:
    std::string programFolder() override { return folder; }
    std::string folder = "/opt/vexa/bin";
};

class FakeSystemQueries : public SystemQueries {
public:
    explicit FakeSystemQueries(CallLog& log);
    bool getVersion(OsVersionRecord& record) override;
    void getProcessor(ProcessorRecord& record) override;
    void getMemory(MemoryRecord& record) override;
    bool getComputerName(std::string& name, std::uint32_t& size) override;
    bool getUserName(std::string& name, std::uint32_t& size) override;
    std::uint32_t getWindowsDirectory(std::string& buffer, std::uint32_t capacity) override;
    std::uint32_t getSystemDirectory(std::string& buffer, std::uint32_t capacity) override;
    std::int32_t getSystemMetric(int index) override;
    std::int32_t getDeviceCaps(int index) override;
    bool getScreenSaverActive() override;
    void setScreenSaverActive(bool active) override;
    std::string getSystemName() override { return systemName; }

    // What the queries report; a test changes them freely.
    bool versionOk = true;
    OsVersionRecord version;
    ProcessorRecord processor;
    MemoryRecord memory;
    bool computerNameOk = true;
    std::string computerName = "TESTBOX";
    bool userNameOk = true;
    std::string userName = "tester";
    // The reported size for the user name; 0 means the name's length plus its null.
    std::uint32_t userNameSize = 0;
    std::string windowsDirectory = "/etc";
    std::string systemDirectory = "/usr/lib";
    std::map<int, std::int32_t> metrics;
    std::map<int, std::int32_t> deviceCaps;
    bool screenSaverActive = true;
    std::string systemName;           // "" as on Windows: the name follows the platform id
    std::vector<int> directoryCalls;  // capacities passed, in order

    // Convenience: platform id 1 (the 95 family) or 2 (the NT family) and the memory size.
    void setPlatform(std::uint32_t platformId) { version.platformId = platformId; }
    void setTotalPhysical(std::int64_t bytes) { memory.totalPhysical = bytes; }

private:
    std::uint32_t directory(const std::string& path, std::string& buffer, std::uint32_t capacity);
    CallLog& log_;
};

}  // namespace vexa::fake
