/*
 * Resolves the target to one window id and builds the embedded services around that window.
 */
#include "app/EmbeddedServices.h"

#include <cstdint>
#include <utility>

namespace vexa {
namespace {

WindowId TargetWindow(const EmbedTarget& target) {
    return target.kind == EmbedTarget::Kind::Root ? x11::ForeignWindow::RootWindow()
                                                  : target.window;
}

}  // namespace

// The lambda keeps this and reads the host's size at each call, so the object must stay where it
// was built.
EmbeddedServices::EmbeddedServices(const EmbedTarget& target, ControlFactory& inner)
    : host(TargetWindow(target), target.source), controls(inner, screen, [this] {
          return std::pair<std::int32_t, std::int32_t>(host.width(), host.height());
      }) {}

}  // namespace vexa
