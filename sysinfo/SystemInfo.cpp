/*
 * Turns the raw answers of the platform's SystemQueries into plain numbers, flags and strings. The
 * constructor fills the records that the const getters later read, while the other calls go back
 * to the queries. Both classes keep a reference to the queries, which must therefore outlive them.
 */
#include "sysinfo/SystemInfo.h"

#include "context/Context.h"
#include "platform/SystemQueries.h"

namespace vexa {

SystemInfo::SystemInfo(Context& ctx) : system_(ctx.platform.system) {
    // A failed version query leaves the record's zeros and nulls, whatever the query wrote.
    OsVersionRecord version;
    if (system_.getVersion(version)) version_ = version;
    system_.getProcessor(processor_);
}

std::int32_t SystemInfo::MemoryLoad() {
    system_.getMemory(memory_);
    return static_cast<std::int32_t>(memory_.memoryLoad);
}

std::int64_t SystemInfo::TotalPhysical() {
    system_.getMemory(memory_);
    return memory_.totalPhysical;
}

std::int32_t SystemInfo::ProcessorType() const {
    return static_cast<std::int32_t>(processor_.processorType);
}

std::int16_t SystemInfo::ProcessorLevel() const {
    return static_cast<std::int16_t>(processor_.processorLevel);
}

std::string SystemInfo::ComputerName() {
    std::string name;
    std::uint32_t size = 16;
    if (!system_.getComputerName(name, size)) return "";
    // The size comes back without a closing null here, so all of it is kept, unlike in UserName.
    return name.substr(0, size);
}

std::string SystemInfo::UserName() {
    std::string name;
    std::uint32_t size = 255;
    // This size counts the closing null: "anna" gives 5 and 4 characters are kept. A size of 0
    // must be turned away first, since 0 - 1 would wrap round to 4294967295.
    if (!system_.getUserName(name, size) || size == 0) return "";
    return name.substr(0, size - 1);
}

std::int32_t SystemInfo::OSMajorVersion() const {
    return static_cast<std::int32_t>(version_.majorVersion);
}

std::int32_t SystemInfo::OSMinorVersion() const {
    return static_cast<std::int32_t>(version_.minorVersion);
}

std::int32_t SystemInfo::OSBuild() const {
    // On this platform the high 16 bits hold the version again, so only the low half is the build:
    // 0x040003B6 gives 0x03B6, which is 950.
    if (IsWin95()) return static_cast<std::int32_t>(version_.buildNumber & 0xFFFFu);
    return static_cast<std::int32_t>(version_.buildNumber);
}

std::string SystemInfo::OSExtraInfo() const {
    return StripAtNull(std::string(version_.servicePack.data(), version_.servicePack.size()));
}

// After a failed version query the platform is 0, so this and IsWinNT are both false.
bool SystemInfo::IsWin95() const { return version_.platformId == 1; }
bool SystemInfo::IsWinNT() const { return version_.platformId == 2; }

std::string SystemInfo::Directory(DirectoryQuery query) {
    std::string buffer(260, ' ');
    std::uint32_t length = (system_.*query)(buffer, 260);
    // A length beyond 260 is the size the path needs, not a path's length. An answer of 300 grows
    // the buffer to 300 and asks once more.
    if (length > 260) {
        buffer.assign(length, ' ');
        length = (system_.*query)(buffer, length);
    }
    // Still too small (the path grew between the calls): the buffer holds no path.
    if (length == 0 || length > buffer.size()) return "";
    return buffer.substr(0, length);
}

std::string SystemInfo::WindowsDirectory() {
    return Directory(&SystemQueries::getWindowsDirectory);
}
std::string SystemInfo::SystemDirectory() { return Directory(&SystemQueries::getSystemDirectory); }

bool SystemInfo::SlowMachine() { return system_.getSystemMetric(kSmSlowMachine) != 0; }
bool SystemInfo::ScreenSaverActive() { return system_.getScreenSaverActive(); }
void SystemInfo::setScreenSaverActive(bool active) { system_.setScreenSaverActive(active); }

std::string SystemInfo::StripAtNull(const std::string& text) {
    auto pos = text.find('\0');
    return pos == std::string::npos ? text : text.substr(0, pos);
}

Screen::Screen(Context& ctx) : system_(ctx.platform.system) {}

std::int32_t Screen::FullScreenX() { return system_.getSystemMetric(kSmCxFullScreen); }
std::int32_t Screen::FullScreenY() { return system_.getSystemMetric(kSmCyFullScreen); }
std::int32_t Screen::ScreenX() { return system_.getSystemMetric(kSmCxScreen); }
std::int32_t Screen::ScreenY() { return system_.getSystemMetric(kSmCyScreen); }
// Depth is planes times bits per pixel in one plane: 1 * 32 gives 32, and 4 * 1 gives 4.
std::int32_t Screen::ColorBits() {
    return system_.getDeviceCaps(kPlanes) * system_.getDeviceCaps(kBitsPixel);
}

}  // namespace vexa
