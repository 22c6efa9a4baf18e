#pragma once
// Facts about the machine: operating system, memory, processor, names and folders. The version
// and processor facts are read once, when the object is made; the rest at every read.
#include <cstdint>
#include <string>

#include "platform/SystemQueries.h"

namespace vexa {

struct Context;

class SystemInfo {
public:
    explicit SystemInfo(Context& ctx);

    std::int32_t MemoryLoad();
    // Bytes. Carried in 64 bits: a 32-bit figure cannot hold today's memory sizes.
    std::int64_t TotalPhysical();
    std::int32_t ProcessorType() const;
    std::int16_t ProcessorLevel() const;
    std::string ComputerName();
    std::string UserName();
    std::int32_t OSMajorVersion() const;
    std::int32_t OSMinorVersion() const;
    std::int32_t OSBuild() const;
    std::string OSExtraInfo() const;
    bool IsWin95() const;
    bool IsWinNT() const;
    std::string WindowsDirectory();
    std::string SystemDirectory();
    bool SlowMachine();
    bool ScreenSaverActive();
    void setScreenSaverActive(bool active);

    // The text up to its first null character.
    static std::string StripAtNull(const std::string& text);

private:
    using DirectoryQuery = std::uint32_t (SystemQueries::*)(std::string&, std::uint32_t);
    std::string Directory(DirectoryQuery query);
    SystemQueries& system_;
    OsVersionRecord version_;
    ProcessorRecord processor_;
    MemoryRecord memory_;
};

// Screen size in pixels and colour depth.
class Screen {
public:
    explicit Screen(Context& ctx);
    std::int32_t FullScreenX();
    std::int32_t FullScreenY();
    std::int32_t ScreenX();
    std::int32_t ScreenY();
    std::int32_t ColorBits();

private:
    SystemQueries& system_;
};

}  // namespace vexa
