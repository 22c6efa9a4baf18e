/*
 * Reads, checks and switches the mode of one monitor, and the X screen around it, over a private X
 * connection. The constructor settles which of two paths the object takes: per-CRTC requests on
 * newer servers, or the whole-screen configuration on older ones. A switch reads the present mode,
 * applies the target, reads the result again and puts the first mode back if the size is wrong. X
 * errors arrive asynchronously, so requests run inside a trap that shares one process-wide record,
 * and the results count only once that trap and the lost-connection flag have been looked at.
 * Failures leave as exceptions, with the helpers' destructors undoing grabs and traps.
 */
#include "controls/reschanger/RandrDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>

#include "core/Failure.h"
#include "platform/kit/XHandles.h"

namespace vexa {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw Failure(FailureKind::Resolution, what); }

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Xlib's error handler is one per process. While one of our requests is out, errors on our
// connection are recorded here and errors of any other connection go to whoever was there
// before. The calls run on one thread, so one record suffices; nested traps share it.
struct TrapRecord {
    // The connection of the outermost trap. Only that trap fills in this record, so a nested trap
    // has to be on the same connection for its errors to be recorded.
    Display* display = nullptr;
    // How many traps are alive; the handler is swapped only on the way from 0 to 1 and back from 1
    // to 0.
    int depth = 0;
    // An X error code, 0 for none.
    int error = 0;
    XErrorHandler previous = nullptr;
};
TrapRecord trapRecord;

int RecordError(Display* d, XErrorEvent* e) {
    // Only the first error is kept, since later ones are often just its consequences. The value
    // returned to Xlib is ignored.
    if (d == trapRecord.display) {
        if (trapRecord.error == 0) trapRecord.error = e->error_code;
        return 0;
    }
    return trapRecord.previous ? trapRecord.previous(d, e) : 0;
}

// Catches X errors for as long as it lives. Requests are buffered and their errors come back
// later, so whoever wants to know the outcome must call error(), which waits for the server;
// looking at the record directly could miss an error still on its way.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : display_(d) {
        if (trapRecord.depth++ == 0) {
            trapRecord.display = d;
            trapRecord.error = 0;
            trapRecord.previous = XSetErrorHandler(RecordError);
        }
    }
    ~ErrorTrap() {
        // Waits for outstanding errors while our handler is still in place. Without this a late
        // one would reach the previous handler, and Xlib's default handler ends the process.
        XSync(display_, False);
        if (--trapRecord.depth == 0) {
            XSetErrorHandler(trapRecord.previous);
            // Forgets the display as well, so that a later connection at the same address is not
            // mistaken for this one.
            trapRecord = TrapRecord{};
        }
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The first X error since the trap was set, after every request sent so far was answered.
    int error() {
        XSync(display_, False);
        return trapRecord.error;
    }
    // Syncs first, so that errors of requests already sent are dropped too and do not turn up
    // after the reset. Nested traps share the record, so this also clears what an outer trap would
    // have reported.
    void clear() {
        XSync(display_, False);
        trapRecord.error = 0;
    }

private:
    Display* display_;
};

// Keeps other clients' requests waiting while it lives. Being released by the destructor, the grab
// also ends when a Failure is thrown halfway through a switch.
class ServerGrab {
public:
    explicit ServerGrab(Display* d) : display_(d) { XGrabServer(d); }
    ~ServerGrab() {
        XUngrabServer(display_);
        // Pushes the ungrab out of Xlib's buffer at once; left there, it would keep every other
        // client frozen until our next flush.
        XSync(display_, False);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* display_;
};

using Resources = XOwned<XRRScreenResources>;
using OutputInfo = XOwned<XRROutputInfo>;
using CrtcInfo = XOwned<XRRCrtcInfo>;
using ScreenConfig = XOwned<XRRScreenConfiguration>;

// Refresh rate in thousandths of a hertz, rounded to nearest: dot clock over dots per frame. With
// a clock of 148500000, hTotal 2200 and vTotal 1125 there are 2475000 dots, which gives 60000.
// Double scan doubles the lines; interlace halves them, rounding up, so 1125 become 563 and the
// result is the field rate.
long RefreshMilliHz(const XRRModeInfo& m) {
    unsigned long long lines = m.vTotal;
    if (m.modeFlags & RR_DoubleScan) lines *= 2;
    if (m.modeFlags & RR_Interlace) lines = (lines + 1) / 2;
    const unsigned long long dots = static_cast<unsigned long long>(m.hTotal) * lines;
    if (dots == 0) return 0;  // a virtual server that gives no timings
    // The clock is multiplied by 1000 in 64 bits, since 148500000 times 1000 does not fit in 32.
    // Adding half the divisor rounds instead of cutting off.
    return static_cast<long>((static_cast<unsigned long long>(m.dotClock) * 1000 + dots / 2) /
                             dots);
}

// The result points into res and is good only as long as res is. Null when the id is not in the
// list, which callers have to expect.
const XRRModeInfo* FindMode(const XRRScreenResources& res, RRMode id) {
    for (int i = 0; i < res.nmode; ++i)
        if (res.modes[i].id == id) return &res.modes[i];
    return nullptr;
}

// True for the quarter turns, which swap width and height. A half turn and the reflection bits
// leave the size as it is.
bool Rotated(Rotation r) { return (r & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

// Millimetres for a new screen size that keep the present dots per inch (96 when unknown).
int KeepDensity(int pixels, int presentPixels, int presentMm) {
    // A present screen of 1920 pixels and 508 mm taken to 1280 pixels gives (1280 * 508 + 960) /
    // 1920 = 339 mm. Without a known density, 254 / 960 is 25.4 mm per inch over 96 dots, so 1920
    // pixels give 508 mm.
    long long mm =
        presentPixels > 0 && presentMm > 0
            ? (static_cast<long long>(pixels) * presentMm + presentPixels / 2) / presentPixels
            : (static_cast<long long>(pixels) * 254 + 480) / 960;
    // At least 1, because the server rejects a screen with a physical size of zero.
    return static_cast<int>(std::clamp<long long>(mm, 1, std::numeric_limits<int>::max()));
}

// Xlib's own handler for a lost connection ends the process. Ours lets Xlib go on to the
// connection's exit handler, which for our connections returns: they just stay dead. Any other
// connection in the process is handled as it was before.
std::mutex ourConnectionsLock;
// Guarded by ourConnectionsLock, as the I/O error handler is process-wide and may be entered for a
// connection of another thread.
std::set<Display*> ourConnections;
XIOErrorHandler previousIOHandler = nullptr;

int OnIOError(Display* d) {
    {
        std::lock_guard<std::mutex> lock(ourConnectionsLock);
        // The lock is held for the lookup only, so the previous handler below runs without it;
        // that handler may well never return.
        if (ourConnections.count(d)) return 0;
    }
    return previousIOHandler ? previousIOHandler(d) : 0;
}

void Adopt(Display* d) {
    static std::once_flag installed;
    // Installed a single time for the whole process. A second installation would get OnIOError
    // itself back as the previous handler, and an error on a foreign connection would then recurse
    // without end.
    std::call_once(installed, [] { previousIOHandler = XSetIOErrorHandler(OnIOError); });
    std::lock_guard<std::mutex> lock(ourConnectionsLock);
    ourConnections.insert(d);
}

void Disown(Display* d) {
    std::lock_guard<std::mutex> lock(ourConnectionsLock);
    ourConnections.erase(d);
}

using MonitorList = XOwned<XRRMonitorInfo>;

// The output that "the resolution" means, and its CRTC.
struct Monitor {
    // Stays 0, with output and info null, when no lit output was found. Callers therefore test
    // info before they use anything but the bare fields.
    RRCrtc crtc = 0;
    OutputInfo output;
    CrtcInfo info;
    std::string name;  // of the output
    // The primary monitor when no output shows it alone (made with xrandr --setmonitor, with
    // the output none or with a part of an output that other monitors share): its name and
    // size. Such a monitor cannot change its mode without changing the others.
    std::string bare;
    int bareWidth = 0, bareHeight = 0;
};

// The output called wanted; else the primary monitor's: with RandR 1.5 the monitor marked
// primary, else the first (the one Qt calls primary), and its lit output that shows it alone;
// without monitors the primary output, else the first connected one that is lit, else the
// first lit.
Monitor FindMonitor(Display* d, XRRScreenResources* res, bool monitors, const std::string& wanted) {
    // Fills m only after each test has passed, so a refused output leaves m untouched. Lit means
    // that the output has a CRTC and that CRTC has a mode. An output can be lit while nothing is
    // connected to it, hence the separate needConnected.
    auto lit = [&](RROutput id, bool needConnected, Monitor& m) {
        OutputInfo out(XRRGetOutputInfo(d, res, id));
        if (!out || out->crtc == 0 || (needConnected && out->connection != RR_Connected))
            return false;
        CrtcInfo info(XRRGetCrtcInfo(d, res, out->crtc));
        if (!info || info->mode == 0) return false;
        m.crtc = out->crtc;
        // The name is copied with its length, and before out is moved away, as it lives in the
        // memory that out owns.
        m.name.assign(out->name, static_cast<std::size_t>(out->nameLen));
        m.output = std::move(out);
        m.info = std::move(info);
        return true;
    };
    Monitor m;
    if (!wanted.empty()) {
        for (int i = 0; i < res->noutput; ++i) {
            OutputInfo out(XRRGetOutputInfo(d, res, res->outputs[i]));
            if (out && wanted == std::string(out->name, static_cast<std::size_t>(out->nameLen))) {
                // A named output that is off gives an empty Monitor. There is no falling back to
                // another one, so an order for a vanished output cannot switch its neighbour.
                lit(res->outputs[i], false, m);
                break;
            }
        }
        return m;
    }
    if (monitors) {
        int count = 0;
        MonitorList list(XRRGetMonitors(d, DefaultRootWindow(d), True, &count));
        // Points into list, which has to outlive it.
        const XRRMonitorInfo* primary = nullptr;
        for (int i = 0; list && i < count && !primary; ++i)
            if (list.get()[i].primary) primary = &list.get()[i];
        if (!primary && list && count > 0) primary = list.get();
        if (primary) {
            for (int k = 0; k < primary->noutput; ++k) {
                if (!lit(primary->outputs[k], false, m)) continue;
                const XRRCrtcInfo& c = *m.info;
                // The CRTC must cover exactly the monitor's rectangle. A 3840x1080 monitor made of
                // two 1920x1080 outputs matches neither of them and ends up as a bare one.
                if (c.x == primary->x && c.y == primary->y && int(c.width) == primary->width &&
                    int(c.height) == primary->height)
                    return m;
                // Drops the output that did not match; otherwise info would stay set and callers
                // would take it for the primary monitor's own.
                m = Monitor{};
            }
            m.bare = AtomName(d, primary->name);
            m.bareWidth = primary->width;
            m.bareHeight = primary->height;
            return m;
        }
    }
    const RROutput primary = XRRGetOutputPrimary(d, DefaultRootWindow(d));
    if (primary != 0 && lit(primary, false, m)) return m;
    for (int i = 0; i < res->noutput; ++i)
        if (lit(res->outputs[i], true, m)) return m;
    for (int i = 0; i < res->noutput; ++i)
        if (lit(res->outputs[i], false, m)) return m;
    return m;
}

// The mode of exactly width x height on the monitor's output (width and height swapped on a
// rotated monitor) whose refresh rate is nearest to wanted; an interlaced one only when there is
// nothing else. 0 when the output lists no mode of that size.
RRMode BestMode(const XRRScreenResources& res, const Monitor& monitor, int width, int height,
                long wanted) {
    // Modes are listed unrotated, while callers give the size as the user sees it: 1080x1920 on a
    // monitor turned by 90 degrees looks for a 1920x1080 mode.
    const bool turn = Rotated(monitor.info->rotation);
    const unsigned modeWidth = static_cast<unsigned>(turn ? height : width);
    const unsigned modeHeight = static_cast<unsigned>(turn ? width : height);
    RRMode best = 0;
    long long bestScore = 0;
    for (int i = 0; i < monitor.output->nmode; ++i) {
        const XRRModeInfo* m = FindMode(res, monitor.output->modes[i]);
        if (!m || m->width != modeWidth || m->height != modeHeight) continue;
        // With 60000 wanted, a mode of 59940 scores 60 and one of 75000 scores 15000. An
        // interlaced 60000 scores 1000000000 and so loses to both. On a tie the mode listed first
        // wins. A wanted rate of 0 still finds a mode if there is one, which is enough for a mere
        // check.
        long long score = std::llabs(static_cast<long long>(RefreshMilliHz(*m)) - wanted);
        if (m->modeFlags & RR_Interlace) score += 1'000'000'000LL;
        if (best == 0 || score < bestScore) {
            best = m->id;
            bestScore = score;
        }
    }
    return best;
}

// The box from the screen's top left corner around every lit monitor, the monitor given at
// width x height, and around every monitor made by hand (which keeps its place whatever the
// outputs do): the screen that such a layout needs.
std::pair<int, int> LayoutBox(Display* d, XRRScreenResources& res, bool monitors,
                              const Monitor& monitor, int width, int height) {
    int boxWidth = 0, boxHeight = 0;
    for (int i = 0; i < res.ncrtc; ++i) {
        const RRCrtc id = res.crtcs[i];
        // Our own CRTC counts with its new size at its old place. If it goes to 1280x720 at 0,0
        // next to a 1280x1024 monitor at 1920,0, the box is 3200x1024: the neighbour does not
        // move, so the gap remains.
        if (id == monitor.crtc) {
            boxWidth = std::max(boxWidth, monitor.info->x + width);
            boxHeight = std::max(boxHeight, monitor.info->y + height);
            continue;
        }
        CrtcInfo other(XRRGetCrtcInfo(d, &res, id));
        if (!other || other->mode == 0) continue;
        boxWidth = std::max(boxWidth, other->x + static_cast<int>(other->width));
        boxHeight = std::max(boxHeight, other->y + static_cast<int>(other->height));
    }
    if (monitors) {
        int count = 0;
        MonitorList list(XRRGetMonitors(d, DefaultRootWindow(d), True, &count));
        for (int i = 0; list && i < count; ++i) {
            const XRRMonitorInfo& m = list.get()[i];
            // Automatic monitors follow their CRTCs, which were counted above. Counting them here
            // would hold our own monitor at its present size and the box could never shrink.
            if (m.automatic) continue;
            boxWidth = std::max(boxWidth, m.x + m.width);
            boxHeight = std::max(boxHeight, m.y + m.height);
        }
    }
    return {boxWidth, boxHeight};
}

}  // namespace

RandrDisplay::RandrDisplay(const char* name, Protocol protocol) {
    // Null makes Xlib read DISPLAY itself; the variable is looked up below only for the message.
    const char* wanted = name && *name ? name : nullptr;
    display_.reset(XOpenDisplay(wanted));
    if (!display()) {
        const char* shown = wanted ? wanted : std::getenv("DISPLAY");
        Fail(std::string("cannot open the X display ") +
             (shown && *shown ? shown : "(DISPLAY is not set)"));
    }
    // Comes before the first request, so that a connection lost during the RandR queries is
    // already treated as ours. The exit handler set next keeps a pointer to this object.
    Adopt(display());
    XSetIOErrorExitHandler(display(), &RandrDisplay::OnConnectionLost, this);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display(), &eventBase, &errorBase) ||
        !XRRQueryVersion(display(), &major, &minor)) {
        // A constructor that throws runs no destructor of its class, so the entry has to be
        // removed here. The connection itself is closed by the display_ member.
        Disown(display());
        Fail("the X server has no RandR extension");
    }
    crtcs_ = protocol == Protocol::Best && (major > 1 || (major == 1 && minor >= 2));
    // crtcs_ already rules out a major version below 1, so the minor number alone decides for 1.x.
    monitors_ = crtcs_ && (major > 1 || minor >= 5);
    // Keeps Xlib's idea of the screen's physical size up to date (XRRUpdateConfiguration).
    XRRSelectInput(display(), DefaultRootWindow(display()), RRScreenChangeNotifyMask);
}

RandrDisplay::~RandrDisplay() {
    // Disowned before it closes: a later connection at the same address is not taken for ours.
    if (display_) Disown(display_.get());
}

void RandrDisplay::OnConnectionLost(_XDisplay*, void* self) {
    // Returning tells Xlib not to end the process; the connection stays dead.
    static_cast<RandrDisplay*>(self)->lost_ = true;
}

std::string RandrDisplay::name() const { return DisplayString(display()); }

// Called before and after the requests: on a dead connection they yield nulls and zeros that must
// not pass for an answer. name() needs no round trip, so it still works then.
void RandrDisplay::requireAlive() const {
    if (lost_) Fail("the connection to the X server " + name() + " was lost");
}

// Has to run before the screen's millimetres are read, because Xlib answers those from its own
// copy, which XRRUpdateConfiguration refreshes from the queued events.
void RandrDisplay::drainEvents() {
    while (!lost_ && XPending(display()) > 0) {
        XEvent event;
        XNextEvent(display(), &event);
        XRRUpdateConfiguration(&event);
    }
}

DisplayMode RandrDisplay::current(const std::string& output) {
    requireAlive();
    ErrorTrap trap(display());
    drainEvents();
    DisplayMode mode = crtcs_ ? currentFromCrtc(output) : currentFromScreenConfig();
    // Read before the second requireAlive(), since the sync inside may be what discovers the loss;
    // a lost server is then reported as such and not as an X error.
    const int error = trap.error();
    requireAlive();
    if (error != 0)
        Fail("the X server refused to tell the screen's mode (X error " + std::to_string(error) +
             ")");
    return mode;
}

DisplayMode RandrDisplay::currentFromCrtc(const std::string& output) {
    const Window root = DefaultRootWindow(display());
    DisplayMode mode;
    Window rootReturn;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // Asks the server, unlike the millimetres below, which come from Xlib's copy.
    if (!XGetGeometry(display(), root, &rootReturn, &x, &y, &width, &height, &border, &depth))
        Fail("the X server did not tell the screen's size");
    mode.screenWidth = static_cast<int>(width);
    mode.screenHeight = static_cast<int>(height);
    mode.screenMmWidth = DisplayWidthMM(display(), DefaultScreen(display()));
    mode.screenMmHeight = DisplayHeightMM(display(), DefaultScreen(display()));

    Resources res(XRRGetScreenResourcesCurrent(display(), root));
    if (!res) Fail("the X server gave no screen resources");
    const Monitor monitor = FindMonitor(display(), res.get(), monitors_, output);
    if (!monitor.info) {
        if (!output.empty()) {
            mode.output = output;  // gone or off: no mode
        } else if (!monitor.bare.empty()) {
            // The size is reported but output stays empty, as there is no output to name; a switch
            // of such a monitor is refused in changeCrtc.
            mode.width = monitor.bareWidth;
            mode.height = monitor.bareHeight;
        } else {
            // No monitor is lit: the screen itself is all there is.
            mode.width = mode.screenWidth;
            mode.height = mode.screenHeight;
        }
        return mode;
    }
    mode.output = monitor.name;
    mode.width = static_cast<int>(monitor.info->width);
    mode.height = static_cast<int>(monitor.info->height);
    if (const XRRModeInfo* m = FindMode(*res, monitor.info->mode))
        mode.refreshMilliHz = RefreshMilliHz(*m);
    return mode;
}

DisplayMode RandrDisplay::currentFromScreenConfig() {
    Window root = DefaultRootWindow(display());
    ScreenConfig config(XRRGetScreenInfo(display(), root));
    if (!config) Fail("the X server gave no screen configuration");
    Rotation rotation = RR_Rotate_0;
    const SizeID index = XRRConfigCurrentConfiguration(config.get(), &rotation);
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config.get(), &count);
    // The index comes from a separate call, so it is checked against the list before it is used.
    if (!sizes || index >= count) Fail("the X server gave no current screen size");
    const XRRScreenSize& s = sizes[index];
    DisplayMode mode;
    const bool turn = Rotated(rotation);
    // The sizes are listed unrotated. The physical size is swapped in the same way below, so that
    // the density stays right on each axis.
    mode.width = turn ? s.height : s.width;
    mode.height = turn ? s.width : s.height;
    // This protocol gives whole hertz: 60 becomes 60000, and a 59.94 Hz mode cannot be told from
    // it.
    mode.refreshMilliHz = static_cast<long>(XRRConfigCurrentRate(config.get())) * 1000;
    mode.screenWidth = mode.width;
    mode.screenHeight = mode.height;
    mode.screenMmWidth = turn ? s.mheight : s.mwidth;
    mode.screenMmHeight = turn ? s.mwidth : s.mheight;
    return mode;
}

// The size is judged by what the server shows afterwards, not by its reply alone. The refresh rate
// is not compared, since the nearest one is all that was promised.
void RandrDisplay::change(const DisplayMode& target) {
    if (target.width <= 0 || target.height <= 0)
        Fail("the display cannot show " + SizeText(target.width, target.height));
    const DisplayMode before = current(target.output);
    if (!target.output.empty() && !before.lit()) return;
    apply(target, before);
    // Reads the output that was found before the switch, not whichever is primary by now, so that
    // the same monitor is compared.
    const DisplayMode after = current(before.output);
    if (!after.sameSize(target.width, target.height)) {
        // The server agreed but shows something else: put back what was there.
        try {
            // before carries its output, rate and screen size, so the same routine can restore it,
            // with after as the present state. A failure here is swallowed so that the caller
            // hears of the original mismatch.
            apply(before, after);
        } catch (const Failure&) {}
        Fail("the display shows " + SizeText(after.width, after.height) + " instead of " +
             SizeText(target.width, target.height));
    }
}

// Only asks questions and changes nothing, with the same trap and liveness checks as current().
void RandrDisplay::check(const DisplayMode& target) {
    if (target.width <= 0 || target.height <= 0)
        Fail("the display cannot show " + SizeText(target.width, target.height));
    requireAlive();
    ErrorTrap trap(display());
    drainEvents();
    if (crtcs_) checkCrtc(target);
    else checkScreenConfig(target);
    const int error = trap.error();
    requireAlive();
    if (error != 0)
        Fail("the X server refused to tell the screen's modes (X error " + std::to_string(error) +
             ")");
}

void RandrDisplay::checkCrtc(const DisplayMode& target) {
    const Window root = DefaultRootWindow(display());
    Resources res(XRRGetScreenResourcesCurrent(display(), root));
    if (!res) Fail("the X server gave no screen resources");
    const Monitor monitor = FindMonitor(display(), res.get(), monitors_, target.output);
    if (!monitor.info && !monitor.bare.empty())
        Fail("the primary monitor " + monitor.bare + " has no output of its own to switch");
    const std::string which = target.output.empty() ? "the primary monitor" : target.output;
    if (!monitor.info) Fail(which + " is not a lit output of " + name());
    // The rate is passed as 0 because only the existence of a mode of that size matters; change()
    // settles for the nearest rate.
    if (BestMode(*res, monitor, target.width, target.height, 0) == 0)
        Fail("the display cannot show " + SizeText(target.width, target.height) + " (" + which +
             " has no such mode)");
    if (target.screenWidth == 0 && target.screenHeight == 0) return;

    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    if (XRRGetScreenSizeRange(display(), root, &minWidth, &minHeight, &maxWidth, &maxHeight) &&
        (target.screenWidth < minWidth || target.screenHeight < minHeight ||
         target.screenWidth > maxWidth || target.screenHeight > maxHeight))
        Fail("the screen of " + name() + " cannot be " +
             SizeText(target.screenWidth, target.screenHeight) + " (from " +
             SizeText(minWidth, minHeight) + " to " + SizeText(maxWidth, maxHeight) + ")");
    // The box is worked out for the layout after the switch, with our monitor at the target's
    // size, and not for the one on display now.
    const auto [boxWidth, boxHeight] =
        LayoutBox(display(), *res, monitors_, monitor, target.width, target.height);
    Window rootReturn;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const bool asNow =
        XGetGeometry(display(), root, &rootReturn, &x, &y, &width, &height, &border, &depth) &&
        static_cast<int>(width) == target.screenWidth &&
        static_cast<int>(height) == target.screenHeight;
    // With a single monitor going to 1920x1080 at 0,0 the box is 1920x1080, so a screen of
    // 3840x1080 is refused, unless the screen has exactly that size already and would not need to
    // be enlarged.
    if (!asNow && (target.screenWidth > boxWidth || target.screenHeight > boxHeight))
        Fail("a screen of " + SizeText(target.screenWidth, target.screenHeight) +
             " is larger than the monitors need at " + SizeText(target.width, target.height) +
             " (" + SizeText(boxWidth, boxHeight) + ")");
}

// Looks at the mode's size alone; here the screen and the mode are the same thing, so the target's
// screen fields play no part.
void RandrDisplay::checkScreenConfig(const DisplayMode& target) {
    ScreenConfig config(XRRGetScreenInfo(display(), DefaultRootWindow(display())));
    if (!config) Fail("the X server gave no screen configuration");
    Rotation rotation = RR_Rotate_0;
    (void)XRRConfigCurrentConfiguration(config.get(), &rotation);
    // Stays 0 when there is no list; the loop then does not run and the target is refused.
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config.get(), &count);
    const bool turn = Rotated(rotation);
    for (int i = 0; i < count; ++i)
        if ((turn ? sizes[i].height : sizes[i].width) == target.width &&
            (turn ? sizes[i].width : sizes[i].height) == target.height)
            return;
    Fail("the display cannot show " + SizeText(target.width, target.height));
}

// present is what the caller has just read. The CRTC path takes the density, the fallback rate and
// the state to go back to from it; the other path reads its own.
void RandrDisplay::apply(const DisplayMode& target, const DisplayMode& present) {
    requireAlive();
    ErrorTrap trap(display());
    if (crtcs_) changeCrtc(target, present);
    else changeScreenConfig(target);
    const int error = trap.error();
    requireAlive();
    if (error != 0)
        Fail("the X server refused " + SizeText(target.width, target.height) + " (X error " +
             std::to_string(error) + ")");
}

void RandrDisplay::changeCrtc(const DisplayMode& target, const DisplayMode& present) {
    const Window root = DefaultRootWindow(display());
    // Nobody else reconfigures the screen between our look and our change.
    ServerGrab grab(display());
    // Declared after the grab and so destroyed before it: late errors are collected while the
    // server is still held.
    ErrorTrap trap(display());
    Resources res(XRRGetScreenResourcesCurrent(display(), root));
    if (!res) Fail("the X server gave no screen resources");
    const Monitor monitor = FindMonitor(display(), res.get(), monitors_, target.output);
    if (!monitor.info && !monitor.bare.empty())
        Fail("the primary monitor " + monitor.bare + " has no output of its own to switch");
    if (!monitor.info) Fail("no monitor is lit on " + name());
    const XRRCrtcInfo& crtc = *monitor.info;

    // A target without a rate keeps as near as possible to the present one, so lowering the
    // resolution does not by itself choose another rate.
    const long wanted = target.refreshMilliHz > 0 ? target.refreshMilliHz : present.refreshMilliHz;
    const RRMode best = BestMode(*res, monitor, target.width, target.height, wanted);
    if (best == 0) Fail("the display cannot show " + SizeText(target.width, target.height));

    // The screen becomes the box around every lit monitor, ours at its new size; a restore
    // gets back the screen it had where that box fits in it.
    const auto [boxWidth, boxHeight] =
        LayoutBox(display(), *res, monitors_, monitor, target.width, target.height);
    int width = boxWidth, height = boxHeight, mmWidth = 0, mmHeight = 0;
    // Both sides must hold the box, or the target's screen is dropped as a whole. An order with
    // screen 0 by 0 fails this test and gets the box; a restore to 1920x1080 whose box is
    // 1920x1080 gets its old screen and its old millimetres.
    if (target.screenWidth >= boxWidth && target.screenHeight >= boxHeight) {
        width = target.screenWidth;
        height = target.screenHeight;
        mmWidth = target.screenMmWidth;
        mmHeight = target.screenMmHeight;
    }
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    if (XRRGetScreenSizeRange(display(), root, &minWidth, &minHeight, &maxWidth, &maxHeight)) {
        // The box may be smaller than the server allows, in which case the screen is simply larger
        // than the monitors need. Too large a screen is an error, raised before anything has
        // changed.
        width = std::max(width, minWidth);
        height = std::max(height, minHeight);
        if (width > maxWidth || height > maxHeight)
            Fail("the screen cannot grow to " + SizeText(width, height));
    }
    if (mmWidth <= 0) mmWidth = KeepDensity(width, present.screenWidth, present.screenMmWidth);
    if (mmHeight <= 0) mmHeight = KeepDensity(height, present.screenHeight, present.screenMmHeight);

    struct Screen {
        int width, height, mmWidth, mmHeight;
        bool operator==(const Screen&) const = default;
    };
    const Screen before{present.screenWidth, present.screenHeight, present.screenMmWidth,
                        present.screenMmHeight};
    const Screen wantedScreen{width, height, mmWidth, mmHeight};
    // The size last asked for, which lets setScreen leave out requests that would change nothing.
    Screen now = before;
    auto setScreen = [&](const Screen& s) {
        if (s == now) return;
        XRRSetScreenSize(display(), root, s.width, s.height, s.mmWidth, s.mmHeight);
        now = s;
    };
    // Goes back in the order that always fits: the mode first, while the screen is still large
    // enough for it, then the screen. Errors are cleared before and after, so neither the failed
    // step nor the undoing lingers in the record that the outer trap shares. Callers save their
    // error code first.
    auto undo = [&]() {
        trap.clear();
        if (best != crtc.mode)
            XRRSetCrtcConfig(display(), res.get(), monitor.crtc, CurrentTime, crtc.x, crtc.y,
                             crtc.mode, crtc.rotation, crtc.outputs, crtc.noutput);
        // The server would reject zeros, so an unknown former size is not sent.
        if (before.width > 0 && before.height > 0 && before.mmWidth > 0 && before.mmHeight > 0)
            setScreen(before);
        trap.clear();
    };

    if (best == crtc.mode && wantedScreen == before) return;
    // Grow first so that the monitor fits, shrink last once it has its new size.
    if (width > before.width || height > before.height) {
        // Takes the larger value on each axis. Going from 1920x1080 to 1280x1440 passes through
        // 1920x1440: the server refuses a screen that cuts off a lit CRTC, and equally a mode that
        // reaches beyond the screen.
        const int w = std::max(width, before.width), h = std::max(height, before.height);
        setScreen({w, h, KeepDensity(w, before.width, before.mmWidth),
                   KeepDensity(h, before.height, before.mmHeight)});
        if (const int error = trap.error()) {
            undo();
            Fail("the screen cannot grow to " + SizeText(w, h) + " (X error " +
                 std::to_string(error) + ")");
        }
    }
    if (best != crtc.mode) {
        // Place, rotation and outputs are handed back as they were read. Outputs cloned on this
        // CRTC thus stay lit and take the new mode along with it.
        const Status status =
            XRRSetCrtcConfig(display(), res.get(), monitor.crtc, CurrentTime, crtc.x, crtc.y, best,
                             crtc.rotation, crtc.outputs, crtc.noutput);
        const int error = trap.error();
        // A refusal can come either as a status in the reply or as an X error, so both are looked
        // at.
        if (status != RRSetConfigSuccess || error != 0) {
            undo();
            Fail("the X server refused " + SizeText(target.width, target.height) + " (status " +
                 std::to_string(status) + ", X error " + std::to_string(error) + ")");
        }
    }
    // Shrinks the screen now that the monitor fits, or corrects the millimetres; sends nothing if
    // the growing step already ended at this very size.
    setScreen(wantedScreen);
    if (const int error = trap.error()) {
        undo();
        Fail("the screen cannot become " + SizeText(width, height) + " (X error " +
             std::to_string(error) + ")");
    }
}

void RandrDisplay::changeScreenConfig(const DisplayMode& target) {
    const Window root = DefaultRootWindow(display());
    ScreenConfig config(XRRGetScreenInfo(display(), root));
    if (!config) Fail("the X server gave no screen configuration");
    Rotation rotation = RR_Rotate_0;
    const SizeID present = XRRConfigCurrentConfiguration(config.get(), &rotation);
    const short presentRate = XRRConfigCurrentRate(config.get());
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config.get(), &count);
    const bool turn = Rotated(rotation);
    // The first entry of the right size wins; -1 means none was found, and the refusal follows
    // before any request to change.
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        const int w = turn ? sizes[i].height : sizes[i].width;
        const int h = turn ? sizes[i].width : sizes[i].height;
        if (w == target.width && h == target.height) index = i;
    }
    if (index < 0) Fail("the display cannot show " + SizeText(target.width, target.height));

    // Rates are whole hertz here, so 59940 becomes (59940 + 500) / 1000 = 60. presentRate is in
    // hertz already.
    const long wanted =
        target.refreshMilliHz > 0 ? (target.refreshMilliHz + 500) / 1000 : presentRate;
    int rateCount = 0;
    short* rates = XRRConfigRates(config.get(), index, &rateCount);
    short rate = 0;
    for (int i = 0; i < rateCount; ++i)
        if (rate == 0 || std::labs(rates[i] - wanted) < std::labs(rate - wanted)) rate = rates[i];
    // Nothing to do when size and rate are already in place, which spares the monitor a needless
    // mode switch.
    if (index == present && (rate == 0 || rate == presentRate)) return;

    const Status status =
        rate > 0 ? XRRSetScreenConfigAndRate(display(), config.get(), root, index, rotation, rate,
                                             CurrentTime)
                 : XRRSetScreenConfig(display(), config.get(), root, index, rotation, CurrentTime);
    if (status != RRSetConfigSuccess)
        Fail("the X server refused " + SizeText(target.width, target.height) + " (status " +
             std::to_string(status) + ")");
}

}  // namespace vexa
