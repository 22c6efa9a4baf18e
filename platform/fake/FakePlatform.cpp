/*
 * Wires the in-memory services into one Platform and turns scripted input into actions on the
 * event loop. The scheduling methods queue a lambda that finds its target when the pass runs it,
 * so a click can be scheduled before the saver window exists.
 */
#include "platform/fake/FakePlatform.h"

namespace vexa::fake {

FakePlatform::FakePlatform()
    : platform_{clock,    random,      events,  windows, cursor,       hosts,
                registry, screenSaver, display, shell,   messageBox,   system,
                controls, store,       process, files,   &termination, &saverLock} {
    // Both hooks capture this, which stays valid because the object cannot be copied or moved.
    clock.beforePause = [this] { controls.showPictures(clock.now(), clock.sleepCount()); };
    events.afterPass = [this] { controls.showPictures(clock.now(), clock.sleepCount()); };
}

void FakePlatform::clickAt(std::uint64_t t) {
    events.at(t, [this] { windows.click(); });
}

void FakePlatform::keyAt(std::uint64_t t, int keyCode, int shift) {
    events.at(t, [this, keyCode, shift] { windows.keyDown(keyCode, shift); });
}

void FakePlatform::mouseMoveAt(std::uint64_t t, float x, float y) {
    events.at(t, [this, x, y] { windows.mouseMove(x, y); });
}

void FakePlatform::sendAt(std::uint64_t t, WindowId window, std::uint32_t message) {
    events.at(t, [this, window, message] { hosts.send(window, message); });
}

void FakePlatform::terminateAt(std::uint64_t t) {
    events.at(t, [this] { termination.request(); });
}

}  // namespace vexa::fake
