// Runs one program on the current display and measures it from the outside, the same way for
// any program: the time from starting it to the first non-black pixels in the middle of the
// screen, then, after it has run for the given time, its CPU seconds (user + system, all threads)
// and its peak resident memory. Prints one line:
//
//     first_frame_ms cpu_s peak_rss_kb cpu_at_first_frame_s run_s
//
// where the last two tell the steady cost apart from the start-up: the CPU seconds already spent
// when the first picture showed, and the wall seconds from the start to the reading of cpu_s.
//
// Usage: measure-run [--wayland WIDTHxHEIGHT] SECONDS -- COMMAND [ARGS...]
//
// With --wayland the screen is the first output, of that size, of the compositor $WAYLAND_DISPLAY
// names, looked at through grim (wlroots' screen copy): a look takes about 30 ms there, against
// a few on X, which is the first frame's grain on Wayland.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Any channel above the faintest grey: a pure blue pixel (0x0000FF) counts as much as a white one.
bool Lit(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) > 0x10 || ((pixel >> 8) & 0xFF) > 0x10 || (pixel & 0xFF) > 0x10;
}

// The middle of a Wayland compositor's first output, width by height, through grim.
bool WaylandCentreHasPicture(int width, int height) {
    const int size = 96;
    const std::string command = "grim -t ppm -g '" + std::to_string(width / 2 - size / 2) + "," +
                                std::to_string(height / 2 - size / 2) + " " + std::to_string(size) +
                                "x" + std::to_string(size) + "' - 2>/dev/null";
    FILE* shot = popen(command.c_str(), "r");
    if (!shot) return false;
    std::string ppm;
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shot)) > 0;)
        ppm.append(buffer, n);
    pclose(shot);
    // P6, width, height, 255, then the pixels: the last size * size * 3 bytes.
    const std::size_t pixels = static_cast<std::size_t>(size) * size * 3;
    if (ppm.rfind("P6", 0) != 0 || ppm.size() < pixels) return false;
    for (std::size_t i = ppm.size() - pixels; i + 2 < ppm.size(); i += 3) {
        const unsigned long pixel = (static_cast<unsigned char>(ppm[i]) << 16) |
                                    (static_cast<unsigned char>(ppm[i + 1]) << 8) |
                                    static_cast<unsigned char>(ppm[i + 2]);
        if (Lit(pixel)) return true;
    }
    return false;
}

bool CentreHasPicture(Display* d) {
    Window root = DefaultRootWindow(d);
    int w = DisplayWidth(d, DefaultScreen(d));
    int h = DisplayHeight(d, DefaultScreen(d));
    const int size = 96;
    XImage* img =
        XGetImage(d, root, w / 2 - size / 2, h / 2 - size / 2, size, size, AllPlanes, ZPixmap);
    if (!img) return false;
    bool lit = false;
    for (int y = 0; y < size && !lit; y += 2)
        for (int x = 0; x < size && !lit; x += 2)
            if (Lit(XGetPixel(img, x, y))) lit = true;
    XDestroyImage(img);
    return lit;
}

// utime + stime of the process and all its threads, in seconds; -1 once it is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return -1;
    auto close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    // Fields after the name start at "state" (3); utime is 14 and stime 15.
    if (fields.size() < 13) return -1;
    double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    return ticks / sysconf(_SC_CLK_TCK);
}

long PeakRssKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int waylandWidth = 0, waylandHeight = 0;
    if (argc > 2 && std::strcmp(argv[1], "--wayland") == 0) {
        if (std::sscanf(argv[2], "%dx%d", &waylandWidth, &waylandHeight) != 2 ||
            waylandWidth <= 0 || waylandHeight <= 0) {
            std::fprintf(stderr, "measure-run: --wayland takes WIDTHxHEIGHT\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr,
                     "usage: measure-run [--wayland WIDTHxHEIGHT] SECONDS -- COMMAND [ARGS...]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    Display* d = nullptr;
    if (waylandWidth == 0) {
        d = XOpenDisplay(nullptr);
        if (!d) {
            std::fprintf(stderr, "measure-run: cannot open display\n");
            return 2;
        }
    }
    const auto centreHasPicture = [&] {
        return d ? CentreHasPicture(d) : WaylandCentreHasPicture(waylandWidth, waylandHeight);
    };
    // The screen must start black so the first picture can be told.
    while (centreHasPicture()) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const double start = Now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double firstFrame = -1;
    double cpuAtFirstFrame = -1;
    while (Now() - start < 10) {
        if (centreHasPicture()) {
            firstFrame = (Now() - start) * 1000;
            cpuAtFirstFrame = CpuSeconds(pid);
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "measure-run: the program ended before showing anything\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double left = seconds - (Now() - start);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    const long rss = PeakRssKb(pid);
    const double cpu = CpuSeconds(pid);
    const double ran = Now() - start;
    int status;
    if (rss < 0 || cpu < 0 || waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "measure-run: the program ended before the end of the run\n");
        return 1;
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i == 99) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    if (d) XCloseDisplay(d);
    std::printf("%.1f %.3f %ld %.3f %.3f\n", firstFrame, cpu, rss, cpuAtFirstFrame, ran);
    return firstFrame < 0 ? 1 : 0;
}
