/*
 * Answers questions about the machine, the user and the screen from /proc, uname, the password
 * database, the X server and, on Wayland, Qt. The parsing functions take plain text and fill a
 * record; the class's methods fetch that text from the system and hand it to them. Screen
 * questions go through display(), which opens one connection at first use, and then to
 * PrimaryMonitor or WorkArea. When there is no X display, Qt's view of a Wayland screen stands in
 * for the sizes and the depth.
 */
#include "platform/x11/LinuxSystemQueries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vexa::x11 {
namespace {

// Bounds the memory one read can take. /proc/cpuinfo repeats its block for each processor and the
// first match is used, so a cut far down the text does no harm.
constexpr std::size_t kMaxProcBytes = 1 << 20;

std::string ReadProcFile(const char* path) {
    std::ifstream in(path);
    std::string text;
    if (!in) return text;
    char buf[4096];
    while (text.size() < kMaxProcBytes) {
        // Files in /proc report no size, so blocks are read until one comes back empty. The last
        // block is short and sets the stream's fail bit, yet gcount still tells how much of it is
        // valid: the count decides, not the stream's state.
        in.read(buf, sizeof buf);
        if (in.gcount() <= 0) break;
        text.append(buf, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// Reads the decimal number at the start of s (at most UINT32_MAX); s is left after it. False
// when s does not start with a digit.
bool ReadUnsigned(std::string_view& s, std::uint32_t& value) {
    std::size_t i = 0;
    std::uint64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Clamped after each digit: v never passes UINT32_MAX, so v * 10 + 9 fits in 64 bits
        // however long the number is, and its remaining digits are still consumed.
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(s[i] - '0'), UINT32_MAX);
        ++i;
    }
    if (i == 0) return false;
    value = static_cast<std::uint32_t>(v);
    s.remove_prefix(i);
    return true;
}

// The value after "name<blanks>:" on a line of a /proc text, or "" when there is none.
std::string FieldValue(std::string_view text, std::string_view name) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Only blanks may stand between the name and the colon: "cpu family" finds "cpu family :
        // 6", while "cpu" would not match that line. The first matching line wins, which in
        // cpuinfo is the first processor's.
        if (line.substr(0, name.size()) != name) continue;
        std::string_view rest = line.substr(name.size());
        std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos ||
            rest.substr(0, colon).find_first_not_of(" \t") != std::string_view::npos)
            continue;
        rest.remove_prefix(colon + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        return std::string(rest);
    }
    return "";
}

// Hands out a path by length and capacity: "/etc" with capacity 4 returns 5 and leaves the buffer
// alone; with capacity 5 it is copied and 4 is returned. The buffer grows when it is too short but
// is never cut, so only the returned length tells where the path ends.
std::uint32_t Directory(const std::string& path, std::string& buffer, std::uint32_t capacity) {
    if (path.empty()) return 0;
    // Too small: the size needed, counting the terminating null.
    if (path.size() >= capacity) return static_cast<std::uint32_t>(path.size() + 1);
    if (buffer.size() < path.size()) buffer.resize(path.size());
    buffer.replace(0, path.size(), path);
    return static_cast<std::uint32_t>(path.size());
}

// dladdr names the file that gethostname was loaded from, and realpath follows its links to the
// real folder; if that fails, the name is used as dladdr gave it. A name without a slash, or
// directly under the root, falls through to the fixed folder.
std::string LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&gethostname), &info) && info.dli_fname) {
        const std::unique_ptr<char, FreeMalloced> real(realpath(info.dli_fname, nullptr));
        std::string path = real ? real.get() : info.dli_fname;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) return path.substr(0, slash);
    }
    return "/usr/lib";
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Monitors exist in RandR from 1.5 on; with an older server, or an empty answer, the whole X
// screen counts as the monitor. The first monitor is taken provisionally, and one marked primary
// replaces it and ends the search.
Rect PrimaryMonitor(Display* d) {
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    Rect whole{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5))
        return whole;
    int count = 0;
    const XOwned<XRRMonitorInfo> list(XRRGetMonitors(d, root, True, &count));
    if (!list) return whole;
    const XRRMonitorInfo* monitors = list.get();
    Rect found = whole;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary || i == 0)
            found = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        if (monitors[i].primary) break;
    }
    return found.width > 0 && found.height > 0 ? found : whole;
}

// The work area of the current desktop within the primary monitor; the monitor when there is none.
// Qt's screen where Qt runs on a Wayland compositor and no X display answers (the dialog on
// Wayland); elsewhere none: an X query that found no display gives 0.
const QScreen* WaylandScreen() {
    // Without a Qt application there is no screen to ask. The prefix test also takes in platform
    // names such as "wayland-egl".
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return QGuiApplication::primaryScreen();
}

// The screen as Qt knows it, in device pixels.
std::int32_t QtScreenMetric(int index) {
    const QScreen* screen = WaylandScreen();
    if (!screen) return 0;
    // Qt gives geometry in logical pixels: a width of 1280 at a ratio of 1.5 is 1920 device
    // pixels.
    const qreal ratio = screen->devicePixelRatio();
    const QRect whole = screen->geometry(), work = screen->availableGeometry();
    const auto px = [ratio](int v) { return static_cast<std::int32_t>(std::lround(v * ratio)); };
    switch (index) {
        case kSmCxScreen:
            return px(whole.width());
        case kSmCyScreen:
            return px(whole.height());
        case kSmCxFullScreen:
            return px(work.width());
        case kSmCyFullScreen:
            return px(work.height());
        default:
            return 0;
    }
}

// Reads the window manager's work area for the current desktop from the root window's properties
// and cuts it to the primary monitor, since that area can span several monitors. Each missing or
// unusable answer falls back to the whole monitor.
Rect WorkArea(Display* d) {
    const Rect monitor = PrimaryMonitor(d);
    const Window root = DefaultRootWindow(d);
    auto cardinals = [&](const char* name, long maxItems) {
        std::vector<long> values;
        // True asks only for an atom that exists already: if no client ever made the name, no
        // property can carry it, and the list stays empty.
        Atom atom = XInternAtom(d, name, True);
        if (atom == None) return values;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(d, root, atom, 0, maxItems, False, XA_CARDINAL, &type,
                                              &format, &items, &after, &data);
        const XFreed<unsigned char> owned(data);
        if (status == Success && type == XA_CARDINAL && format == 32 && data) {
            // Xlib delivers format 32 items as an array of long, even where a long has 64 bits, so
            // the data must not be read as 32-bit integers.
            const long* v = reinterpret_cast<const long*>(data);
            values.assign(v, v + items);
        }
        return values;
    };
    std::vector<long> desktop = cardinals("_NET_CURRENT_DESKTOP", 1);
    // Four numbers per desktop (x, y, width, height), with room for 64 desktops. Desktop 2 uses
    // values 8 to 11, so at least 12 must be there. With no current desktop given, the first one
    // is used.
    std::vector<long> areas = cardinals("_NET_WORKAREA", 4 * 64);
    const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
    if (areas.size() < 4 * (index + 1)) return monitor;
    const long ax = areas[4 * index], ay = areas[4 * index + 1];
    const long ax2 = ax + areas[4 * index + 2], ay2 = ay + areas[4 * index + 3];
    // The overlap of the two rectangles: a work area of 3840x1048 at (0, 32) on a 1920x1080
    // monitor at (0, 0) gives 1920x1048 at (0, 32).
    const long x = std::max<long>(ax, monitor.x), y = std::max<long>(ay, monitor.y);
    const long x2 = std::min<long>(ax2, monitor.x + monitor.width);
    const long y2 = std::min<long>(ay2, monitor.y + monitor.height);
    if (x2 <= x || y2 <= y) return monitor;
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x2 - x),
            static_cast<int>(y2 - y)};
}

}  // namespace

void ParseKernelRelease(std::string_view release, OsVersionRecord& record) {
    std::uint32_t numbers[3] = {0, 0, 0};
    std::string_view rest = release;
    for (int i = 0; i < 3; ++i) {
        if (!ReadUnsigned(rest, numbers[i])) break;
        if (i < 2) {
            // The dot is consumed only when a digit follows it, so whatever is not part of a
            // number stays whole for the extra text: "6.1-rc2" gives 6, 1, 0 and "-rc2", and "6.x"
            // gives 6, 0, 0 and ".x".
            if (rest.empty() || rest.front() != '.' || rest.size() < 2 || rest[1] < '0' ||
                rest[1] > '9')
                break;
            rest.remove_prefix(1);
        }
    }
    record.majorVersion = numbers[0];
    record.minorVersion = numbers[1];
    record.buildNumber = numbers[2];
    record.platformId = 2;
    // Zeroed first and filled to one less than its size, so the text always ends in a null and
    // nothing of an earlier value remains.
    record.servicePack.fill('\0');
    const std::size_t n = std::min(rest.size(), record.servicePack.size() - 1);
    std::copy_n(rest.begin(), n, record.servicePack.begin());
}

void ProcessorFromCpuInfo(std::string_view machine, std::string_view cpuinfo,
                          ProcessorRecord& record) {
    std::string familyText = FieldValue(cpuinfo, "cpu family");
    if (familyText.empty()) familyText = FieldValue(cpuinfo, "CPU architecture");
    std::string_view f = familyText;
    std::uint32_t family = 0;
    // The result is not needed: with no digits, family stays 0, which gives level 0 and, on 32-bit
    // x86, type 386.
    ReadUnsigned(f, family);
    record.processorLevel = static_cast<std::uint16_t>(std::min<std::uint32_t>(family, 0xFFFF));

    // Matches i386 to i686. The length is tested first, because substr(2) throws on a text shorter
    // than two characters. An i686 of family 6 gets type 586.
    const bool x86 = machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86";
    if (machine == "x86_64" || machine == "amd64")
        record.processorType = 8664;  // PROCESSOR_AMD_X8664
    else if (x86) record.processorType = family <= 3 ? 386 : family == 4 ? 486 : 586;
    else record.processorType = 0;
}

bool MemoryFromMeminfo(std::string_view meminfo, MemoryRecord& record) {
    // Leaves value untouched when the field has no digits. Stopping at UINT64_MAX / 20 keeps n *
    // 10 + 9 from overflowing.
    auto kib = [&](std::string_view name, std::uint64_t& value) {
        std::string text = FieldValue(meminfo, name);
        std::string_view v = text;
        std::uint64_t n = 0;
        std::size_t i = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && n < (UINT64_MAX / 20))
            n = n * 10 + static_cast<std::uint64_t>(v[i++] - '0');
        if (i == 0) return false;
        value = n;
        return true;
    };
    std::uint64_t total = 0, available = 0;
    if (!kib("MemTotal", total) || total == 0) return false;
    // Without MemAvailable the free memory is taken, and without either the load comes out as 0.
    // The cut to total keeps the unsigned subtraction below from wrapping.
    if (!kib("MemAvailable", available) && !kib("MemFree", available)) available = total;
    available = std::min(available, total);
    // /proc/meminfo counts in KiB; the limit keeps the product within int64. A total of 16000000
    // with 12000000 available gives 16384000000 bytes and a load of 25.
    record.totalPhysical =
        static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX / 1024) * 1024);
    record.memoryLoad = static_cast<std::uint32_t>(
        std::lround(100.0 * static_cast<double>(total - available) / static_cast<double>(total)));
    return true;
}

LinuxSystemQueries::LinuxSystemQueries(std::string displayName)
    : displayName_(std::move(displayName)) {}

LinuxSystemQueries::~LinuxSystemQueries() = default;

// One attempt only: a failed open is remembered, and later calls return null without trying again.
Display* LinuxSystemQueries::display() {
    if (!triedDisplay_) {
        triedDisplay_ = true;
        display_.reset(XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str()));
    }
    return display_.get();
}

bool LinuxSystemQueries::getVersion(OsVersionRecord& record) {
    utsname u{};
    if (uname(&u) != 0) return false;
    ParseKernelRelease(u.release, record);
    return true;
}

void LinuxSystemQueries::getProcessor(ProcessorRecord& record) {
    utsname u{};
    const std::string machine = uname(&u) == 0 ? u.machine : "";
    ProcessorFromCpuInfo(machine, ReadProcFile("/proc/cpuinfo"), record);
}

void LinuxSystemQueries::getMemory(MemoryRecord& record) {
    // A false result leaves the record untouched, so the sysinfo path below fills both fields
    // itself. It knows free memory only, without reclaimable caches, so its load tends to be
    // higher. If that fails too, the record is reset.
    if (MemoryFromMeminfo(ReadProcFile("/proc/meminfo"), record)) return;
    struct sysinfo s {};
    if (sysinfo(&s) != 0 || s.totalram == 0) {
        record = MemoryRecord{};
        return;
    }
    const std::uint64_t unit = s.mem_unit ? s.mem_unit : 1;
    record.totalPhysical = static_cast<std::int64_t>(s.totalram * unit);
    record.memoryLoad = static_cast<std::uint32_t>(
        std::lround(100.0 * static_cast<double>(s.totalram - std::min(s.freeram, s.totalram)) /
                    static_cast<double>(s.totalram)));
}

bool LinuxSystemQueries::getComputerName(std::string& name, std::uint32_t& size) {
    // One byte is held back from gethostname, so the name is null-terminated even when it is cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0' || size == 0) return false;
    std::string shortName = host;
    shortName = shortName.substr(0, shortName.find('.'));
    // The caller's size counts the terminating null, hence size - 1, but the size given back is
    // the length without it. A size of 1 leaves no room for a character and fails.
    shortName = shortName.substr(0, std::min<std::size_t>(15, size - 1));
    if (shortName.empty()) return false;
    name = shortName;
    size = static_cast<std::uint32_t>(shortName.size());
    return true;
}

bool LinuxSystemQueries::getUserName(std::string& name, std::uint32_t& size) {
    std::string user;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    // A return of 0 with a null result means that the user has no entry; the environment is asked
    // then. pw_name points into buf, so it is copied into user.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_name)
        user = result->pw_name;
    if (user.empty())
        for (const char* var : {"USER", "LOGNAME"})
            if (const char* v = std::getenv(var); v && *v) {
                user = v;
                break;
            }
    if (user.empty()) return false;
    // Here size counts the null both ways: "maria" with size 5 fails, sets size to 6 and leaves
    // name alone; with size 6 it succeeds.
    if (user.size() + 1 > size) {
        size = static_cast<std::uint32_t>(user.size() + 1);
        return false;
    }
    name = user;
    size = static_cast<std::uint32_t>(user.size() + 1);
    return true;
}

std::uint32_t LinuxSystemQueries::getWindowsDirectory(std::string& buffer, std::uint32_t capacity) {
    return Directory("/etc", buffer, capacity);
}

std::uint32_t LinuxSystemQueries::getSystemDirectory(std::string& buffer, std::uint32_t capacity) {
    return Directory(LibraryFolder(), buffer, capacity);
}

std::int32_t LinuxSystemQueries::getSystemMetric(int index) {
    // Answered before display(), so this question alone opens no connection.
    if (index == kSmSlowMachine) return 0;
    Display* d = display();
    if (!d) return QtScreenMetric(index);
    switch (index) {
        case kSmCxScreen:
            return PrimaryMonitor(d).width;
        case kSmCyScreen:
            return PrimaryMonitor(d).height;
        case kSmCxFullScreen:
            return WorkArea(d).width;
        case kSmCyFullScreen:
            return WorkArea(d).height;
        default:
            return 0;
    }
}

std::int32_t LinuxSystemQueries::getDeviceCaps(int index) {
    if (index == kPlanes) return 1;
    if (index != kBitsPixel) return 0;
    Display* d = display();
    if (d) return DefaultDepth(d, DefaultScreen(d));
    // On a Wayland session without an X display: what Qt knows of the screen. Qt's wayland
    // screens all say 32, the bits of the ARGB pixels it draws with, alpha among them; the
    // colour a compositor shows of them is 24 bits, as X's default depth says of such a screen.
    const QScreen* screen = WaylandScreen();
    if (!screen) return 0;
    return screen->depth() == 32 ? 24 : screen->depth();
}

bool LinuxSystemQueries::getScreenSaverActive() {
    Display* d = display();
    if (!d) return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    return timeout != 0;
}

void LinuxSystemQueries::setScreenSaverActive(bool active) {
    Display* d = display();
    if (!d) return;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    // The server takes all four settings together, so the current ones are read first and only the
    // timeout is changed. A timeout already set survives switching on.
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    if (active && timeout == 0) timeout = 600;
    if (!active) timeout = 0;
    XSetScreenSaver(d, timeout, interval, blanking, exposures);
    // Xlib buffers requests; this sends the change and waits until the server has handled it.
    XSync(d, False);
}

std::string LinuxSystemQueries::getSystemName() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

}  // namespace vexa::x11
