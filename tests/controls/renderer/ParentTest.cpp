// Parents the control cannot or can only partly draw in: a foreign X window that goes away, a
// window that does not exist, shaders that do not build. Each is a vexa::Failure, never a crash.
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include "controls/renderer/GLTextFactory.h"
#include "core/Failure.h"
#include "core/TextColor.h"
#include "tests/controls/renderer/RendererFixture.h"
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
    c.putAngleX(c.getAngleX() + 5.1);
    c.putAngleY(c.getAngleY() + 5.1);
    c.putAngleZ(c.getAngleZ() + 5.1);
    c.putDepth(c.getDepth() - 0.3);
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

TEST_F(Parents, DrawsInAForeignWindowAndSurvivesItsDestruction) {
    ForeignWindow foreign(200, 150);
    GLTextRenderer c(RendererKind::Preview, foreign.id());
    const QRect rect(11, 10, 103, 77);  // the preview's place inside its picture box
    place(c, rect);
    c.putText(Theme::TitleText());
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
    EXPECT_NEAR(c.getAngleX(), 5 * 5.1, 5 * 5.1);  // gets still answer
}

TEST_F(Parents, AMissingParentFailsEveryPut) {
    ForeignWindow gone(10, 10);
    const xcb_window_t id = gone.id();
    gone.destroy();
    const std::unique_ptr<TextRenderer> c = CreateGLTextRenderer(RendererKind::Saver, id);
    EXPECT_EQ(KindOfFailure([&] { c->putHeight(1152); }), FailureKind::Renderer);
    EXPECT_EQ(KindOfFailure([&] { c->putText("Morvane"); }), FailureKind::Renderer);
    EXPECT_EQ(c->getText(), "");
    EXPECT_EQ(c->getHeight(), 0.0f);
}

TEST_F(Parents, ShadersThatDoNotBuildFailTheFirstPut) {
    RendererOptions broken;
    broken.fragmentShader = "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n";
    GLTextRenderer c(RendererKind::Saver, static_cast<WindowId>(host->winId()), broken);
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
    GLTextRenderer d(RendererKind::Saver, static_cast<WindowId>(host->winId()), unlinked);
    EXPECT_EQ(KindOfFailure([&] { d.putVisible(true); }), FailureKind::Renderer);
}

}  // namespace
}  // namespace vexa::gltext::test
