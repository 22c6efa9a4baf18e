// The cursor's display count and what the server really shows over the saver window.
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/x11/QtCursor.h"
#include "platform/x11/X11SaverWindow.h"
#include "tests/saverwindow/TestSupport.h"
#include "tests/support/XClient.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

using vexa::x11::QtCursor;
using vexa::x11::X11WindowSystem;

// Plays sequences of show and hide calls on a QtCursor and compares its count with the cursor that
// a second X connection finds on the server. Before each test the fixture rests the pointer at the
// centre of the screen and brings up a saver window under it. A test then changes the count, lets
// Qt run for a moment and asks the server. The window is declared after the system that created
// it, so it is destroyed first.
class CursorTest : public testing::Test {
protected:
    void SetUp() override {
        probe = std::make_unique<XClient>(TestDisplay());
        ASSERT_TRUE(probe->ok());
        ASSERT_TRUE(Xdotool("mousemove 512 384"));
        window = system.createSaverWindow("Palomir Vexa Main");
        window->moveTo(0, 0, 1024 * 15, 768 * 15);
        window->show();
        ASSERT_TRUE(PumpUntil([&] { return probe->viewable(window->id()); }, 3000ms));
        PumpFor(100ms);
        ASSERT_FALSE(probe->cursorBlank()) << "the cursor is blank before anything hid it";
    }

    // The server shows the cursor it will show after the next few passes.
    bool blankNow() {
        PumpFor(150ms);
        return probe->cursorBlank();
    }

    X11WindowSystem system{nullptr};
    std::unique_ptr<SaverWindow> window;
    std::unique_ptr<XClient> probe;
};

TEST_F(CursorTest, HiddenExactlyWhileTheCountIsBelowZero) {
    struct Case {
        std::vector<bool> calls;  // showCursor arguments, in order
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {{false}, -1},
        {{false, true}, 0},
        {{false, false, true}, -1},  // a refused password hides it once more
        {{false, false, true, true}, 0},
        {{true}, 1},
        {{true, false}, 0},  // a count above zero needs more than one hide
        {{true, false, false}, -1},
    };
    for (const Case& c : cases) {
        // Each case gets its own QtCursor, so counting starts at zero: hide, hide, show runs -1,
        // -2, -1 and the cursor stays hidden.
        QtCursor cursor;
        std::int32_t last = 0;
        for (bool show : c.calls) last = cursor.showCursor(show);
        SCOPED_TRACE(testing::Message() << "ending at count " << c.count);
        EXPECT_EQ(last, c.count);
        EXPECT_EQ(cursor.count(), c.count);
        EXPECT_EQ(cursor.hidden(), c.count < 0);
        EXPECT_EQ(blankNow(), c.count < 0) << "what the server shows over the window";
    }
    // The last case ended at -1 and its QtCursor is gone by now, so only its destruction can have
    // brought the cursor back.
    EXPECT_FALSE(blankNow()) << "a dropped cursor service left the cursor hidden";
}

TEST_F(CursorTest, HiddenOverAChildWindowToo) {
    std::unique_ptr<QWindow> host(QWindow::fromWinId(static_cast<WId>(window->id())));
    // Declared after host so that it is destroyed first; host would otherwise delete its child,
    // which lives on the stack.
    QWindow child;
    child.setParent(host.get());
    // Spans 312 to 711 across and 234 to 533 down, so the pointer at 512,384 rests on the child.
    child.setGeometry(312, 234, 400, 300);
    child.show();
    ASSERT_TRUE(PumpUntil([&] { return probe->viewable(child.winId()); }, 3000ms));
    QtCursor cursor;
    cursor.showCursor(false);
    EXPECT_TRUE(blankNow());
    cursor.showCursor(true);
    EXPECT_FALSE(blankNow());
}

}  // namespace
}  // namespace vexa::test
