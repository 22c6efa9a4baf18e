#pragma once
// The connection to the Wayland compositor named by $WAYLAND_DISPLAY, the globals the saver
// uses (compositor, shm, layer shell, viewporter, seat, outputs) and the seat's input.
//
// Events are read and handled from Qt's event loop (a socket notifier, and before Qt blocks),
// so the saver's handlers run inside its passes over the event queue as on X11. The input
// objects have a queue of their own: waitForInput reads the socket during the saver's pause and
// handles only that queue, whose listeners merely record what came; the records reach the
// input sink in the next pass. Events another reader took from the socket for the main queue
// (EGL does, waiting for its buffers) are looked for at each pass and each pause.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
class QObject;
class QSocketNotifier;

namespace vexa::wayland {

// The environment variable that names the output the text goes on.
inline constexpr const char* kOutputVariable = "VEXA_OUTPUT";

struct Output {
    std::uint32_t global = 0;
    wl_output* proxy = nullptr;
    std::string name;   // the compositor's (HEADLESS-1, DP-2); "output-N" where it gives none
    int x = 0, y = 0;   // place in the compositor's space, logical pixels
    int modeWidth = 0;  // the current mode, device pixels
    int modeHeight = 0;
    int scale = 1;
    bool done = false;  // all its facts have come
    // Its size in logical pixels: what its layer surface was configured to, else its mode over
    // its scale.
    int logicalWidth = 0, logicalHeight = 0;
    int width() const { return logicalWidth > 0 ? logicalWidth : modeWidth / std::max(scale, 1); }
    int height() const {
        return logicalHeight > 0 ? logicalHeight : modeHeight / std::max(scale, 1);
    }
};

struct InputEvent {
    enum class Kind { Key, Button, Wheel, Enter, Motion };
    Kind kind;
    double x = 0, y = 0;  // Enter and Motion: the pointer in the compositor's space
};

class WaylandDisplay {
public:
    // Connects to $WAYLAND_DISPLAY and learns its globals and outputs; null and the reason when
    // it cannot.
    static std::unique_ptr<WaylandDisplay> Connect(std::string& reason);
    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    wp_viewporter* viewporter() const { return viewporter_; }

    // The size the text output is drawn at while the resolution is lowered (the compositor
    // scales it up); 0 by 0 when it is not.
    int loweredWidth() const { return loweredWidth_; }
    int loweredHeight() const { return loweredHeight_; }
    void setLowered(int width, int height);
    void setLoweredChanged(std::function<void()> changed) { loweredChanged_ = std::move(changed); }

    // Outputs whose facts have all come, in the order the compositor announced them.
    std::vector<Output*> outputs() const;
    // The output the text goes on: the one $VEXA_OUTPUT names, else the first announced.
    Output* chosenOutput() const;
    // Called in a pass when an output came, went or changed.
    void setOutputsChanged(std::function<void()> changed) { outputsChanged_ = std::move(changed); }
    // Called before an output's wl_output goes, for surfaces on it.
    void setOutputRemoved(std::function<void(Output&)> removed) {
        outputRemoved_ = std::move(removed);
    }

    // Where a surface's top left corner is in the compositor's space, for pointer positions.
    void setSurfaceOrigin(std::function<bool(wl_surface*, double&, double&)> origin) {
        surfaceOrigin_ = std::move(origin);
    }
    // Receives the input, in a pass over the event queue.
    void setInputSink(std::function<void(const InputEvent&)> sink) { sink_ = std::move(sink); }
    // Pointer input is not the user's for the next ms milliseconds: the compositor moves the
    // pointer itself when the output under it goes.
    void ignorePointerFor(int ms);

    // Handles events from Qt's event loop from now on; lost is called once when the connection
    // breaks (the compositor went away).
    void attachToEventLoop(std::function<void()> lost);
    // Sends what is queued and waits until the compositor has handled it, handling every event.
    bool roundtrip();
    // Sends what is queued.
    void flush();
    // Blocks up to ms milliseconds or until input comes or extraFd is readable; true when input
    // ended the wait.
    bool waitForInput(int ms, int extraFd);

private:
    WaylandDisplay() = default;
    static void Global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry*, std::uint32_t name);
    void addOutput(std::uint32_t name, std::uint32_t version);
    void bindSeat(std::uint32_t name, std::uint32_t version);
    void dispatchAll();
    void deliverInput();
    void scheduleDelivery();
    // Schedules the next pass's handling when the main queue holds events already read.
    void noticeQueuedEvents();
    void checkConnection();
    void record(InputEvent event);
    bool pointerIgnored() const;

    static void SeatCapabilities(void* data, wl_seat*, std::uint32_t caps);
    static void SeatName(void*, wl_seat*, const char*) {}

    friend struct OutputListeners;
    friend struct PointerListeners;
    friend struct KeyboardListeners;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_event_queue* inputQueue_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* pointerSurface_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::function<void()> outputsChanged_;
    std::function<void(Output&)> outputRemoved_;
    std::function<bool(wl_surface*, double&, double&)> surfaceOrigin_;
    std::function<void(const InputEvent&)> sink_;
    std::vector<InputEvent> pending_;
    bool deliveryScheduled_ = false;
    bool changePending_ = false;
    std::int64_t ignorePointerUntilMs_ = 0;
    int loweredWidth_ = 0, loweredHeight_ = 0;
    std::function<void()> loweredChanged_;
    std::function<void()> lost_;
    bool lostReported_ = false;
    std::unique_ptr<QObject> context_;  // of the notifier's handler and of the queued calls
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The compositor's lost connection, in one line, and the end of the process with status 1.
[[noreturn]] void ExitForLostCompositor(const char* program);

}  // namespace vexa::wayland
