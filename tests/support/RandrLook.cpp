/*
 * Reads and changes a display's RandR state through Xlib calls, with nothing kept between them:
 * each function opens a connection of its own. When the display cannot be opened, the readers give
 * an empty list and the setters false. The setters sync after their request, so a later read over
 * another connection comes after the server has dealt with it.
 */
#include "tests/support/RandrLook.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

#include "platform/kit/XHandles.h"

namespace vexa::test {
namespace {

using Connection = UniqueXDisplay;

Connection Open(const std::string& display) { return Connection(XOpenDisplay(display.c_str())); }

// Compares the whole name, taken by its length, and gives 0, which is no output's id, when none
// matches.
RROutput FindOutput(Display* d, XRRScreenResources* res, const std::string& name) {
    for (int i = 0; i < res->noutput; ++i) {
        const XOwned<XRROutputInfo> out(XRRGetOutputInfo(d, res, res->outputs[i]));
        if (out && name == std::string(out->name, static_cast<std::size_t>(out->nameLen)))
            return res->outputs[i];
    }
    return 0;
}

}  // namespace

std::vector<OutputArea> Outputs(const std::string& display) {
    std::vector<OutputArea> outputs;
    Connection d = Open(display);
    if (!d) return outputs;
    const Window root = DefaultRootWindow(d.get());
    const XOwned<XRRScreenResources> res(XRRGetScreenResourcesCurrent(d.get(), root));
    if (!res) return outputs;
    // This is 0 when no output is primary, and then no entry below is marked.
    const RROutput primary = XRRGetOutputPrimary(d.get(), root);
    for (int i = 0; i < res->noutput; ++i) {
        const XOwned<XRROutputInfo> out(XRRGetOutputInfo(d.get(), res.get(), res->outputs[i]));
        if (!out) continue;
        OutputArea o;
        o.name.assign(out->name, static_cast<std::size_t>(out->nameLen));
        o.primary = res->outputs[i] == primary;
        // An output without a CRTC shows nothing, so its area keeps the zeros it was made with.
        if (out->crtc) {
            const XOwned<XRRCrtcInfo> c(XRRGetCrtcInfo(d.get(), res.get(), out->crtc));
            if (c && c->mode)
                o.area = {c->x, c->y, static_cast<int>(c->width), static_cast<int>(c->height)};
        }
        outputs.push_back(o);
    }
    return outputs;
}

std::vector<OutputArea> Monitors(const std::string& display) {
    std::vector<OutputArea> monitors;
    Connection d = Open(display);
    if (!d) return monitors;
    int count = 0;
    // True asks for the active monitors only. The call returns one block for all of them, so it is
    // owned once and list just walks it; null gives an empty result.
    const XOwned<XRRMonitorInfo> owned(
        XRRGetMonitors(d.get(), DefaultRootWindow(d.get()), True, &count));
    const XRRMonitorInfo* list = owned.get();
    for (int i = 0; list && i < count; ++i) {
        OutputArea m;
        m.name = AtomName(d.get(), list[i].name);
        m.area = {list[i].x, list[i].y, list[i].width, list[i].height};
        m.primary = list[i].primary != 0;
        monitors.push_back(m);
    }
    return monitors;
}

bool SetPrimaryOutput(const std::string& display, const std::string& name) {
    Connection d = Open(display);
    if (!d) return false;
    const Window root = DefaultRootWindow(d.get());
    const XOwned<XRRScreenResources> res(XRRGetScreenResourcesCurrent(d.get(), root));
    if (!res) return false;
    const RROutput output = FindOutput(d.get(), res.get(), name);
    if (!output) return false;
    XRRSetOutputPrimary(d.get(), root, output);
    XSync(d.get(), False);
    return true;
}

bool SetMonitor(const std::string& display, const std::string& name, Area area,
                const std::string& output) {
    Connection d = Open(display);
    if (!d) return false;
    const Window root = DefaultRootWindow(d.get());
    // A name "*Left" sets primary and leaves "Left"; the star is cut off before the name becomes
    // an atom.
    const bool primary = !name.empty() && name[0] == '*';
    const std::string plain = primary ? name.substr(1) : name;
    RROutput id = 0;
    if (output != "none") {
        const XOwned<XRRScreenResources> res(XRRGetScreenResourcesCurrent(d.get(), root));
        if (!res) return false;
        id = FindOutput(d.get(), res.get(), output);
        if (!id) return false;
    }
    // One monitor that Xlib allocated, freed as any of its memory.
    const XFreed<XRRMonitorInfo> m(XRRAllocateMonitor(d.get(), id ? 1 : 0));
    if (!m) return false;
    m->name = XInternAtom(d.get(), plain.c_str(), False);
    m->primary = primary;
    m->x = area.x;
    m->y = area.y;
    m->width = area.width;
    m->height = area.height;
    // A size in millimetres as xrandr would take it: 96 dots per inch.
    m->mwidth = area.width * 254 / 960;
    // 254 / 960 is 25.4 mm over 96 dots, kept in integers. Multiplying first saves the precision
    // and the division drops the fraction: 1080 lines give 274320 / 960 = 285 mm.
    m->mheight = area.height * 254 / 960;
    // The monitor was allocated with room for an output only when id is set, so the write depends
    // on the same test.
    if (id) m->outputs[0] = id;
    XRRSetMonitor(d.get(), root, m.get());
    XSync(d.get(), False);
    return true;
}

// Takes the name as it stands: a monitor set as "*Left" is deleted as "Left".
bool DeleteMonitor(const std::string& display, const std::string& name) {
    Connection d = Open(display);
    if (!d) return false;
    XRRDeleteMonitor(d.get(), DefaultRootWindow(d.get()),
                     XInternAtom(d.get(), name.c_str(), False));
    XSync(d.get(), False);
    return true;
}

bool SwitchOutputOff(const std::string& display, const std::string& name) {
    Connection d = Open(display);
    if (!d) return false;
    const Window root = DefaultRootWindow(d.get());
    const XOwned<XRRScreenResources> res(XRRGetScreenResourcesCurrent(d.get(), root));
    if (!res) return false;
    bool done = false;
    if (const RROutput output = FindOutput(d.get(), res.get(), name)) {
        const XOwned<XRROutputInfo> out(XRRGetOutputInfo(d.get(), res.get(), output));
        // No mode and no outputs turn the CRTC off, and with it any other output it drives. An
        // output that is already off has no CRTC, so the answer is then false.
        if (out && out->crtc)
            done = XRRSetCrtcConfig(d.get(), res.get(), out->crtc, CurrentTime, 0, 0, 0,
                                    RR_Rotate_0, nullptr, 0) == RRSetConfigSuccess;
    }
    XSync(d.get(), False);
    return done;
}

}  // namespace vexa::test
