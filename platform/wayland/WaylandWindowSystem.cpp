/*
 * Creates the saver's window where the compositor has a layer shell, and refuses windows hosted by
 * other programs with a Platform failure.
 */
#include "platform/wayland/WaylandWindowSystem.h"

#include "core/Failure.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/wayland/WaylandSaverWindow.h"

namespace vexa::wayland {

std::unique_ptr<SaverWindow> WaylandWindowSystem::createSaverWindow(const std::string& title) {
    if (!display_.layerShell())
        throw Failure(FailureKind::Platform,
                      "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
    // Ids count up from 1, so none equals the 0 with which findTopLevelWindow says "nothing
    // found".
    auto window = std::make_unique<WaylandSaverWindow>(display_, nextId_++);
    window->setTitle(title);
    return window;
}

std::unique_ptr<OwnWindow> NoHostWindows::createHiddenFormWindow() {
    throw Failure(FailureKind::Platform, "windows of other programs are X11 windows");
}

std::unique_ptr<PictureBox> NoHostWindows::createPictureBox(WindowId) {
    throw Failure(FailureKind::Platform, "windows of other programs are X11 windows");
}

}  // namespace vexa::wayland
