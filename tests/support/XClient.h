#pragma once
// Another client of the test display, in raw Xlib: it looks at windows and pixels the way
// another program (or a user's eye) would, without going through Qt, and makes the windows of
// other programs: a screen saver daemon's, a settings program's host, an ordinary application's.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Picture.h"

struct _XDisplay;

namespace vexa::test {

using XWindow = unsigned long;

// A window of another program, for XClient::makeWindow.
struct NewWindow {
    Box where;
    std::uint32_t rgb = 0;  // its background, 0xRRGGBB
    std::string title;      // WM_NAME; none when empty
    bool overrideRedirect = false;
    // The place and size given as the user's (WM_NORMAL_HINTS), so that a window manager keeps
    // them.
    bool userPlaced = false;
    // This client listens for keys, buttons, motion and exposures on it, as a saver daemon
    // listens on its windows.
    bool listens = false;
    // Windows mapped inside it are noted for takeMaps.
    bool watchesChildren = false;
    bool raised = false;  // mapped with XMapRaised, as a saver daemon maps its windows
    // Returns once it is on the screen (at most a few seconds), not as soon as it is mapped.
    bool waitViewable = true;
    // False: made and left unmapped, as a program keeps a window it has not shown yet.
    bool mapped = true;
};

// The X server's own screen saver, as `xset s` sets it and `xset q` shows it.
struct ServerSaverSettings {
    int timeout = 0;   // seconds of no input before it comes on; 0: never
    int interval = 0;  // its cycle, seconds
    int preferBlanking = 0;
    int allowExposures = 0;
    bool operator==(const ServerSaverSettings&) const = default;
};

// Its state (MIT-SCREEN-SAVER): on (blanking, or the server's pattern), off, cycling, or disabled.
enum class ServerSaverState { Off, On, Cycle, Disabled, Unknown };
const char* ServerSaverStateName(ServerSaverState state);

class XClient {
public:
    // Windows come and go while a test looks; an X error about one only means "not there".
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    _XDisplay* display() const { return dpy_; }
    XWindow root() const { return root_; }
    // The root's size now, asked of the server.
    Box screen();

    // --- the window tree
    bool exists(XWindow w);
    bool viewable(XWindow w);
    // Place and size inside the parent; nullopt when it is gone.
    std::optional<Box> geometry(XWindow w);
    // Place on the screen and size; all 0 when it is gone.
    Box rootGeometry(XWindow w);
    // The children of w, bottom first.
    std::vector<XWindow> children(XWindow w);
    // Every window on the screen, the root's descendants at any depth, in order of their ids.
    std::vector<XWindow> allWindows();
    XWindow parentOf(XWindow w);
    // The child of the root that holds w (w itself, or a window manager's frame around it).
    XWindow topLevelOf(XWindow w);
    // Position of topLevelOf(w) among the root's children, bottom first; -1 if not found.
    int stackIndex(XWindow w);
    // The root's children that are on the screen.
    std::vector<XWindow> viewableTopLevels();

    // --- titles
    // WM_NAME decoded to UTF-8 (it may be STRING, UTF8_STRING or COMPOUND_TEXT); nullopt if unset.
    std::optional<std::string> wmName(XWindow w);
    // _NET_WM_NAME as UTF8_STRING bytes; nullopt if unset or of another type.
    std::optional<std::string> netWmName(XWindow w);
    // _NET_WM_NAME where it is set and not empty, else WM_NAME; empty when neither is.
    std::string title(XWindow w);
    // Windows anywhere in the tree whose WM_NAME or _NET_WM_NAME is exactly title.
    std::vector<XWindow> windowsTitled(const std::string& title);
    // Children of the root whose WM_NAME or _NET_WM_NAME is exactly title.
    std::vector<XWindow> topLevelsTitled(const std::string& title);
    // Viewable windows, inside viewable ones, whose WM_NAME or _NET_WM_NAME is exactly title.
    std::vector<XWindow> viewableTitled(const std::string& title);
    // The topmost viewable child of the root whose title() holds part; 0 when none.
    XWindow viewableTopLevelNamed(const std::string& part);
    XWindow waitForViewableTopLevel(const std::string& part, std::chrono::milliseconds within);

    // --- windows of other programs
    XWindow makeWindow(const NewWindow& spec);
    void resize(XWindow w, int width, int height);
    // Destroys a window; the server has handled it when this returns.
    void destroy(XWindow w);
    // A WM_DELETE_WINDOW request, as a window manager sends it.
    void sendDeleteWindow(XWindow w);
    // Ends the client that made the window (what xkill does).
    void killClientOf(XWindow w);
    // A plain colour (0xRRGGBB) as the desktop's wallpaper.
    void paintRoot(std::uint32_t rgb);

    // --- pixels
    // The whole screen.
    Picture picture();
    // What the screen shows where w is (its children included), or nullopt once it is gone.
    std::optional<Picture> picture(XWindow w);

    // --- input
    // Grabbing succeeds only while no other client holds the device; the grab is let go again
    // unless keep is set.
    bool grabKeyboard(bool keep = false);
    bool grabPointer(bool keep = false);
    void ungrabAll();
    void warpPointer(int x, int y);
    // Whether the cursor the server shows now has no visible pixel.
    bool cursorBlank();

    // --- events
    // From now on, note every window that is mapped on the root or inside a window made with
    // watchesChildren.
    void watchMaps();
    // The windows mapped since the last call, those made by this client left out.
    std::vector<XWindow> takeMaps();
    // From now on, note every screen size that RandR announces.
    void watchScreenChanges();
    // Every screen size announced since watchScreenChanges, in order.
    std::vector<std::pair<int, int>> screenChanges();
    // The screen's size now, after a round trip that brings in RandR's news.
    std::pair<int, int> screenSize();

    // --- the server's own screen saver
    ServerSaverSettings serverSaver();
    // `xset s timeoutSeconds`: the other settings stay.
    void setServerSaverTimeout(int timeoutSeconds);
    ServerSaverState serverSaverState();
    // Puts the server's saver off and starts its idle time afresh, as input would.
    void resetServerSaver();

    void sync();
    // For a server about to go away: the connection is dropped without a word to it.
    void abandon() { dpy_ = nullptr; }

private:
    void readEvents();
    void collectViewableTitled(XWindow w, const std::string& title, std::vector<XWindow>& found);
    bool titled(XWindow w, const std::string& title);

    _XDisplay* dpy_ = nullptr;
    XWindow root_ = 0;
    std::vector<XWindow> made_;
    std::vector<XWindow> maps_;
    int randrEvents_ = -1;
    std::vector<std::pair<int, int>> changes_;
};

}  // namespace vexa::test
