#pragma once
// The system queries on Linux and X11, with the meanings the program's SystemInfo and Screen
// expect of them:
//
// - Version: platform id 2 always. On Linux the session's own screen locker owns the password, as
//   the NT family's system does, so the saver never marks itself running and never asks for a
//   password. Major, minor and build are the first three numbers of the kernel release and the
//   rest of the release is the extra text: "6.1.0-18-amd64" gives 6, 1, 0 and "-18-amd64", which
//   the settings dialog shows as "V6.1  (Build 0-18-amd64)". A missing number reads as 0.
// - Processor: the type code Windows uses for the architecture (8664 for x86-64; 386, 486 or 586
//   by family for 32-bit x86; 0 elsewhere) and as level the CPU family of /proc/cpuinfo (the
//   "CPU architecture" number on ARM).
// - Memory: MemTotal of /proc/meminfo in bytes, and the percentage of it not available
//   (MemAvailable) as the load.
// - Computer name: the host name up to its first dot, cut to the 15 characters a Windows
//   computer name has at most. User name: the effective user's login name.
// - Folders: /etc plays the Windows folder's role (the system-wide settings) and the folder of
//   the C library the system folder's (the system's own libraries).
// - Metrics from the X screen, in pixels: the primary monitor's size (RandR), the work area
//   (_NET_WORKAREA, within the primary monitor) for the full-screen client area, never a slow
//   machine. Device caps: 1 plane, and the default screen's depth as bits per pixel.
// - The screen-saver-active flag is the X server's own screen saver ("xset s"): active while its
//   timeout is not 0. Switching it on gives a timeout of 600 s when it had none; off sets 0.
//
// X queries use a connection of this object's own, opened at first use; without a display they
// give 0 (and the flag false).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SystemQueries.h"
#include "platform/kit/XHandles.h"

namespace vexa::x11 {

void ParseKernelRelease(std::string_view release, OsVersionRecord& record);
void ProcessorFromCpuInfo(std::string_view machine, std::string_view cpuinfo,
                          ProcessorRecord& record);
// False when the text holds no MemTotal.
bool MemoryFromMeminfo(std::string_view meminfo, MemoryRecord& record);

class LinuxSystemQueries final : public SystemQueries {
public:
    // displayName as for XOpenDisplay; "" is $DISPLAY.
    explicit LinuxSystemQueries(std::string displayName = "");
    ~LinuxSystemQueries() override;
    LinuxSystemQueries(const LinuxSystemQueries&) = delete;
    LinuxSystemQueries& operator=(const LinuxSystemQueries&) = delete;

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
    std::string getSystemName() override;

private:
    Display* display();
    std::string displayName_;
    UniqueXDisplay display_;
    bool triedDisplay_ = false;
};

}  // namespace vexa::x11
