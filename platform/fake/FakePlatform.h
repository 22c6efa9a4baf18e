#pragma once
// The whole fake platform in one object: make a FakePlatform and a Context on it, script the
// display, the store, the clock and the input, run, and look at what happened.
#include "platform/Platform.h"
#include "platform/fake/CallLog.h"
#include "platform/fake/FakeControls.h"
#include "platform/fake/FakeHostWindows.h"
#include "platform/fake/FakeSaverWindow.h"
#include "platform/fake/FakeServices.h"
#include "platform/fake/FakeTermination.h"
#include "platform/fake/FakeTime.h"

namespace vexa::fake {

class FakePlatform {
public:
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    Platform& platform() { return platform_; }

    CallLog log;
    FakeClock clock{log};
    FakeRandom random{clock, log};
    FakeEventLoop events{clock, log};
    FakeWindowSystem windows{log};
    FakeCursor cursor{log};
    FakeHostWindows hosts{log};
    FakeRegistry registry{log};
    FakeScreenSaverServices screenSaver{log};
    FakeDisplay display{log};
    FakeShell shell{log};
    FakeMessageBox messageBox{log};
    FakeSystemQueries system{log};
    FakeControlFactory controls{log, display};
    FakeSettingsStore store{log};
    FakeProcessInfo process;
    FakeUserFiles files{log};
    FakeTermination termination{log, events};
    FakeRunLock saverLock{log};

    // Input delivered to the saver window in the first pass at or after virtual time t.
    void clickAt(std::uint64_t t);
    void keyAt(std::uint64_t t, int keyCode, int shift = 0);
    void mouseMoveAt(std::uint64_t t, float xTwips, float yTwips);
    // A message handed to a window's procedure through the queue.
    void sendAt(std::uint64_t t, WindowId window, std::uint32_t message);
    // A termination request (SIGTERM and the like) in the first pass at or after virtual time t.
    void terminateAt(std::uint64_t t);

private:
    Platform platform_;
};

}  // namespace vexa::fake
