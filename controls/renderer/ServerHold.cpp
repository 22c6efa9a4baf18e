#include "controls/renderer/ServerHold.h"

#include <xcb/xcb.h>

#include "platform/kit/XHandles.h"

namespace vexa::gltext {
namespace {

// Holds inside holds (a context replaced while a picture is drawn lets its objects go under a
// hold of its own): X grabs do not nest, the first ungrab would end the outer one too. Only the
// outermost grabs and lets go. The holds are all on the GUI thread.
int holds = 0;

}  // namespace

ServerHold::ServerHold(xcb_connection_t* c, std::uint32_t window) : connection_(c) {
    if (!connection_) return;
    if (holds++ == 0) xcb_grab_server(connection_);
    // A round trip after the grab: the server has taken it by the time it answers.
    exists_ = XWindowExists(connection_, window);
}

ServerHold::~ServerHold() {
    if (!connection_ || --holds > 0) return;
    xcb_ungrab_server(connection_);
    // Not left in the buffer: the pacing sleep that may follow would hold every client with it.
    xcb_flush(connection_);
}

}  // namespace vexa::gltext
