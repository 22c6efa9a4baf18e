// Parents the control cannot or can only partly draw in: a foreign X window that goes away (the
// control's parent, or an ancestor of a window of ours that holds it), a window that does not
// exist, shaders that do not build. Each is a vexa::Failure, never a crash.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <X11/Xproto.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "controls/renderer/GLTextFactory.h"
#include "core/Failure.h"
#include "core/Swing.h"
#include "core/TextColor.h"
#include "tests/controls/renderer/RendererFixture.h"
#include "tests/support/ClientRecord.h"
#include "theme/Messages.h"

namespace vexa::gltext::test {
namespace {

// A plain X window made by another client, as the preview's host is.
class ForeignWindow {
public:
    ForeignWindow(int width, int height) : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        id_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->black_pixel};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        xcb_map_window(connection_, id_);
        sync();
    }
    ~ForeignWindow() { xcb_disconnect(connection_); }
    xcb_window_t id() const { return id_; }
    void destroy() {
        xcb_destroy_window(connection_, id_);
        sync();
    }

private:
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_connection_t* connection_;
    xcb_window_t id_ = 0;
};

void AnimateOnce(TextRenderer& c) {
    c.putAngleX(c.getAngleX() + kTurnStep);
    c.putAngleY(c.getAngleY() + kTurnStep);
    c.putAngleZ(c.getAngleZ() + kTurnStep);
    c.putDepth(c.getDepth() - kZoomStep);
}

FailureKind KindOfFailure(const std::function<void()>& put) {
    try {
        put();
    } catch (const Failure& f) {
        return f.kind();
    }
    return FailureKind::Injected;  // stands for "no failure" here
}

using Parents = RendererFixture;
using vexa::test::ClientRecord;

TEST_F(Parents, DrawsInAForeignWindowAndSurvivesItsDestruction) {
    ForeignWindow foreign(200, 150);
    GLTextRenderer c(RendererKind::Preview, ProgramNearestDepth(RendererKind::Preview),
                     foreign.id());
    const QRect rect(11, 10, 103, 77);  // the preview's place inside its picture box
    place(c, rect);
    c.putText(theme::TitleText());
    c.putColor(kBlue);
    c.putVisible(true);
    ASSERT_TRUE(waitForPaint(c));
    QGuiApplication::sync();
    const QImage picture = GrabWindow(foreign.id());
    SavePicture(picture, QStringLiteral("foreign-parent"));
    const Ink ink = MeasureInk(picture, rect, 0);
    EXPECT_GT(ink.count, 150);
    EXPECT_GT(ink.blue, 3 * ink.red);
    EXPECT_TRUE(rect.contains(ink.box));

    // The host goes away while the preview still ticks.
    foreign.destroy();
    for (int tick = 0; tick < 5; ++tick) {
        const FailureKind kind = KindOfFailure([&] { AnimateOnce(c); });
        EXPECT_TRUE(kind == FailureKind::Injected || kind == FailureKind::Renderer);
        QCoreApplication::processEvents();
    }
    EXPECT_NEAR(c.getAngleX(), 5 * kTurnStep, 5 * kTurnStep);  // gets still answer
}

// How the control's window comes to be inside another program's window, or not.
enum class Ancestry {
    ForeignParent,          // the foreign window is the control's parent (XScreenSaver's window)
    OwnWindowInForeign,     // a window of ours inside the foreign one holds the control
    OwnWindowMovedIn,       // ours, moved into the foreign one after the control was made
                            // (the preview's picture box)
    OwnWindowMovedBackOut,  // moved in and out again, into a top-level window of ours
    OwnTopLevel,            // a top-level window of ours, as the full-screen saver's
};

struct AncestryCase {
    const char* name;
    Ancestry ancestry;
    bool insideForeign;  // when the pictures are drawn and the foreign window is destroyed
};

void PrintTo(const AncestryCase& c, std::ostream* out) { *out << c.name; }

const AncestryCase kAncestries[] = {
    {"ForeignParent", Ancestry::ForeignParent, true},
    {"OwnWindowInForeign", Ancestry::OwnWindowInForeign, true},
    {"OwnWindowMovedIn", Ancestry::OwnWindowMovedIn, true},
    {"OwnWindowMovedBackOut", Ancestry::OwnWindowMovedBackOut, false},
    {"OwnTopLevel", Ancestry::OwnTopLevel, false},
};

// The message of the failure a put reports, if any.
std::optional<std::string> FailureOf(const std::function<void()>& put) {
    try {
        put();
    } catch (const Failure& f) {
        if (f.kind() == FailureKind::Renderer) return std::string(f.what());
        return "a failure of another kind: " + std::string(f.what());
    }
    return std::nullopt;
}

class ForeignAncestry : public RendererFixture, public ::testing::WithParamInterface<AncestryCase> {
protected:
    // The control in a window arranged as the case says, with a picture drawn; the foreign
    // window is there in every case, whether the control is inside it or not.
    void arrange() {
        foreign = std::make_unique<ForeignWindow>(200, 150);
        WindowId parent = foreign->id();
        const Ancestry a = GetParam().ancestry;
        if (a != Ancestry::ForeignParent && a != Ancestry::OwnTopLevel) {
            // Qt's handle on the foreign window, as the preview's host windows make one. (The
            // control makes its own for a foreign parent.)
            wrapper.reset(QWindow::fromWinId(foreign->id()));
            ASSERT_TRUE(wrapper);
            form = std::make_unique<QWindow>();  // unmapped, as the preview's hidden form
            form->create();
            box = std::make_unique<QWindow>(a == Ancestry::OwnWindowInForeign ? wrapper.get()
                                                                              : form.get());
            box->setGeometry(0, 0, 200, 150);
            box->setVisible(true);
            parent = static_cast<WindowId>(box->winId());
        }
        if (a == Ancestry::OwnTopLevel) parent = static_cast<WindowId>(host->winId());
        control = std::make_unique<GLTextRenderer>(
            RendererKind::Preview, ProgramNearestDepth(RendererKind::Preview), parent);
        place(*control, QRect(11, 10, 103, 77));
        control->putText(theme::TitleText());
        control->putColor(kBlue);
        control->putVisible(true);
        if (a == Ancestry::OwnWindowMovedIn || a == Ancestry::OwnWindowMovedBackOut)
            box->setParent(wrapper.get());
        if (a == Ancestry::OwnWindowMovedBackOut) {
            ASSERT_TRUE(waitForPaint(*control));
            top = std::make_unique<QWindow>();
            top->setGeometry(300, 0, 200, 150);
            top->setVisible(true);
            box->setParent(top.get());
        }
        ASSERT_TRUE(waitForPaint(*control));
    }

    void TearDown() override {
        control.reset();
        box.reset();
        top.reset();
        form.reset();
        wrapper.reset();
        foreign.reset();
        RendererFixture::TearDown();
    }

    std::unique_ptr<ForeignWindow> foreign;
    std::unique_ptr<QWindow> wrapper, form, box, top;
};

// Inside another program's window every picture holds the server from the check that the
// window is there to the end of its painting; outside, no picture holds it (the full-screen
// saver's own window pays nothing).
TEST_P(ForeignAncestry, PicturesHoldTheServerOnlyInsideAForeignWindow) {
    arrange();
    if (HasFatalFailure()) return;
    ClientRecord record("", {static_cast<unsigned long>(control->window()->winId())}, X_GrabServer,
                        X_UngrabServer);
    ASSERT_TRUE(record.ok()) << record.why();
    const int before = control->paintCount();
    for (int tick = 0; tick < 5; ++tick) {
        AnimateOnce(*control);
        ASSERT_TRUE(waitForPaint(*control));
    }
    const int pictures = control->paintCount() - before;
    QGuiApplication::sync();
    record.collect();
    if (GetParam().insideForeign) {
        EXPECT_GE(record.requests(X_GrabServer), pictures);
    } else {
        EXPECT_EQ(record.requests(X_GrabServer), 0);
    }
    EXPECT_EQ(record.requests(X_UngrabServer), record.requests(X_GrabServer));
}

// The foreign window is destroyed by its owner while the control draws. Inside it, the
// control's window went with it: the next puts report that, and its size is never asked for
// again (Mesa's software renderer misreads the failed answer and writes past its buffers).
// Outside it, the control draws on.
TEST_P(ForeignAncestry, ForeignWindowsEndIsTheControlsWhereItIsInside) {
    arrange();
    if (HasFatalFailure()) return;
    const auto window = static_cast<unsigned long>(control->window()->winId());
    ClientRecord record("", {window});
    ASSERT_TRUE(record.ok()) << record.why();
    foreign->destroy();
    std::optional<std::string> failure;
    const int before = control->paintCount();
    for (int tick = 0; tick < 5 && !failure; ++tick) {
        failure = FailureOf([&] { AnimateOnce(*control); });
        QCoreApplication::processEvents();
    }
    QGuiApplication::sync();
    record.collect();
    for (const auto& e : record.errors())
        EXPECT_FALSE(e.majorOpcode == X_GetGeometry && e.resource == window)
            << "the size of the gone window was asked for";
    if (GetParam().insideForeign) {
        ASSERT_TRUE(failure) << "no put reported the window gone";
        EXPECT_NE(failure->find("gone"), std::string::npos) << *failure;
    } else {
        EXPECT_FALSE(failure) << *failure;
        EXPECT_GT(control->paintCount(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Ancestries, ForeignAncestry, ::testing::ValuesIn(kAncestries),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Parents, AMissingParentFailsEveryPut) {
    ForeignWindow gone(10, 10);
    const xcb_window_t id = gone.id();
    gone.destroy();
    const std::unique_ptr<TextRenderer> c =
        CreateGLTextRenderer(RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver), id);
    EXPECT_EQ(KindOfFailure([&] { c->putHeight(1152); }), FailureKind::Renderer);
    EXPECT_EQ(KindOfFailure([&] { c->putText("Morvane"); }), FailureKind::Renderer);
    EXPECT_EQ(c->getText(), "");
    EXPECT_EQ(c->getHeight(), 0.0f);
}

TEST_F(Parents, ShadersThatDoNotBuildFailTheFirstPut) {
    RendererOptions broken;
    broken.fragmentShader = "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n";
    GLTextRenderer c(RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver),
                     static_cast<WindowId>(host->winId()), broken);
    try {
        c.putHeight(5400);
        FAIL() << "the put was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Renderer);
        EXPECT_NE(std::string(f.what()).find("compile"), std::string::npos) << f.what();
    }
    // Reported again to later puts, so the saver's next step ends its run too.
    EXPECT_EQ(KindOfFailure([&] { c.putVisible(true); }), FailureKind::Renderer);
    // A link failure is caught as well: a vertex shader without the normal input.
    RendererOptions unlinked;
    unlinked.vertexShader = "#version 120\nattribute vec3 position;\nvoid main() { gl_Position = "
                            "vec4(position, 1.0); }\n";
    GLTextRenderer d(RendererKind::Saver, ProgramNearestDepth(RendererKind::Saver),
                     static_cast<WindowId>(host->winId()), unlinked);
    EXPECT_EQ(KindOfFailure([&] { d.putVisible(true); }), FailureKind::Renderer);
}

}  // namespace
}  // namespace vexa::gltext::test
