#include "platform/x11/X11WindowFinder.h"

#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include "core/Failure.h"
#include "platform/kit/XHandles.h"

namespace vexa::x11 {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    const auto reply = XcbAnswer(c, cookie, xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string Latin1ToUtf8(const char* data, std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

struct Atoms {
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
};

// The title property's text in UTF-8, or false when it is absent, too long to equal a title of
// maxBytes, or of a type that cannot be compared.
bool TitleText(xcb_connection_t* c, xcb_get_property_cookie_t cookie, const Atoms& atoms,
               std::string& text) {
    const auto reply = XcbAnswer(c, cookie, xcb_get_property_reply);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8 || reply->bytes_after > 0)
        return false;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const auto n = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    if (reply->type == atoms.utf8 && atoms.utf8 != XCB_ATOM_NONE) {
        text.assign(data, n);
        return true;
    }
    if (reply->type == XCB_ATOM_STRING ||
        (reply->type == atoms.compoundText && atoms.compoundText != XCB_ATOM_NONE &&
         std::memchr(data, 0x1B, n) == nullptr)) {
        // Compound text without escape sequences is Latin-1.
        text = Latin1ToUtf8(data, n);
        return true;
    }
    return false;
}

struct Probe {
    xcb_window_t window;
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t state;
};

}  // namespace

X11WindowFinder::X11WindowFinder(std::string displayName) : displayName_(std::move(displayName)) {}

WindowId X11WindowFinder::find(const std::string& title) const {
    const XcbConnection conn(
        xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), nullptr));
    if (xcb_connection_has_error(conn.get()))
        throw Failure(FailureKind::Platform, "cannot reach the X display to look for a window");
    xcb_connection_t* c = conn.get();

    auto intern = [c](const char* name) {
        return xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    auto netNameCookie = intern("_NET_WM_NAME");
    auto utf8Cookie = intern("UTF8_STRING");
    auto stateCookie = intern("WM_STATE");
    auto compoundCookie = intern("COMPOUND_TEXT");
    Atoms atoms;
    atoms.netWmName = Atom(c, netNameCookie);
    atoms.utf8 = Atom(c, utf8Cookie);
    atoms.wmState = Atom(c, stateCookie);
    atoms.compoundText = Atom(c, compoundCookie);

    // A longer property cannot equal the title: ask for one 32-bit unit more than it needs.
    const auto units = static_cast<std::uint32_t>(title.size() / 4 + 1);

    std::vector<xcb_window_t> level;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        level.push_back(it.data->root);

    std::size_t seen = 0;
    for (int depth = 1; depth <= kMaxDepth && !level.empty(); ++depth) {
        // Children of this level's windows, asked all at once.
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(level.size());
        for (xcb_window_t w : level) trees.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> children;
        for (auto cookie : trees) {
            // A window gone meanwhile has no children.
            const auto reply = XcbAnswer(c, cookie, xcb_query_tree_reply);
            if (!reply) continue;
            const xcb_window_t* kids = xcb_query_tree_children(reply.get());
            const int n = xcb_query_tree_children_length(reply.get());
            for (int i = 0; i < n && seen < kMaxWindows; ++i, ++seen) children.push_back(kids[i]);
        }

        std::vector<Probe> probes;
        probes.reserve(children.size());
        for (xcb_window_t w : children) {
            Probe p{w, {}, {}, {}};
            p.netName = xcb_get_property(c, 0, w, atoms.netWmName, atoms.utf8, 0, units);
            p.name =
                xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
            p.state = xcb_get_property(c, 0, w, atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
            probes.push_back(p);
        }

        WindowId found = 0;
        std::vector<xcb_window_t> next;
        for (const Probe& p : probes) {
            // Every reply is collected, even after a match, so none is left behind.
            std::string text;
            bool named = atoms.netWmName != XCB_ATOM_NONE && TitleText(c, p.netName, atoms, text) &&
                         text == title;
            if (atoms.netWmName == XCB_ATOM_NONE) xcb_discard_reply(c, p.netName.sequence);
            text.clear();
            named = (TitleText(c, p.name, atoms, text) && text == title) || named;

            const auto state = XcbAnswer(c, p.state, xcb_get_property_reply);
            const bool client = state && state->type != XCB_ATOM_NONE;

            // Below the roots' own children only clients inside frames are top-level windows.
            if (named && (depth == 1 || client) && found == 0) found = p.window;
            // A client's children belong to the client; a frame's may hold the client.
            if (!client) next.push_back(p.window);
        }
        if (found != 0) return found;
        level = std::move(next);
    }
    return 0;
}

}  // namespace vexa::x11
