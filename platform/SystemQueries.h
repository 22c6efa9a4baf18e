#pragma once
// The system queries behind SystemInfo and Screen, with the meanings and units of the
// platform records they stand in for.
#include <array>
#include <cstdint>
#include <string>

namespace vexa {

struct OsVersionRecord {
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;         // 1: the 95 family, 2: the NT family
    std::array<char, 128> servicePack{};  // null-padded
};

struct ProcessorRecord {
    std::uint32_t processorType = 0;
    std::uint16_t processorLevel = 0;
};

struct MemoryRecord {
    std::uint32_t memoryLoad = 0;    // percent of physical memory in use
    std::int64_t totalPhysical = 0;  // bytes; 64 bits so today's machines fit
};

constexpr int kSmCxScreen = 0;
constexpr int kSmCyScreen = 1;
constexpr int kSmCxFullScreen = 16;
constexpr int kSmCyFullScreen = 17;
constexpr int kSmSlowMachine = 73;
constexpr int kBitsPixel = 12;
constexpr int kPlanes = 14;

class SystemQueries {
public:
    virtual ~SystemQueries() = default;
    // False when the version cannot be read; the record is then left as it was.
    virtual bool getVersion(OsVersionRecord& record) = 0;
    virtual void getProcessor(ProcessorRecord& record) = 0;
    virtual void getMemory(MemoryRecord& record) = 0;
    // On success name holds the computer's name and size its length. capacity is the buffer's.
    virtual bool getComputerName(std::string& name, std::uint32_t& size) = 0;
    // On success size counts the terminating null as well.
    virtual bool getUserName(std::string& name, std::uint32_t& size) = 0;
    // Writes at most capacity characters into buffer; returns the length written, the size
    // needed when capacity is too small, or 0 on failure.
    virtual std::uint32_t getWindowsDirectory(std::string& buffer, std::uint32_t capacity) = 0;
    virtual std::uint32_t getSystemDirectory(std::string& buffer, std::uint32_t capacity) = 0;
    virtual std::int32_t getSystemMetric(int index) = 0;
    // Capabilities of the display the settings dialog is on.
    virtual std::int32_t getDeviceCaps(int index) = 0;
    virtual bool getScreenSaverActive() = 0;
    virtual void setScreenSaverActive(bool active) = 0;
    // The operating system's own name where it is neither of the two Windows families, for
    // people to read; "" leaves the name to the platform id.
    virtual std::string getSystemName() { return {}; }
};

}  // namespace vexa
