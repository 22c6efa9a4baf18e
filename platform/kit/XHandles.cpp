#include "platform/kit/XHandles.h"

#include <X11/Xlib.h>

namespace vexa {

void CloseXDisplay::operator()(Display* display) const noexcept { XCloseDisplay(display); }

void XFreeDeleter::operator()(void* p) const noexcept { XFree(p); }

std::string AtomName(Display* display, unsigned long atom) {
    const XFreed<char> text(atom ? XGetAtomName(display, atom) : nullptr);
    return text ? std::string(text.get()) : std::string();
}

}  // namespace vexa
