/*
 * Answers the program's service calls from maps and fields that a test fills in, and keeps what
 * was asked. The interface methods here write to the shared CallLog first, so failed calls are
 * logged too, and then read or change the fake's own state. The setters meant for a test, such as
 * setRaw, put and set, bypass the log. Registry calls depend on their order: a value can be
 * queried only through a handle that openKey gave out and closeKey has not yet dropped.
 */
#include "platform/fake/FakeServices.h"

#include <algorithm>

namespace vexa::fake {

bool FakeRegistry::openKey(std::uint32_t root, const std::string& subKey, Key& key) {
    log_.call("registry.openKey", subKey);
    // The log keeps the sub key as the caller spelt it; the lookup uses the form from
    // RegistryKeyName, which setRaw also stores under.
    const std::pair<std::uint32_t, std::string> name{root, RegistryKeyName(subKey)};
    if (!keys_.count(name)) return false;
    // Handles count upwards, so opening one key twice gives two handles that must each be closed.
    // When the key is missing, the caller's variable is left untouched.
    key = nextKey_++;
    open_[key] = name;
    return true;
}

bool FakeRegistry::queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                              std::vector<std::uint8_t>& data, std::uint32_t capacity,
                              std::uint32_t& size) {
    log_.call("registry.queryValue", valueName);
    auto k = open_.find(key);
    if (k == open_.end()) return false;
    // The [] cannot create a key here: openKey admits only names already in keys_, and nothing
    // removes them.
    const auto& values = keys_[k->second];
    auto v = values.find(RegistryValueName(valueName));
    if (v == values.end()) return false;
    return AnswerQuery(v->second.type, v->second.bytes, type, data, capacity, size);
}

void FakeRegistry::closeKey(Key key) {
    log_.call("registry.closeKey");
    // Closing an unknown or already closed handle erases nothing and does no harm.
    open_.erase(key);
}

void FakeRegistry::setRaw(std::uint32_t root, const std::string& subKey, const std::string& name,
                          std::uint32_t type, std::vector<std::uint8_t> bytes) {
    // Creates the key if it is new and replaces an earlier value of the same name, type included.
    keys_[{root, RegistryKeyName(subKey)}][RegistryValueName(name)] = {type, std::move(bytes)};
}

void FakeRegistry::setString(std::uint32_t root, const std::string& subKey, const std::string& name,
                             const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The terminating null is part of the stored data, so "ab" takes three bytes.
    bytes.push_back(0);
    setRaw(root, subKey, name, kRegString, std::move(bytes));
}

void FakeRegistry::setDword(std::uint32_t root, const std::string& subKey, const std::string& name,
                            std::uint32_t value) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    setRaw(root, subKey, name, kRegDword,
           {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void FakeScreenSaverServices::setRunning(bool r) {
    log_.call("screensaver.setRunning", r ? "true" : "false");
    running = r;
    // Repeated values are kept as well, so the history shows each call and not just the changes.
    runningHistory.push_back(r);
}

std::int32_t FakeScreenSaverServices::verifyPassword(WindowId owner) {
    log_.call("screensaver.verifyPassword", std::to_string(owner));
    ++passwordChecks;
    if (passwordAnswers.empty()) return 1;
    std::int32_t a = passwordAnswers.front();
    passwordAnswers.pop_front();
    return a;
}

std::int32_t FakeScreenSaverServices::changePassword(const std::string& keyName,
                                                     std::int32_t owner) {
    log_.call("screensaver.changePassword", keyName + "," + std::to_string(owner));
    // Only records the request; the queued passwordAnswers are not affected.
    passwordChanges.emplace_back(keyName, owner);
    return 0;
}

float FakeDisplay::widthTwips() {
    log_.call("screen.widthTwips");
    // With the starting values, 1024 pixels at 15 twips each give 15360 twips.
    return static_cast<float>(widthPixels) * twipsPerPixel;
}

float FakeDisplay::heightTwips() {
    log_.call("screen.heightTwips");
    return static_cast<float>(heightPixels) * twipsPerPixel;
}

float FakeDisplay::twipsPerPixelX() {
    log_.call("screen.twipsPerPixelX");
    return twipsPerPixel;
}

float FakeDisplay::twipsPerPixelY() {
    log_.call("screen.twipsPerPixelY");
    return twipsPerPixel;
}

bool FakeShell::open(const std::string& target) {
    log_.call("shell.open", target);
    // Recorded before the answer is worked out, so refused targets are in the list too.
    opened.push_back(target);
    return answer ? answer(target) : result;
}

RunLock::Result FakeRunLock::acquire() {
    log_.call("runlock.acquire");
    // Any other outcome leaves held as it was; it does not clear it.
    if (answer.outcome == Outcome::Held) held = true;
    return answer;
}

void FakeRunLock::release() {
    log_.call("runlock.release");
    held = false;
}

int FakeMessageBox::show(const std::string& prompt, int style, const std::string& title) {
    log_.call("messagebox.show", title);
    // The log gets only the title, so the prompt and style have to be looked up here. The answer
    // is 1 whatever the style asks for.
    shown.push_back({prompt, style, title});
    return 1;
}

std::string FakeSettingsStore::get(const std::string& application, const std::string& section,
                                   const std::string& key, const std::string& defaultValue) {
    log_.call("store.get", section + "/" + key);
    auto it = entries.find({application, section, key});
    // The default is returned but not stored. An entry saved as an empty string counts as present
    // and comes back empty.
    return it == entries.end() ? defaultValue : it->second;
}

void FakeSettingsStore::save(const std::string& application, const std::string& section,
                             const std::string& key, const std::string& value) {
    log_.call("store.save", section + "/" + key + "=" + value);
    entries[{application, section, key}] = value;
    // entries keeps the last value for an address, while writes keeps every save, even one that
    // changes nothing. The application name is not part of a write.
    writes.emplace_back(section, key, value);
}

bool FakeSettingsStore::has(const std::string& section, const std::string& key) const {
    // Looks under this one application name only; an entry saved under another is not found.
    return entries.count({"Morvane Vexa SS", section, key}) != 0;
}

std::string FakeSettingsStore::value(const std::string& section, const std::string& key) const {
    auto it = entries.find({"Morvane Vexa SS", section, key});
    // A missing entry and an empty one both give an empty string; has() tells them apart.
    return it == entries.end() ? std::string() : it->second;
}

void FakeSettingsStore::set(const std::string& section, const std::string& key,
                            const std::string& value) {
    // Skips both the log and writes, so a prepared setting is not mistaken for a save by the
    // program.
    entries[{"Morvane Vexa SS", section, key}] = value;
}

FileContents FakeUserFiles::read(const std::string& path, std::size_t maxBytes) {
    log_.note("files.read", path);
    reads.push_back(path);
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    // Works on a copy, so a refusal for size does not harm the stored file: ten bytes read with a
    // limit of 9 give TooLarge and no bytes, and a later read with a limit of 10 gives all ten.
    FileContents c = it->second;
    if (c.status == FileContents::Status::Read && c.bytes.size() > maxBytes) {
        c.status = FileContents::Status::TooLarge;
        c.bytes.clear();
    }
    return c;
}

void FakeUserFiles::put(const std::string& path, std::string bytes) {
    FileContents& c = files_[path];
    c.status = FileContents::Status::Read;
    c.bytes = std::move(bytes);
    // The path may have been set by putOther before, whose explanation must not outlive it.
    c.what.clear();
}

void FakeUserFiles::putOther(const std::string& path, FileContents::Status status,
                             std::string what) {
    FileContents& c = files_[path];
    c.status = status;
    c.bytes.clear();
    c.what = std::move(what);
}

FakeSystemQueries::FakeSystemQueries(CallLog& log) : log_(log) {
    version.majorVersion = 6;
    version.minorVersion = 1;
    version.buildNumber = 0;
    version.platformId = 2;
    processor.processorType = 8664;
    processor.processorLevel = 6;
    memory.memoryLoad = 25;
    // The LL makes the product 64 bits wide; 8589934592 would overflow a 32-bit int.
    memory.totalPhysical = 8LL * 1024 * 1024 * 1024;
    // These sizes match FakeDisplay's starting size but are separate values, so changing the
    // display does not change them.
    metrics = {{kSmCxScreen, 1024},
               {kSmCyScreen, 768},
               {kSmCxFullScreen, 1024},
               {kSmCyFullScreen, 768},
               {kSmSlowMachine, 0}};
    deviceCaps = {{kPlanes, 1}, {kBitsPixel, 24}};
}

bool FakeSystemQueries::getVersion(OsVersionRecord& record) {
    log_.call("system.getVersion");
    if (!versionOk) return false;
    record = version;
    return true;
}

void FakeSystemQueries::getProcessor(ProcessorRecord& record) {
    log_.call("system.getProcessor");
    record = processor;
}

void FakeSystemQueries::getMemory(MemoryRecord& record) {
    log_.call("system.getMemory");
    record = memory;
}

bool FakeSystemQueries::getComputerName(std::string& name, std::uint32_t& size) {
    log_.call("system.getComputerName");
    // The size passed in must leave room for a null, but the size handed back leaves it out:
    // "TESTBOX" needs at least 8 and reports 7. On failure name and size stay as they were.
    if (!computerNameOk || computerName.size() >= size) return false;
    name = computerName;
    size = static_cast<std::uint32_t>(computerName.size());
    return true;
}

bool FakeSystemQueries::getUserName(std::string& name, std::uint32_t& size) {
    log_.call("system.getUserName");
    // Unlike the computer name, the reported size counts the null: "tester" needs at least 7 and
    // reports 7, unless userNameSize sets another figure.
    if (!userNameOk || userName.size() + 1 > size) return false;
    name = userName;
    size = userNameSize ? userNameSize : static_cast<std::uint32_t>(userName.size() + 1);
    return true;
}

// Shared by both directory queries. For "/etc" a capacity of 5 copies the path and returns 4,
// while a capacity of 4 copies nothing and returns 5, so a result not below the capacity means the
// buffer was too small. An empty path returns 0, as a failed query.
std::uint32_t FakeSystemQueries::directory(const std::string& path, std::string& buffer,
                                           std::uint32_t capacity) {
    directoryCalls.push_back(static_cast<int>(capacity));
    if (path.empty()) return 0;
    // Too small: the size needed, counting the terminating null.
    if (path.size() >= capacity) return static_cast<std::uint32_t>(path.size() + 1);
    // Overwrites only the start of the buffer; what lies behind the path stays, so the caller must
    // cut the text at the returned length.
    buffer.replace(0, path.size(), path);
    return static_cast<std::uint32_t>(path.size());
}

std::uint32_t FakeSystemQueries::getWindowsDirectory(std::string& buffer, std::uint32_t capacity) {
    log_.call("system.getWindowsDirectory");
    return directory(windowsDirectory, buffer, capacity);
}

std::uint32_t FakeSystemQueries::getSystemDirectory(std::string& buffer, std::uint32_t capacity) {
    log_.call("system.getSystemDirectory");
    return directory(systemDirectory, buffer, capacity);
}

std::int32_t FakeSystemQueries::getSystemMetric(int index) {
    log_.call("system.getSystemMetric", std::to_string(index));
    auto it = metrics.find(index);
    // An index that was not set up answers 0 and is not added to the map.
    return it == metrics.end() ? 0 : it->second;
}

std::int32_t FakeSystemQueries::getDeviceCaps(int index) {
    log_.call("system.getDeviceCaps", std::to_string(index));
    auto it = deviceCaps.find(index);
    return it == deviceCaps.end() ? 0 : it->second;
}

bool FakeSystemQueries::getScreenSaverActive() {
    log_.call("system.getScreenSaverActive");
    return screenSaverActive;
}

void FakeSystemQueries::setScreenSaverActive(bool active) {
    log_.call("system.setScreenSaverActive", active ? "true" : "false");
    // Later calls of getScreenSaverActive see the new value.
    screenSaverActive = active;
}

}  // namespace vexa::fake
