/*
 * Models windows as a flat map from id to node, where the parent id in each node forms the tree.
 * Procedures live in a second map and windows refer to them by token, so a caller can replace a
 * window's procedure, keep the old token and pass messages on through callWindowProc. The calls of
 * the platform interface go through the log and can be made to fail, while addHost, destroy and
 * send work directly on the maps.
 */
#include "platform/fake/FakeHostWindows.h"

#include <sstream>

namespace vexa::fake {

// The window may already be gone, for example after a close message or with its parent; destroy
// ignores an unknown id, so ending the owner later does no harm.
FakeOwnWindow::~FakeOwnWindow() { hosts_.destroy(id_); }

FakePictureBox::~FakePictureBox() { hosts_.destroy(id_); }

void FakePictureBox::moveTo(float left, float top, float width, float height) {
    // The stream's default six digits shorten the log text: 1234567 is logged as 1.23457e+06,
    // while place keeps the float as passed.
    std::ostringstream s;
    s << left << "," << top << "," << width << "," << height;
    hosts_.log_.call("picture.moveTo", s.str());
    auto it = hosts_.windows.find(id_);
    if (it != hosts_.windows.end()) it->second.place = {left, top, width, height};
}

FakeHostWindows::FakeHostWindows(CallLog& log) : log_(log) {}

WindowId FakeHostWindows::add(WindowId parent, PixelRect rect, bool own) {
    // Ids and tokens just count upward and are not reused, so an id kept after its window is gone
    // cannot match a newer window.
    WindowId id = nextId_++;
    Node n;
    n.parent = parent;
    n.rect = rect;
    n.own = own;
    std::uintptr_t token = nextToken_++;
    // The platform's default: note the message; a close request destroys the window.
    procs_[token] = [this](WindowId w, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
        auto it = windows.find(w);
        if (it == windows.end()) return 0;
        it->second.defaultMessages.push_back(msg);
        // The message is noted first because destroy erases the node and leaves the iterator
        // invalid. destroy also sends kWmDestroy, which can enter this same procedure again before
        // the erase.
        if (msg == kWmClose) destroy(w);
        return 0;
    };
    n.proc = n.defaultProc = token;
    windows[id] = n;
    return id;
}

std::unique_ptr<OwnWindow> FakeHostWindows::createHiddenFormWindow() {
    log_.call("hosts.createHiddenFormWindow");
    return std::make_unique<FakeOwnWindow>(*this, add(0, {}, true));
}

std::unique_ptr<PictureBox> FakeHostWindows::createPictureBox(WindowId parent) {
    log_.call("hosts.createPictureBox", std::to_string(parent));
    return std::make_unique<FakePictureBox>(*this, add(parent, {}, true));
}

bool FakeHostWindows::isWindow(WindowId window) {
    log_.call("hosts.isWindow", std::to_string(window));
    return window != 0 && windows.count(window) != 0;
}

PixelRect FakeHostWindows::clientRect(WindowId window) {
    log_.call("hosts.clientRect", std::to_string(window));
    auto it = windows.find(window);
    if (it == windows.end()) return {};
    return {0, 0, it->second.rect.width(), it->second.rect.height()};
}

bool FakeHostWindows::setParent(WindowId child, WindowId parent) {
    log_.call("hosts.setParent", std::to_string(child) + "," + std::to_string(parent));
    auto it = windows.find(child);
    // The new parent must be in the map as well. Parent 0 is therefore refused, since ids start at
    // 0x2000.
    if (it == windows.end() || windows.count(parent) == 0) return false;
    it->second.parent = parent;
    return true;
}

std::uintptr_t FakeHostWindows::setWindowProc(WindowId window, std::uintptr_t procToken) {
    log_.call("hosts.setWindowProc", std::to_string(window));
    auto it = windows.find(window);
    // Another program's window keeps its procedure, and the caller gets 0. Tokens given out start
    // at 0x100, so none of them looks like this refusal.
    if (it == windows.end() || !it->second.own) return 0;
    std::uintptr_t previous = it->second.proc;
    it->second.proc = procToken;
    return previous;
}

std::uintptr_t FakeHostWindows::registerWindowProc(WindowProc proc) {
    log_.note("hosts.registerWindowProc");
    std::uintptr_t token = nextToken_++;
    procs_[token] = std::move(proc);
    return token;
}

// Runs the procedure named by the token, not the window's current one. That lets a replacement
// hand a message to its predecessor without calling itself again.
std::int32_t FakeHostWindows::callWindowProc(std::uintptr_t procToken, WindowId window,
                                             std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    log_.call("hosts.callWindowProc", std::to_string(message));
    auto it = procs_.find(procToken);
    if (it == procs_.end()) return 0;
    auto proc = it->second;
    return proc(window, message, wParam, lParam);
}

WindowId FakeHostWindows::addHost(std::int32_t width, std::int32_t height) {
    return add(0, {0, 0, width, height}, false);
}

void FakeHostWindows::destroy(WindowId window) {
    if (windows.count(window) == 0) return;
    // The window first, then its descendants, each told while the whole tree still exists.
    std::vector<WindowId> tree{window};
    // The list grows while it is walked, so it is indexed and its size read afresh each round.
    // With 0x2001 inside 0x2000 and 0x2002 inside 0x2001, it grows from 0x2000 to all three,
    // parents ahead of children.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [id, n] : windows)
            if (n.parent == tree[i]) tree.push_back(id);
    // Telling and erasing are separate passes, so a procedure can still look up its relatives. If
    // a procedure destroys another listed window meanwhile, send finds no node for it and the
    // erase does nothing.
    for (WindowId w : tree) send(w, kWmDestroy);
    for (WindowId w : tree) windows.erase(w);
}

std::int32_t FakeHostWindows::send(WindowId window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    auto it = windows.find(window);
    if (it == windows.end()) return 0;
    auto p = procs_.find(it->second.proc);
    if (p == procs_.end()) return 0;
    auto proc = p->second;
    return proc(window, message, wParam, lParam);
}

WindowId FakeHostWindows::parentOf(WindowId window) const {
    auto it = windows.find(window);
    return it == windows.end() ? 0 : it->second.parent;
}

std::uintptr_t FakeHostWindows::procOf(WindowId window) const {
    auto it = windows.find(window);
    return it == windows.end() ? 0 : it->second.proc;
}

// The list lives in the node and goes with it: after the window is destroyed this returns an empty
// list, so read it earlier.
std::vector<std::uint32_t> FakeHostWindows::defaultProcMessages(WindowId window) const {
    auto it = windows.find(window);
    return it == windows.end() ? std::vector<std::uint32_t>{} : it->second.defaultMessages;
}

}  // namespace vexa::fake
