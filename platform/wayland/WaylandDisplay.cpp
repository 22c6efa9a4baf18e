/*
 * Keeps the connection to the Wayland compositor, tracks its outputs and turns pointer and
 * keyboard events into input events for a sink. The seat and its devices have a queue of their
 * own, so waitForInput can handle input while output events wait on the main queue. Input collects
 * in pending_ and output changes in changePending_; dispatchAll later passes both on to the
 * callbacks. After Connect, attachToEventLoop hooks this into Qt's loop, and until then
 * scheduleDelivery does nothing. Where events were read without Qt noticing, scheduleDelivery
 * posts the pass that handles them.
 */
#include "platform/wayland/WaylandDisplay.h"
#include "platform/kit/HeldErrors.h"
#include "platform/kit/UniqueFd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace vexa::wayland {
namespace {

// The steady clock does not jump when the system time is set, so a deadline made from it keeps its
// length.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::uint32_t kButtonPressed = 1;  // wl_pointer.button_state
constexpr std::uint32_t kKeyPressed = 1;     // wl_keyboard.key_state

}  // namespace

// The listener data is the WaylandDisplay, so each event finds its Output by proxy, and an event
// for an output not in the list is dropped. Fields are written as events arrive; Done marks the
// point where they belong together.
struct OutputListeners {
    static Output* Find(void* data, wl_output* proxy) {
        auto* self = static_cast<WaylandDisplay*>(data);
        for (auto& o : self->outputs_)
            if (o->proxy == proxy) return o.get();
        return nullptr;
    }
    static void Geometry(void* data, wl_output* proxy, std::int32_t x, std::int32_t y, std::int32_t,
                         std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
        if (Output* o = Find(data, proxy)) {
            o->x = x;
            o->y = y;
        }
    }
    static void Mode(void* data, wl_output* proxy, std::uint32_t flags, std::int32_t width,
                     std::int32_t height, std::int32_t) {
        Output* o = Find(data, proxy);
        // A compositor may announce modes that are not in use; without this test the last one
        // announced would win. The size is in the mode's own pixels, neither scaled nor rotated.
        if (o && (flags & WL_OUTPUT_MODE_CURRENT)) {
            o->modeWidth = width;
            o->modeHeight = height;
        }
    }
    static void Done(void* data, wl_output* proxy) {
        Output* o = Find(data, proxy);
        if (!o) return;
        // Stays true from the first Done on, so a later change never takes the output out of
        // outputs(); it only raises changePending_ again.
        o->done = true;
        static_cast<WaylandDisplay*>(data)->changePending_ = true;
    }
    static void Scale(void* data, wl_output* proxy, std::int32_t factor) {
        // A factor of 0 or below is stored as 1.
        if (Output* o = Find(data, proxy)) o->scale = std::max(factor, 1);
    }
    static void Name(void* data, wl_output* proxy, const char* name) {
        if (Output* o = Find(data, proxy)) o->name = name ? name : "";
    }
    static void Description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kListener = {Geometry, Mode, Done,
                                                     Scale,    Name, Description};
};

struct PointerListeners {
    static WaylandDisplay& Self(void* data) { return *static_cast<WaylandDisplay*>(data); }
    // Event positions are relative to the surface, in fixed point with 8 fractional bits, so the
    // surface's origin is added. With an origin x of 1920 and a raw sx of 2560, which is 10.0, the
    // event gets x = 1930.
    static void At(WaylandDisplay& self, InputEvent::Kind kind, wl_fixed_t sx, wl_fixed_t sy) {
        double x = 0, y = 0;
        if (!self.pointerSurface_ || !self.surfaceOrigin_ ||
            !self.surfaceOrigin_(self.pointerSurface_, x, y))
            return;  // not one of the saver's surfaces
        self.record({kind, x + wl_fixed_to_double(sx), y + wl_fixed_to_double(sy)});
    }
    static void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                      wl_fixed_t sx, wl_fixed_t sy) {
        WaylandDisplay& self = Self(data);
        // No cursor over the saver.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        // Motion events do not name their surface, so it is remembered here until Leave. It has to
        // be set before At, which looks up the origin by it.
        self.pointerSurface_ = surface;
        At(self, InputEvent::Kind::Enter, sx, sy);
    }
    static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        Self(data).pointerSurface_ = nullptr;
    }
    static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
        At(Self(data), InputEvent::Kind::Motion, sx, sy);
    }
    static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
        if (state == kButtonPressed) Self(data).record({InputEvent::Kind::Button});
    }
    static void Axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
        if (value != 0) Self(data).record({InputEvent::Kind::Wheel});
    }
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static void AxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // libwayland calls these by position, so their order must be that of the protocol's events,
    // and an event that meets a null entry aborts the program. Binding the seat at a higher
    // version than bindSeat does may bring further events that need entries here.
    static constexpr wl_pointer_listener kListener = {
        Enter, Leave,      Motion,   Button,       Axis,
        Frame, AxisSource, AxisStop, AxisDiscrete, AxisValue120};
};

struct KeyboardListeners {
    // The descriptor that comes with a keymap belongs to the receiver. Left open, it would cost
    // the process one descriptor for each keymap sent.
    static void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
        // The saver needs no keymap: any key ends it.
        const UniqueFd keymap(fd);
    }
    static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t state) {
        if (state == kKeyPressed)
            static_cast<WaylandDisplay*>(data)->record({InputEvent::Kind::Key});
    }
    // Shift alone is a key too, and its press comes as a key event of its own.
    static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t) {}
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static constexpr wl_keyboard_listener kListener = {Keymap, Enter,     Leave,
                                                       Key,    Modifiers, RepeatInfo};
};

std::unique_ptr<WaylandDisplay> WaylandDisplay::Connect(std::string& reason) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Tested before connecting because wl_display_connect(nullptr) would otherwise fall back to
    // the default socket name, and the messages below need a name to show.
    if (!name || !*name) {
        reason = "no Wayland compositor: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    std::unique_ptr<WaylandDisplay> self(new WaylandDisplay);
    self->display_ = wl_display_connect(nullptr);
    if (!self->display_) {
        reason = std::string("cannot reach the Wayland compositor ") + name + ": " +
                 std::strerror(errno);
        return nullptr;
    }
    self->inputQueue_ = wl_display_create_queue(self->display_);
    self->registry_ = wl_display_get_registry(self->display_);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(self->registry_, &listener, self.get());
    // The globals, then the outputs' and the seat's first events.
    for (int i = 0; i < 2; ++i) {
        // The first pass runs the registry's globals, which bind the outputs and the seat. Only
        // the second can bring what those objects answer: capabilities on the input queue, from
        // which the pointer and keyboard are made, and each output's size, scale and done.
        if (!self->roundtrip()) {
            reason = std::string("the Wayland compositor ") + name + " does not answer";
            return nullptr;
        }
    }
    // The outputs found while connecting are the starting state, read through outputs(), and not a
    // change to report.
    self->changePending_ = false;
    return self;
}

// The notifier and the context go first, so that no socket event or posted pass reaches an object
// half taken down. This also runs when Connect gives up, hence the tests for null.
WaylandDisplay::~WaylandDisplay() {
    notifier_.reset();
    context_.reset();
    if (!display_) return;
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    for (auto& o : outputs_)
        if (o->proxy) wl_output_destroy(o->proxy);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    // A queue may go only when no proxy is attached to it any more, so it follows the seat and its
    // devices, and it needs the display still open.
    if (inputQueue_) wl_event_queue_destroy(inputQueue_);
    wl_display_disconnect(display_);
}

void WaylandDisplay::Global(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandDisplay*>(data);
    const std::string what = interface;
    if (what == wl_compositor_interface.name && !self->compositor_) {
        // Binding a higher version than the compositor offers is a protocol error that ends the
        // connection, hence the minimum: an offer of 6 binds 4, an offer of 3 binds 3.
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (what == wl_shm_interface.name && !self->shm_) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (what == zwlr_layer_shell_v1_interface.name && !self->layerShell_) {
        // Version 3 brings the shell's destructor; older ones are enough otherwise.
        self->layerShell_ = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
            registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
    } else if (what == wp_viewporter_interface.name && !self->viewporter_) {
        self->viewporter_ = static_cast<wp_viewporter*>(
            wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (what == wl_output_interface.name) {
        self->addOutput(name, version);
    } else if (what == wl_seat_interface.name && !self->seat_) {
        self->bindSeat(name, version);
    }
}

void WaylandDisplay::addOutput(std::uint32_t name, std::uint32_t version) {
    if (version < 2) return;  // no scale, no done: too old to cover properly
    auto output = std::make_unique<Output>();
    output->global = name;
    // A provisional name, such as "output-42" for global 42. It stays for outputs below version 4,
    // which send no name event, so kOutputVariable can pick those by it too.
    output->name = "output-" + std::to_string(name);
    output->proxy = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 4u)));
    wl_output_add_listener(output->proxy, &OutputListeners::kListener, this);
    // Adding it after its listener is early enough: its events are dispatched only after this
    // returns, and Find sees it by then.
    outputs_.push_back(std::move(output));
}

// The queue is switched before the socket is read again, so not even the seat's first capabilities
// can land on the main queue.
void WaylandDisplay::bindSeat(std::uint32_t name, std::uint32_t version) {
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, 5u)));
    // The seat and the devices made from it answer on the input queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(seat_), inputQueue_);
    static const wl_seat_listener listener = {SeatCapabilities, SeatName};
    wl_seat_add_listener(seat_, &listener, this);
}

// Comes again whenever a device kind appears or goes, with the full set each time: a device
// already held is kept, a new one is made, and one no longer listed is destroyed.
void WaylandDisplay::SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* self = static_cast<WaylandDisplay*>(data);
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !self->pointer_) {
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &PointerListeners::kListener, self);
    } else if (!pointer && self->pointer_) {
        wl_pointer_destroy(self->pointer_);
        self->pointer_ = nullptr;
        // With the pointer object gone no Leave will come to clear this.
        self->pointerSurface_ = nullptr;
    }
    if (keyboard && !self->keyboard_) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &KeyboardListeners::kListener, self);
    } else if (!keyboard && self->keyboard_) {
        wl_keyboard_destroy(self->keyboard_);
        self->keyboard_ = nullptr;
    }
}

void WaylandDisplay::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandDisplay*>(data);
    auto it = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                           [name](const auto& o) { return o->global == name; });
    if (it == self->outputs_.end()) return;
    // The compositor puts the pointer onto another output by itself.
    self->ignorePointerFor(500);
    // Called while the Output is still listed and its proxy alive, so the callback can let go of
    // what depends on it. After the erase below, pointers from outputs() to it dangle.
    // outputsChanged_ follows later, from dispatchAll.
    if (self->outputRemoved_) self->outputRemoved_(**it);
    if ((*it)->proxy) wl_output_destroy((*it)->proxy);
    self->outputs_.erase(it);
    self->changePending_ = true;
}

// Leaves out outputs whose first Done has not come, since their size and scale may be incomplete.
// The pointers survive growth of the list, as each Output is allocated by itself, but not the
// output's removal.
std::vector<Output*> WaylandDisplay::outputs() const {
    std::vector<Output*> done;
    for (const auto& o : outputs_)
        if (o->done) done.push_back(o.get());
    return done;
}

// A variable that is unset, empty or names no present output gives the first one announced; null
// means that no output is ready.
Output* WaylandDisplay::chosenOutput() const {
    const std::vector<Output*> all = outputs();
    if (all.empty()) return nullptr;
    if (const char* wanted = std::getenv(kOutputVariable); wanted && *wanted) {
        for (Output* o : all)
            if (o->name == wanted) return o;
    }
    return all.front();
}

void WaylandDisplay::setLowered(int width, int height) {
    if (width == loweredWidth_ && height == loweredHeight_) return;
    loweredWidth_ = width;
    loweredHeight_ = height;
    if (loweredChanged_) loweredChanged_();
}

// A new call replaces the earlier deadline, even with a nearer one: 500 ms asked at 1000 ends at
// 1500, but a call for 200 ms at 1100 moves the end to 1300.
void WaylandDisplay::ignorePointerFor(int ms) { ignorePointerUntilMs_ = NowMs() + ms; }

bool WaylandDisplay::pointerIgnored() const { return NowMs() < ignorePointerUntilMs_; }

// Only position events are held back; buttons, the wheel and keys count even while the pointer is
// ignored. The test is made on arrival, so an event already in pending_ is still delivered.
void WaylandDisplay::record(InputEvent event) {
    const bool pointer =
        event.kind == InputEvent::Kind::Enter || event.kind == InputEvent::Kind::Motion;
    if (pointer && pointerIgnored()) return;
    pending_.push_back(event);
}

bool WaylandDisplay::roundtrip() {
    // The input queue first: its listeners only record.
    if (wl_display_roundtrip_queue(display_, inputQueue_) < 0) return false;
    if (wl_display_roundtrip(display_) < 0) return false;
    return true;
}

void WaylandDisplay::flush() {
    if (display_) wl_display_flush(display_);
}

// Output changes are reported before input is delivered, so the sink meets the new set of outputs.
// The flag is cleared before the callback, so a change noted during it is kept for the next pass.
void WaylandDisplay::dispatchAll() {
    wl_display_dispatch_queue_pending(display_, inputQueue_);
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    checkConnection();
    if (changePending_) {
        changePending_ = false;
        if (outputsChanged_) outputsChanged_();
    }
    deliverInput();
}

void WaylandDisplay::deliverInput() {
    std::vector<InputEvent> events;
    // The sink may cause another dispatch that records events; swapping first keeps this loop's
    // vector untouched and delivers each event once. Without a sink the events are dropped.
    events.swap(pending_);
    for (const InputEvent& e : events)
        if (sink_) sink_(e);
}

// Several calls before the pass runs make one pass. The call is posted to context_, so destroying
// that object cancels it.
void WaylandDisplay::scheduleDelivery() {
    if (deliveryScheduled_ || !context_) return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            // Cleared first, so that whatever dispatchAll sets off can schedule a further pass.
            deliveryScheduled_ = false;
            dispatchAll();
        },
        Qt::QueuedConnection);
}

// Here prepare_read is only a test. When it succeeds it counts this thread as a reader, which
// others reading the socket would wait for, so it is cancelled at once.
void WaylandDisplay::noticeQueuedEvents() {
    // EGL reads the socket while it waits for its buffers and leaves what is not its own in the
    // other queues; nothing announces those events (the notifier finds the socket empty), and an
    // output plugged in, or its surface's size, would wait for some later read. prepare_read
    // refuses while the main queue holds events.
    if (wl_display_prepare_read(display_) != 0) scheduleDelivery();
    else wl_display_cancel_read(display_);
}

void WaylandDisplay::checkConnection() {
    if (lostReported_ || wl_display_get_error(display_) == 0) return;
    lostReported_ = true;
    // A socket that was hung up stays readable, and the notifier would fire without end.
    if (notifier_) notifier_->setEnabled(false);
    if (lost_) lost_();
}

void WaylandDisplay::attachToEventLoop(std::function<void()> lost) {
    lost_ = std::move(lost);
    context_ = std::make_unique<QObject>();
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] {
        // A refusal means the main queue still holds events: dispatchAll handles those, and the
        // notifier fires again for what is left in the socket.
        if (wl_display_prepare_read(display_) == 0) {
            if (wl_display_read_events(display_) < 0) {
                checkConnection();
                return;
            }
        }
        dispatchAll();
    });
    // What the program's requests asked for goes out before Qt sleeps; what came meanwhile is
    // handled.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        // A saver drawing without a pause never lets Qt sleep: each pass looks for what another
        // reader left queued.
        QObject::connect(d, &QAbstractEventDispatcher::awake, context_.get(),
                         [this] { noticeQueuedEvents(); });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] {
            wl_display_dispatch_queue_pending(display_, inputQueue_);
            wl_display_dispatch_pending(display_);
            wl_display_flush(display_);
            checkConnection();
            // The callbacks are not run from within the dispatcher's signal; the posted pass wakes
            // Qt and runs them from the loop.
            if (!pending_.empty() || changePending_) scheduleDelivery();
        });
    }
    checkConnection();
}

// Waits up to ms for input, and also ends when extraFd becomes readable or the connection fails; a
// negative extraFd is not watched. With ms at 0 or less it only looks at what is queued. True
// means input is pending: the sink gets it in the scheduled pass, not here.
bool WaylandDisplay::waitForInput(int ms, int extraFd) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    noticeQueuedEvents();
    wl_display_flush(display_);
    for (;;) {
        // Whoever read the socket last (Qt's notifier, EGL waiting for its buffers) may have
        // queued input already.
        wl_display_dispatch_queue_pending(display_, inputQueue_);
        if (!pending_.empty()) break;
        // What the input's listeners asked for (a keyboard for a keyboard just plugged in)
        // goes out now, not after the pause: the key may come meanwhile.
        wl_display_flush(display_);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        // A refusal means input was queued since the dispatch above, so the loop goes round to
        // handle it. After a success, each path below must either read or cancel.
        if (wl_display_prepare_read_queue(display_, inputQueue_) != 0) continue;
        pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {extraFd, POLLIN, 0}};
        const int ready = poll(fds, extraFd >= 0 ? 2 : 1, static_cast<int>(left));
        // After a timeout or an interrupting signal the loop works out the rest anew: interrupted
        // 40 ms into 100, it waits another 60.
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            if (ready < 0 && errno != EINTR) break;
            continue;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display_) < 0) break;
            // What came for the other queues is handled in the next pass, which Qt's notifier
            // no longer announces: the events are read already.
            scheduleDelivery();
        } else {
            wl_display_cancel_read(display_);
        }
        // Looked at only after the display's events were read, which the pass scheduled above will
        // handle. The bytes in extraFd are left for their owner.
        if (extraFd >= 0 && (fds[1].revents & POLLIN)) break;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The scheduled pass reports the loss through checkConnection, outside this wait.
            scheduleDelivery();
            break;
        }
    }
    const bool input = !pending_.empty();
    if (input) scheduleDelivery();
    return input;
}

void ExitForLostCompositor(const char* program) {
    // The line is the program's own: what the libraries said meanwhile is about that loss.
    const std::string line =
        std::string(program) + ": the connection to the Wayland compositor was lost\n";
    WriteOwnLines(line.c_str());
    // Runs no destructors or exit handlers, which could still try to use the lost connection.
    _exit(1);
}

}  // namespace vexa::wayland
