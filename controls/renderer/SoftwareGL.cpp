#include "controls/renderer/SoftwareGL.h"

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

#include "platform/kit/XHandles.h"

namespace vexa::gltext {
namespace {

// Mesa's reading of a boolean variable: anything but these is true.
bool MesaTrue(const char* value) {
    if (!value || !*value) return false;
    for (const char* no : {"0", "n", "no", "f", "false"}) {
        if (strcasecmp(value, no) == 0) return false;
    }
    return true;
}

bool HasExtension(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_query_extension(c, static_cast<std::uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(c, cookie, nullptr));
    return reply && reply->present;
}

// Up to this many pixels of the screen llvmpipe draws on the calling thread. The saver draws
// only the part the text covers, and there llvmpipe's cost goes by triangles more than by
// pixels: rasteriser threads then cost more in waking and waiting for each other than they draw
// (at 1024x768, 13 % more CPU a frame with two of them, 15 % at 1920x1080), and a frame on the
// calling thread is still a few milliseconds of wall time (3.5 ms at 1920x1080).
constexpr long kCallingThreadPixels = 4L << 20;  // 2560x1440 and less
// Above it, one thread per this many pixels, two at the least, eight at the most, so that a
// whole picture (an expose, the first one) keeps a short wall time.
constexpr long kPixelsPerThread = 1L << 20;
constexpr int kMinThreads = 2;
constexpr int kMaxThreads = 8;

}  // namespace

GLEnvironment CurrentGLEnvironment() {
    struct rlimit space {};
    const bool limited = getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY;
    return {std::getenv("LIBGL_ALWAYS_SOFTWARE"), std::getenv("GALLIUM_DRIVER"),
            std::getenv("LP_NUM_THREADS"), limited};
}

DisplayFacts QueryDisplay(xcb_connection_t* c, int screen) {
    DisplayFacts facts;
    if (!c || xcb_connection_has_error(c)) return facts;
    facts.directRendering = HasExtension(c, "DRI3") || HasExtension(c, "DRI2");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screen; ++i) xcb_screen_next(&it);
    if (it.rem)
        facts.pixels = static_cast<long>(it.data->width_in_pixels) * it.data->height_in_pixels;
    return facts;
}

bool ExpectSoftwareGL(const DisplayFacts& facts, const GLEnvironment& env) {
    if (MesaTrue(env.alwaysSoftware)) return true;
    if (env.galliumDriver) {
        for (const char* cpu : {"llvmpipe", "softpipe", "swr"}) {
            if (std::strcmp(env.galliumDriver, cpu) == 0) return true;
        }
    }
    return !facts.directRendering;
}

std::optional<int> SoftwareRasterThreads(const DisplayFacts& facts, const GLEnvironment& env,
                                         int cores) {
    if (env.rasterThreads) return std::nullopt;
    if (!ExpectSoftwareGL(facts, env)) return std::nullopt;
    // llvmpipe itself draws on the calling thread alone on a single core; so it does where a
    // thread of its own might not start.
    if (cores <= 1 || env.addressSpaceLimited) return 0;
    if (facts.pixels <= kCallingThreadPixels) return 0;
    const long wanted = (std::max(facts.pixels, 1L) + kPixelsPerThread - 1) / kPixelsPerThread;
    const int threads = static_cast<int>(std::clamp<long>(wanted, kMinThreads, kMaxThreads));
    return std::min(threads, cores);
}

void LimitSoftwareRasterThreads() {
    // A connect can fail for a moment (EAGAIN while the server's queue of new clients is full;
    // about one in fifteen quick connects to Xvfb here): a few more tries, 30 ms at the most.
    int screen = 0;
    XcbConnection c;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
        c.reset(xcb_connect(nullptr, &screen));
        if (!xcb_connection_has_error(c.get())) break;
        c.reset();
    }
    if (!c) return;
    const DisplayFacts facts = QueryDisplay(c.get(), screen);
    c.reset();
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (auto threads = SoftwareRasterThreads(facts, CurrentGLEnvironment(), cores)) {
        setenv("LP_NUM_THREADS", std::to_string(*threads).c_str(), 0);
    }
}

}  // namespace vexa::gltext
