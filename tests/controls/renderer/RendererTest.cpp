// The text control drawn on Xvfb and read back from the X server.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "core/Failure.h"
#include "core/Swing.h"
#include "core/TextColor.h"
#include "tests/controls/renderer/RendererFixture.h"
#include "tests/support/Xdotool.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

// Message n as the theme gives it, with a carriage return between its lines; the tests below count
// from 1.
std::string Message(int n) { return theme::MessageText(static_cast<std::int16_t>(n)); }

// Each test starts with a Saver control placed at area, visible and painted once, on a back colour
// of black.
class Renderer : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        control = makeControl(*host, area);
    }

    // Puts text, depth and the Y angle, then measures the pixels in area that differ from the
    // current back colour. The X and Z angles, the colour and the setup flag stay as the test left
    // them, so a test that changes them must put them back before it compares two results.
    Ink show(const std::string& text, double depth = -4, double angleY = 0) {
        control->putText(text);
        control->putDepth(depth);
        control->putAngleY(angleY);
        return MeasureInk(frame(), area, control->getBackColor());
    }
};

TEST_F(Renderer, BackgroundIsBackColorInsideThePlacedRectangle) {
    control->putBackColor(0x204060);  // blue 0x20, green 0x40, red 0x60
    const QImage picture = frame();
    SavePicture(picture, QStringLiteral("back-color"));
    EXPECT_EQ(MeasureInk(picture, area, 0x204060).count, 0);
    // Exactly the rectangle put in twips, and black host around it.
    const Ink covered = MeasureInk(picture, QRect(0, 0, 640, 480), 0);
    EXPECT_EQ(covered.box, area);
    // The value holds red in its low byte while QColor takes red first, so 0x204060 reads back as
    // 0x60, 0x40, 0x20.
    EXPECT_EQ(QColor(picture.pixel(area.topLeft())), QColor(0x60, 0x40, 0x20));
}

TEST_F(Renderer, TextTakesTheHueOfItsColour) {
    control->putText(Message(1));
    for (std::int32_t color : kTextColorValues) {
        // Black text on the black back colour would leave no ink to measure.
        if (color == 0) continue;
        SCOPED_TRACE(color);
        control->putColor(color);
        const QImage picture = frame();
        const Ink ink = MeasureInk(picture, area, 0);
        ASSERT_GT(ink.count, 2000);
        const double channel[3] = {ink.red, ink.green, ink.blue};
        // Index 0 is red, 1 green and 2 blue, lowest byte first: 0x00FFFF lights red and green and
        // leaves blue dark.
        const bool lit[3] = {(color & 0xFF) != 0, (color & 0xFF00) != 0, (color & 0xFF0000) != 0};
        // The start values give way to the first channel of their sort. For a colour with all
        // three channels lit darkMax stays 0, so the second check holds by itself.
        double litMin = 255, darkMax = 0;
        for (int i = 0; i < 3; ++i) {
            if (lit[i]) litMin = std::min(litMin, channel[i]);
            else darkMax = std::max(darkMax, channel[i]);
        }
        EXPECT_GT(litMin, 90);
        // The limit is relative because shading changes the brightness: with the weakest lit
        // channel at 100, a dark one must stay below 30.
        EXPECT_LT(darkMax, 0.3 * litMin) << ink.red << " " << ink.green << " " << ink.blue;
        if (color == kYellow) SavePicture(picture, QStringLiteral("color-yellow"));
    }
}

TEST_F(Renderer, EachMessageShowsOneBandPerLine) {
    // A contact sheet of all messages, turned a little, for a person to look at.
    QImage sheet(6 * 240, 6 * 180, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    for (int n = 1; n <= theme::kMessageCount; ++n) {
        SCOPED_TRACE(n);
        const std::string text = Message(n);
        // Lines are parted by carriage returns, so two of them make three lines and none makes
        // one.
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\r'));
        const Ink ink = show(text);
        EXPECT_EQ(ink.bands(), lines);
        EXPECT_TRUE(area.contains(ink.box));

        control->putAngleX(-20);
        control->putAngleY(25);
        // The index runs from 1 to 7 and never reaches entry 0: message 6 takes entry 7, message 7
        // entry 1.
        control->putColor(kTextColorValues[static_cast<std::size_t>(1 + n % 7)]);
        const QImage turned = frame().copy(area);
        const Ink turnedInk = MeasureInk(turned, turned.rect(), 0);
        EXPECT_GT(turnedInk.count, 0.5 * ink.count);
        // Six cells to a row: message 8 lands in column 1, row 1, at (240, 180). The picture is 4
        // pixels smaller than its cell each way, which leaves a grey gap.
        painter.drawImage(QRect(((n - 1) % 6) * 240, ((n - 1) / 6) * 180, 236, 176), turned);
        // show() puts the Y angle and the depth anew for the next message, but not the X angle or
        // the colour, so those two are restored here.
        control->putAngleX(0);
        control->putColor(kWhite);
    }
    painter.end();
    SavePicture(sheet, QStringLiteral("all-messages"));
}

TEST_F(Renderer, NearerDepthDrawsLarger) {
    int lastWidth = 0, lastHeight = 0;
    // The depths run from far to near, and each picture must be strictly larger than the one
    // before in both directions; a reordered list would fail.
    for (double depth : {-20.3, -10.0, -4.0, -1.7, 1.3}) {
        SCOPED_TRACE(depth);
        const Ink ink = show(Message(2), depth);
        EXPECT_GT(ink.box.width(), lastWidth);
        EXPECT_GT(ink.box.height(), lastHeight);
        lastWidth = ink.box.width();
        lastHeight = ink.box.height();
    }
}

TEST_F(Renderer, ThreeLineMessageSpansTheControlAtDepthMinus4) {
    const Ink ink = show(Message(30));  // "Do Not", "Wrongfully", "Desire"
    SavePicture(frame(), QStringLiteral("three-lines"));
    EXPECT_EQ(ink.bands(), 3);
    // With area 480 pixels wide, the text must be wider than 408 and no wider than 480.
    EXPECT_GT(ink.box.width(), 0.85 * area.width());
    EXPECT_LE(ink.box.width(), area.width());
}

TEST_F(Renderer, TurnedEdgeOnAboutYShowsLittle) {
    const std::string text = Message(30);
    const Ink faceOn = show(text, -4, 0);
    // Seen edge-on only the thickness of the letters shows: a narrow upright strip.
    for (double angle : {90.0, -90.0, 360.0 * 1e7 + 90}) {  // callers never wrap their angles
        SCOPED_TRACE(angle);
        const Ink edge = show(text, -4, angle);
        EXPECT_LT(edge.count, 0.25 * faceOn.count);
        EXPECT_LT(edge.box.width(), 0.1 * faceOn.box.width());
        EXPECT_GT(edge.box.height(), 0.8 * faceOn.box.height());
    }
    // The back of the letters is solid too.
    EXPECT_GT(show(text, -4, 180).count, 0.8 * faceOn.count);
    SavePicture(frame(), QStringLiteral("from-behind"));
}

TEST_F(Renderer, TextIsCentredInTheControl) {
    for (int n : {1, 3, 16, 25, 29}) {
        SCOPED_TRACE(n);
        const Ink ink = show(Message(n));
        const QPointF centre = QRectF(ink.box).center();
        const QPointF expected = QRectF(area).center();
        // The tolerances come to 9.6 pixels across and 14.4 pixels down for this area.
        EXPECT_NEAR(centre.x(), expected.x(), 0.02 * area.width());
        EXPECT_NEAR(centre.y(), expected.y(), 0.04 * area.height());
    }
}

TEST_F(Renderer, SetupFlagShowsTheTextStillAndFaceOn) {
    const std::string text = Message(30);
    const Ink faceOn = show(text, -4, 0);
    // The flag goes up before the angles and the depth change, so the next picture shows whether
    // they are ignored while it is set.
    control->putSetupFlag(true);
    control->putAngleX(33);
    const Ink still = show(text, -15, 90);
    EXPECT_EQ(still.box, faceOn.box);
    control->putSetupFlag(false);
    // The puts made under the flag were kept: once it is cleared, depth -15 and the angles 33 and
    // 90 apply, and the far, edge-on text leaves little ink.
    EXPECT_LT(MeasureInk(frame(), area, 0).count, 0.15 * faceOn.count);
}

TEST_F(Renderer, GetReturnsWhatWasPut) {
    struct Number {
        const char* name;
        std::function<void(double)> put;
        std::function<double()> get;
    };
    TextRenderer& c = *control;
    const Number numbers[] = {
        {"Depth", [&](double v) { c.putDepth(v); }, [&] { return c.getDepth(); }},
        {"AngleX", [&](double v) { c.putAngleX(v); }, [&] { return c.getAngleX(); }},
        {"AngleY", [&](double v) { c.putAngleY(v); }, [&] { return c.getAngleY(); }},
        {"AngleZ", [&](double v) { c.putAngleZ(v); }, [&] { return c.getAngleZ(); }},
    };
    for (const Number& n : numbers) {
        // Exact equality is the point here: 5.1 * 123456 and 0.1 + 0.2 would change if they passed
        // through a float, and -1e300 would not fit in one.
        for (double v : {-20.3, 1.3, 5.1 * 123456, -1e300, 0.1 + 0.2}) {
            n.put(v);
            EXPECT_EQ(n.get(), v) << n.name;
        }
    }
    // The container's numbers are floats; these values are whole or end in a half, so a float
    // holds them exactly.
    const float tw = 13823.0f, lf = 768.5f;
    c.putWidth(tw);
    c.putLeft(lf);
    c.putHeight(10367.0f);
    c.putTop(576.5f);
    EXPECT_EQ(c.getWidth(), tw);
    EXPECT_EQ(c.getLeft(), lf);
    EXPECT_EQ(c.getHeight(), 10367.0f);
    EXPECT_EQ(c.getTop(), 576.5f);
    // Colours come back with all 32 bits, including the sign and the top byte that no channel
    // uses.
    for (std::int32_t v : {kBlue, kMagenta, 0x7FFFFFFF, -1}) {
        c.putColor(v);
        c.putBackColor(v);
        EXPECT_EQ(c.getColor(), v);
        EXPECT_EQ(c.getBackColor(), v);
    }
    const std::string text = Message(16);  // "Take Care" CR "of Them"
    c.putText(text);
    EXPECT_EQ(c.getText(), text);
    c.putSetupFlag(true);
    EXPECT_TRUE(c.getSetupFlag());
    c.putVisible(false);
    EXPECT_FALSE(c.getVisible());
}

TEST_F(Renderer, NonFiniteNumbersAreRefused) {
    TextRenderer& c = *control;
    c.putDepth(-4);
    c.putAngleX(10);
    c.putAngleY(20);
    c.putAngleZ(30);
    const float height = c.getHeight();
    struct Put {
        const char* name;
        std::function<void(double)> put;
        std::function<double()> get;
    };
    const Put puts[] = {
        {"Depth", [&](double v) { c.putDepth(v); }, [&] { return c.getDepth(); }},
        {"AngleX", [&](double v) { c.putAngleX(v); }, [&] { return c.getAngleX(); }},
        {"AngleY", [&](double v) { c.putAngleY(v); }, [&] { return c.getAngleY(); }},
        {"AngleZ", [&](double v) { c.putAngleZ(v); }, [&] { return c.getAngleZ(); }},
        {"Height", [&](double v) { c.putHeight(float(v)); }, [&] { return double(c.getHeight()); }},
        {"Width", [&](double v) { c.putWidth(float(v)); }, [&] { return double(c.getWidth()); }},
        {"Left", [&](double v) { c.putLeft(float(v)); }, [&] { return double(c.getLeft()); }},
        {"Top", [&](double v) { c.putTop(float(v)); }, [&] { return double(c.getTop()); }},
    };
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (const Put& p : puts) {
        const double before = p.get();
        for (double v : bad) {
            try {
                p.put(v);
                // Reached only when the put did not throw.
                ADD_FAILURE() << p.name << " took " << v;
            } catch (const Failure& f) {
                EXPECT_EQ(f.kind(), FailureKind::Argument) << p.name;
            }
            // A refused put must leave the old value in place, not only throw.
            EXPECT_EQ(p.get(), before) << p.name;
        }
    }
    EXPECT_EQ(c.getHeight(), height);
    // The control still draws after the refusals.
    c.putText(Message(1));
    EXPECT_GT(MeasureInk(frame(), area, 0).count, 1000);
}

TEST_F(Renderer, ContainerValuesOutOfRangeAreRefused) {
    TextRenderer& c = *control;
    // True only when the put throws a Failure of kind Argument. A put that is accepted, or fails
    // with another kind, gives false; any other exception leaves the lambda and fails the test.
    const auto refused = [](const std::function<void()>& put) {
        try {
            put();
        } catch (const Failure& f) {
            return f.kind() == FailureKind::Argument;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { c.putWidth(-15); }));
    EXPECT_TRUE(refused([&] { c.putHeight(-1); }));
    // 3e38 is still a finite float, whose largest value is about 3.4e38, so this is refused for
    // its range and not as an infinity.
    EXPECT_TRUE(refused([&] { c.putLeft(3e38f); }));
    EXPECT_TRUE(refused([&] { c.ZOrder(2); }));
    EXPECT_TRUE(refused([&] { c.ZOrder(-1); }));
    c.putText(Message(1));
    EXPECT_TRUE(refused([&] { c.putText(std::string(1001, 'W')); }));
    // The text put before the refused one, of 1001 characters, is still there.
    EXPECT_EQ(c.getText(), Message(1));
    // Negative places are fine: the control then reaches past its parent's edge.
    EXPECT_FALSE(refused([&] { c.putLeft(-150); }));
}

TEST_F(Renderer, PutsOfOneFrameGiveOnePaint) {
    control->putText(Message(3));
    // Draws what is pending from the put above, so that the count read in the loop starts from a
    // settled control.
    frame();
    for (int step = 0; step < 5; ++step) {
        const int before = control->paintCount();
        // One animation step: three angles and the depth, each read and put back.
        control->putAngleX(control->getAngleX() + kTurnStep);
        control->putAngleY(control->getAngleY() + kTurnStep);
        control->putAngleZ(control->getAngleZ() + kTurnStep);
        control->putDepth(control->getDepth() - kZoomStep);
        control->putColor(kBlue);
        control->putText(Message(3));
        QCoreApplication::processEvents();
        // Six puts came before a single pass over the event queue, and they must share one
        // picture: a put may only ask for a paint, not draw at once.
        EXPECT_EQ(control->paintCount(), before + 1);
    }
    // Nothing put, nothing drawn.
    const int idle = control->paintCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(control->paintCount(), idle);
}

TEST_F(Renderer, VisibleFalseHidesTheControl) {
    control->putBackColor(0x00FF00);
    // No text has been put, so the ink against black is the green back colour itself; more than
    // half of the area's 172800 pixels must show it.
    EXPECT_GT(MeasureInk(frame(), area, 0).count, area.width() * area.height() / 2);
    control->putVisible(false);
    EXPECT_EQ(MeasureInk(frame(), area, 0).count, 0);
    control->putVisible(true);
    // The window has to be exposed again before it can draw, so one pass over the queue in frame()
    // might be too early.
    ASSERT_TRUE(waitForPaint(*control));
    // Measured against green this time: a count of 0 means that the back colour fills the whole
    // area again.
    EXPECT_EQ(MeasureInk(frame(), area, 0x00FF00).count, 0);
    // A control of no width shows nothing even when visible, and comes back with its width.
    const float width = control->getWidth();
    control->putWidth(0);
    EXPECT_EQ(MeasureInk(frame(), area, 0).count, 0);
    control->putWidth(width);
    ASSERT_TRUE(waitForPaint(*control));
    EXPECT_EQ(MeasureInk(frame(), area, 0x00FF00).count, 0);
}

TEST_F(Renderer, ZOrderStacksSiblingControls) {
    // A second control overlapping the first one's right half.
    const QRect other(280, 30, 320, 360);
    auto second = makeControl(*host, other);
    control->putBackColor(kRed);
    second->putBackColor(kBlue);
    // The controls share the columns from 280 to 519, and this point lies inside both.
    const QPoint overlap(400, 200);
    // 0 brings a control to the front and 1 sends it to the back, as the two colours below show.
    control->ZOrder(0);
    frame();
    EXPECT_EQ(QColor(frame().pixel(overlap)), QColor(Qt::red));
    control->ZOrder(1);
    EXPECT_EQ(QColor(frame().pixel(overlap)), QColor(Qt::blue));
}

TEST_F(Renderer, InputOverTheControlReachesTheParent) {
    control->putText(Message(1));
    frame();
    // The host is frameless and placed at (0, 0) of the screen, so a point in area serves as a
    // screen position for the pointer too.
    const QPoint inside = area.center();
    // The display the test main made this process's.
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(vexa::test::Xdotool(display, {"mousemove", std::to_string(inside.x()),
                                              std::to_string(inside.y()), "click", "1"}));
    QElapsedTimer timer;
    timer.start();
    // The click travels through the X server and arrives some time later, so the queue is run
    // until the host counts it or 3 seconds pass.
    while (host->presses == 0 && timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(host->presses, 1);
}

TEST_F(Renderer, MultisamplesWhereItIsCheap) {
    // llvmpipe: four samples would cost the full-screen saver four times the CPU per frame,
    // the preview's tiny picture next to nothing.
    auto* window = static_cast<GLTextWindow*>(control->window());
    // The sample counts below are those expected of a software renderer, so the test stops here on
    // any other.
    ASSERT_TRUE(window->softwareRenderer());
    EXPECT_EQ(window->format().samples(), 0);
    auto preview = makeControl(*host, QRect(11, 10, 103, 77), RendererKind::Preview);
    EXPECT_EQ(preview->window()->format().samples(), 4);
}

TEST_F(Renderer, MovesIntoAnotherTopLevelWindowAndDrawsThere) {
    // As the preview moves its picture box into the host's window.
    control->putText(Message(1));
    control->putColor(kGreen);
    frame();
    HostWidget second;
    second.setGeometry(100, 100, 600, 450);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The native window is given its new parent first, because the position that follows is
    // relative to that parent.
    control->window()->setParent(second.windowHandle());
    control->window()->setPosition(area.topLeft());
    control->window()->show();
    ASSERT_TRUE(waitForPaint(*control));
    // A change after the move makes the control draw once more, so the picture read below comes
    // from its life in the new window.
    control->putAngleZ(10);
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    // frame() would grab the host, which the control has left, so the second window is read
    // directly.
    const Ink ink = MeasureInk(GrabWindow(second.winId()), area, 0);
    EXPECT_GT(ink.count, 1000);
    EXPECT_GT(ink.green, 150);
    control.reset();  // before the window it now lives in
}

// Holds back the exposes that come after the control's first picture, and the pictures they
// would draw: what the screen shows is then that first picture.
class ExposesAfterTheFirstPicture : public QObject {
public:
    explicit ExposesAfterTheFirstPicture(const GLTextRenderer& c) : control_(c) {}
    // Returning true stops the event. While paintCount is 0 the exposes pass, since the first
    // picture needs one; from then on they are dropped, whichever object they were meant for.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::Expose && control_.paintCount() > 0;
    }

private:
    const GLTextRenderer& control_;
};

// Built on RendererFixture and not on Renderer, so no control has been made and painted before the
// test makes its own.
class FirstPicture : public RendererFixture, public ::testing::WithParamInterface<RendererKind> {};

TEST_P(FirstPicture, IsWholeOnTheScreenWithoutAnExposeToDrawItAgain) {
    // Made by its first put, before it has a size; placed after. (A software renderer keeps
    // the size a window had when the context first drew there until the first swap.)
    GLTextRenderer c(GetParam(), ProgramNearestDepth(GetParam()),
                     static_cast<WindowId>(host->winId()));
    c.putBackColor(0x804000);
    // The filter is installed on this window, so it has to exist already after the first put.
    ASSERT_NE(c.window(), nullptr);
    ExposesAfterTheFirstPicture held(c);
    // Installed before the control is made visible, so that no expose after the first picture can
    // slip through.
    c.window()->installEventFilter(&held);
    place(c, area);
    c.putSetupFlag(false);
    c.ZOrder(1);
    c.putVisible(true);
    ASSERT_TRUE(waitForPaint(c));
    const QImage picture = frame();
    SavePicture(picture, QStringLiteral("first-picture"));
    // No text has been put, so a pixel of another colour is a part that the first picture missed.
    EXPECT_EQ(MeasureInk(picture, area, 0x804000).count, 0) << "the control is not all drawn";
    // Against the black host the control must also cover exactly area, neither short of its edges
    // nor beyond them.
    EXPECT_EQ(MeasureInk(picture, QRect(0, 0, 640, 480), 0).box, area);
    c.window()->removeEventFilter(&held);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstPicture,
                         ::testing::Values(RendererKind::Saver, RendererKind::Preview),
                         [](const auto& kind) {
                             // Names the two runs after their kind; without this they would be
                             // numbered 0 and 1.
                             return kind.param == RendererKind::Saver ? "Saver" : "Preview";
                         });

}  // namespace
}  // namespace vexa::gltext::test
