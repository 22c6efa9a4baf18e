/*
 * Records chosen X clients over two connections to the same server: one gives the orders, the
 * other receives the stream. The constructor sets up the recording and starts it; what arrives is
 * handed to Intercept whenever collect() or the destructor processes replies. Intercept adds to
 * the counts in Connections, which the accessors only read, so a test calls collect() before it
 * looks.
 */
#include "tests/support/ClientRecord.h"

#include <poll.h>

#include <map>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include "platform/kit/XHandles.h"

namespace vexa::test {

struct ClientRecord::Connections {
    Display* control = nullptr;  // makes and ends the recording
    Display* data = nullptr;     // the record arrives here, and nothing else may use it
    XRecordContext context = 0;
    bool enabled = false;
    std::vector<Error> errors;
    std::map<int, int> requests;
    int ended = 0;
};

namespace {

// closure is the Connections object passed when the recording was enabled; a unique_ptr holds it,
// so its address stays good until the connections are closed.
void Intercept(XPointer closure, XRecordInterceptData* d) {
    auto* x = reinterpret_cast<ClientRecord::Connections*>(closure);
    const unsigned long bytes = d->data_len * 4;  // data_len counts 4-byte units
    if (d->category == XRecordClientDied) ++x->ended;
    // A core request starts with its major opcode, so the first byte is enough to count it.
    if (d->category == XRecordFromClient && d->data && bytes >= 1) ++x->requests[d->data[0]];
    // From the server only errors were asked for.
    if (d->category == XRecordFromServer && d->data && bytes >= sizeof(xError)) {
        const auto* e = reinterpret_cast<const xError*>(d->data);
        if (e->type == X_Error)
            x->errors.push_back(ClientRecord::Error{e->errorCode, e->majorCode,
                                                    static_cast<std::uint32_t>(e->resourceID)});
    }
    // The library leaves each record to the callback to free, so this runs for every category,
    // also those not counted.
    XRecordFreeData(d);
}

}  // namespace

ClientRecord::ClientRecord(const std::string& display,
                           const std::vector<unsigned long>& windowsOfClients, int firstRequest,
                           int lastRequest)
    : x_(std::make_unique<Connections>()) {
    const char* name = display.empty() ? nullptr : display.c_str();
    x_->control = XOpenDisplay(name);
    x_->data = XOpenDisplay(name);
    if (!x_->control || !x_->data) {
        why_ = "cannot open the display " + display;
        return;
    }
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(x_->control, &major, &minor)) {
        why_ = "the X server has no RECORD extension";
        return;
    }
    const XFreed<XRecordRange> owned(XRecordAllocRange());
    XRecordRange* range = owned.get();
    if (!range) {
        why_ = "out of memory";
        return;
    }
    range->errors.first = 1;  // every error code there is
    range->errors.last = 255;
    range->client_died = True;
    if (firstRequest > 0) {
        range->core_requests.first = static_cast<unsigned char>(firstRequest);
        range->core_requests.last = static_cast<unsigned char>(lastRequest);
    }
    std::vector<XRecordClientSpec> clients(windowsOfClients.begin(), windowsOfClients.end());
    x_->context = XRecordCreateContext(x_->control, 0, clients.data(),
                                       static_cast<int>(clients.size()), &range, 1);
    // The context is made on one connection and enabled on the other, and the server promises no
    // order between the two; the sync makes sure it exists first.
    XSync(x_->control, False);
    if (!x_->context || !XRecordEnableContextAsync(x_->data, x_->context, Intercept,
                                                   reinterpret_cast<XPointer>(x_.get()))) {
        why_ = "the X server refused the recording";
        return;
    }
    x_->enabled = true;
    ok_ = true;
}

ClientRecord::~ClientRecord() {
    if (x_->enabled) {
        // Disabling goes through control, as data is taken up by the stream. The sync has the
        // server end the recording before the last of it is read.
        XRecordDisableContext(x_->control, x_->context);
        XSync(x_->control, False);
        XRecordProcessReplies(x_->data);
    }
    if (x_->context) XRecordFreeContext(x_->control, x_->context);
    if (x_->data) XCloseDisplay(x_->data);
    if (x_->control) XCloseDisplay(x_->control);
}

void ClientRecord::collect(std::chrono::milliseconds quiet) {
    if (!x_->enabled) return;
    for (;;) {
        // Comes before the poll because Xlib may already hold bytes in its buffer, which the
        // descriptor would not show. Each arrival restarts the wait: with quiet at 100 ms and data
        // after 60 and 150 ms, it returns at about 250 ms.
        XRecordProcessReplies(x_->data);
        pollfd ready{ConnectionNumber(x_->data), POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) break;
    }
}

const std::vector<ClientRecord::Error>& ClientRecord::errors() const { return x_->errors; }

int ClientRecord::requests(int majorOpcode) const {
    const auto it = x_->requests.find(majorOpcode);
    return it == x_->requests.end() ? 0 : it->second;
}

int ClientRecord::clientsEnded() const { return x_->ended; }

void ClientRecord::clear() {
    x_->errors.clear();
    x_->requests.clear();
    x_->ended = 0;
}

}  // namespace vexa::test
