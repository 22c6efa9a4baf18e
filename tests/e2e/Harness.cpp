#include "tests/e2e/Harness.h"

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestProcesses.h"
#include "tests/support/XPixels.h"

namespace vexa::e2e {
namespace {

using test::Channel;
using test::MaskShift;

// Lit: clearly brighter than the black background anywhere in its three channels.
constexpr int kLitLevel = 40;

// A window that goes away between two requests is no failure of the test's own.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

std::string IniName(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

}  // namespace

const std::array<const char*, 8> kColorNames = {"none",   "Blue", "Green", "Red",
                                                "White",  "Yellow", "Cyan", "Magenta"};

Ms Since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<Ms>(SteadyClock::now() - start);
}

void WriteSettings(const std::string& configHome, const std::vector<Setting>& settings) {
    const std::filesystem::path folder = std::filesystem::path(configHome) / "vexascr";
    std::filesystem::create_directories(folder);
    // One block per section, in the order the sections first come.
    std::vector<std::string> sections;
    for (const auto& s : settings)
        if (std::find(sections.begin(), sections.end(), s.section) == sections.end())
            sections.push_back(s.section);
    std::ostringstream text;
    for (const auto& section : sections) {
        text << '[' << IniName(section) << "]\n";
        for (const auto& s : settings)
            if (s.section == section) text << IniName(s.key) << '=' << s.value << '\n';
        text << '\n';
    }
    std::ofstream(folder / "Morvane Vexa SS.ini") << text.str();
}

Vexascr::Vexascr(const std::string& display, const std::string& configHome,
                 const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const std::string program = VEXASCR_PATH;
    const std::string folder = std::filesystem::path(program).parent_path().string();
    const std::string runtime = configHome + "/runtime";
    mkdir(runtime.c_str(), 0700);
    errorFile_ = configHome + "/vexascr-errors.txt";
    start_ = SteadyClock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // The program opens its help file by its bare name: it runs where that file is.
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        for (const std::string& entry : env) {
            const auto equals = entry.find('=');
            if (equals != std::string::npos)
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        const int devnull = open("/dev/null", O_RDWR);
        const int errors = open(errorFile_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        if (errors >= 0) dup2(errors, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    test::MarkRunning(pid_);
}

Vexascr::~Vexascr() {
    if (pid_ <= 0 || code_) return;
    kill(pid_, SIGTERM);
    if (waitFor(3000ms)) return;
    kill(pid_, SIGKILL);
    waitFor(3000ms);
}

std::optional<int> Vexascr::waitFor(Ms timeout) {
    if (code_ || pid_ <= 0) return code_;
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            end_ = SteadyClock::now();
            test::MarkEnded(pid_);
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return code_;
        }
        if (SteadyClock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

void Vexascr::signal(int number) const {
    if (pid_ > 0 && !code_) kill(pid_, number);
}

std::string Vexascr::errors() const {
    std::ifstream in(errorFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Xdotool(const std::string& display, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("xdotool")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<Rect> Picture::litBox(Rect region) const {
    int left = region.right(), top = region.bottom(), right = region.x - 1, bottom = region.y - 1;
    for (int y = std::max(region.y, 0); y < std::min(region.bottom(), height); ++y)
        for (int x = std::max(region.x, 0); x < std::min(region.right(), width); ++x) {
            const std::uint32_t p = at(x, y);
            if (Max3(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF) <= kLitLevel) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < left) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

std::array<int, 8> Picture::colorCounts(Rect region) const {
    // Channels that are on, as red-green-blue bits, to the text colour of that hue.
    static constexpr std::array<int, 8> kIndexOfHue = {0, 1, 2, 6, 3, 7, 5, 4};
    std::array<int, 8> counts{};
    for (int y = std::max(region.y, 0); y < std::min(region.bottom(), height); ++y)
        for (int x = std::max(region.x, 0); x < std::min(region.right(), width); ++x) {
            const std::uint32_t p = at(x, y);
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            const int m = Max3(r, g, b);
            if (m <= kLitLevel) continue;
            // Shading scales the colour and the highlight adds some white: a channel is on when
            // it holds more than half of the brightest one.
            const int hue = (r * 2 > m ? 4 : 0) | (g * 2 > m ? 2 : 0) | (b * 2 > m ? 1 : 0);
            ++counts[static_cast<std::size_t>(kIndexOfHue[static_cast<std::size_t>(hue)])];
        }
    return counts;
}

int Picture::dominantColor(Rect region, int minPixels) const {
    const std::array<int, 8> counts = colorCounts(region);
    int total = 0, best = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        total += counts[i];
        if (i > 0 && counts[i] > counts[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
    }
    return total >= minPixels ? best : 0;
}

void Picture::saveShot(const std::string& name) const {
    const std::filesystem::path folder = VEXA_E2E_SHOTS;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF000000u | at(x, y));
    image.save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
}

XLook::XLook(const std::string& display) {
    XSetErrorHandler(IgnoreXErrors);
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) root_ = DefaultRootWindow(dpy_);
}

XLook::~XLook() {
    if (dpy_) XCloseDisplay(dpy_);
}

Rect XLook::screen() {
    Window r = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy_, root_, &r, &x, &y, &w, &h, &border, &depth)) return {};
    return {0, 0, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<std::string> XLook::wmName(unsigned long w) {
    XTextProperty prop{};
    if (!XGetWMName(dpy_, w, &prop) || !prop.value) return std::nullopt;
    std::string name(reinterpret_cast<const char*>(prop.value), prop.nitems);
    XFree(prop.value);
    return name;
}

std::optional<std::string> XLook::netWmName(unsigned long w) {
    const Atom netName = XInternAtom(dpy_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return std::nullopt;
    std::string name(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (type != utf8) return std::nullopt;
    return name;
}

std::vector<unsigned long> XLook::topLevelsTitled(const std::string& title) {
    std::vector<unsigned long> found;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i)
        if (wmName(children[i]) == title || netWmName(children[i]) == title)
            found.push_back(children[i]);
    if (children) XFree(children);
    return found;
}

bool XLook::viewable(unsigned long w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

Rect XLook::geometry(unsigned long w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

int XLook::stackIndex(unsigned long w) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &children, &n)) return -1;
    int index = -1;
    for (unsigned i = 0; i < n; ++i)
        if (children[i] == w) index = static_cast<int>(i);
    if (children) XFree(children);
    return index;
}

Picture XLook::shot() {
    Picture picture;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, root_, &a)) return picture;
    XImage* image = XGetImage(dpy_, root_, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = a.width;
    picture.height = a.height;
    picture.pixels.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    const Visual* v = a.visual;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && v->red_mask == 0xFF0000 &&
        v->green_mask == 0xFF00 && v->blue_mask == 0xFF) {
        // The usual 24-bit display, read straight from the image: the pictures of a turning
        // text must come faster than its frames, even in a Debug build on a loaded machine.
        for (int y = 0; y < a.height; ++y) {
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < a.width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, row + 4 * x, sizeof p);
                picture.pixels.push_back(p & 0xFFFFFF);
            }
        }
    } else {
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const auto r = static_cast<std::uint32_t>(Channel(p, v->red_mask));
                const auto g = static_cast<std::uint32_t>(Channel(p, v->green_mask));
                const auto b = static_cast<std::uint32_t>(Channel(p, v->blue_mask));
                picture.pixels.push_back(r << 16 | g << 8 | b);
            }
    }
    XDestroyImage(image);
    return picture;
}

std::vector<unsigned long> XLook::children(unsigned long w) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> found;
    if (!XQueryTree(dpy_, w, &root, &parent, &list, &count)) return found;
    found.assign(list, list + count);
    if (list) XFree(list);
    return found;
}

void XLook::paintRoot(std::uint32_t rgb) {
    Visual* visual = DefaultVisual(dpy_, DefaultScreen(dpy_));
    const unsigned long pixel = (static_cast<unsigned long>(rgb >> 16 & 0xFF) << MaskShift(visual->red_mask)) |
                                (static_cast<unsigned long>(rgb >> 8 & 0xFF) << MaskShift(visual->green_mask)) |
                                (static_cast<unsigned long>(rgb & 0xFF) << MaskShift(visual->blue_mask));
    XSetWindowBackground(dpy_, root_, pixel);
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
}

unsigned long XLook::mapWindow(const std::string& title, Rect where, std::uint32_t rgb) {
    Visual* visual = DefaultVisual(dpy_, DefaultScreen(dpy_));
    const unsigned long pixel = (static_cast<unsigned long>(rgb >> 16 & 0xFF) << MaskShift(visual->red_mask)) |
                                (static_cast<unsigned long>(rgb >> 8 & 0xFF) << MaskShift(visual->green_mask)) |
                                (static_cast<unsigned long>(rgb & 0xFF) << MaskShift(visual->blue_mask));
    const Window w = XCreateSimpleWindow(dpy_, root_, where.x, where.y,
                                         static_cast<unsigned>(where.width),
                                         static_cast<unsigned>(where.height), 0, 0, pixel);
    XStoreName(dpy_, w, title.c_str());
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    test::PollUntil([&] { return viewable(w); }, 5000ms, 10ms);
    return w;
}

void XLook::watchMaps() {
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
    mapsSeen();
    maps_ = 0;
}

int XLook::mapsSeen() {
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        if (event.type == MapNotify) ++maps_;
    }
    return maps_;
}

Rect Centre(const Rect& screen, double fraction) {
    const int w = static_cast<int>(screen.width * fraction);
    const int h = static_cast<int>(screen.height * fraction);
    return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

::testing::AssertionResult SwingsAboutTheMiddle(const Rect& box, const Rect& screen, double share) {
    const Rect area = Centre(screen, share);
    if (box.x < screen.x || box.y < screen.y || box.right() > screen.right() ||
        box.bottom() > screen.bottom())
        return ::testing::AssertionFailure()
               << "the text reaches " << box.x << "," << box.y << " to " << box.right() << ","
               << box.bottom() << ", off the screen";
    if (2 * box.width < area.width)
        return ::testing::AssertionFailure()
               << "the text spans " << box.width << " pixels of a share " << area.width << " wide";
    const int dx = box.x + box.width / 2 - (screen.x + screen.width / 2);
    const int dy = box.y + box.height / 2 - (screen.y + screen.height / 2);
    if (std::abs(dx) > screen.width / 20 || std::abs(dy) > screen.height / 20)
        return ::testing::AssertionFailure()
               << "the text swings about a point " << dx << "," << dy << " off the middle";
    return ::testing::AssertionSuccess();
}

std::optional<Rect> SwingBox(XLook& look, int frames, Picture* widest) {
    std::optional<Rect> all;
    int widestWidth = 0;
    int seen = 0;
    std::optional<Picture> last;
    // Each new picture is at least one more frame of the saver, however slowly a loaded
    // machine shows them.
    const auto latest = SteadyClock::now() + 60s;
    while (seen < frames) {
        if (SteadyClock::now() >= latest) return std::nullopt;
        Picture p = look.shot();
        if (last && p == *last) continue;
        const std::optional<Rect> box = p.litBox();
        if (!box) continue;
        ++seen;
        if (widest && box->width > widestWidth) {
            widestWidth = box->width;
            *widest = p;
        }
        last = std::move(p);
        if (!all) all = box;
        const int left = std::min(all->x, box->x), top = std::min(all->y, box->y);
        const int right = std::max(all->right(), box->right());
        const int bottom = std::max(all->bottom(), box->bottom());
        all = Rect{left, top, right - left, bottom - top};
    }
    return all;
}

}  // namespace vexa::e2e
