// A termination request (SIGTERM and the like, as the fake delivers it) in each mode: the saver
// run ends after that frame and leaves the display as it found it, the preview unloads, the
// dialog closes as Cancel does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include <utility>
#include <vector>

#include "preview/FrmPreview.h"
#include "settings/FrmSettings.h"
#include "tests/saver/SaverTestSupport.h"

namespace vexa::test {
namespace {

class SaverTerminationTest : public SaverRunTest {
protected:
    long IndexOf(const std::string& entry) const {
        const auto& log = fake.log.entries();
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(entry, 0) == 0) return static_cast<long>(i);
        return -1;
    }
};

TEST_F(SaverTerminationTest, EndsTheRunAfterThatFrameAndPutsTheDisplayBack) {
    Advanced("Speed", "6");     // 100 ms frames
    Advanced("Auto Res", "1");  // 1024 wide: lowered to 800x600 for the run
    fake.terminateAt(250);
    Run();

    EXPECT_EQ(loopEndedAt, 300u) << "the pass after the frame that was sleeping at 250 ms";
    EXPECT_EQ(Frames(), 3u);
    const std::vector<std::pair<std::int32_t, std::int32_t>> changes = {{800, 600}, {1024, 768}};
    EXPECT_EQ(fake.controls.changes, changes);
    EXPECT_EQ(fake.display.widthPixels, 1024);
    EXPECT_EQ(fake.display.heightPixels, 768);
    // Hidden at load, shown after the loop and once more at the unload.
    EXPECT_EQ(fake.cursor.count, 1);
    EXPECT_FALSE(fake.cursor.hidden());
    EXPECT_TRUE(Unloaded());
    EXPECT_FALSE(fake.events.stalled()) << "the unload ended the event loop";
    EXPECT_FALSE(fake.termination.watched()) << "the unloaded form still watches";

    const long request = IndexOf("termination.request(watched)");
    ASSERT_GE(request, 0);
    EXPECT_LT(request, IndexOf("reschanger.ChangeResolution(1024x768)"));
    EXPECT_LT(IndexOf("reschanger.ChangeResolution(1024x768)"), IndexOf("cursor.show(true)"));
    EXPECT_LT(IndexOf("cursor.show(true)"), IndexOf("window.destroy"));
}

TEST_F(SaverTerminationTest, ARequestDuringTheSetUpEndsTheRunAfterTheFirstFrame) {
    // Queued before the first pass, as a signal that comes while the run is set up.
    Advanced("Speed", "6");
    fake.terminateAt(0);
    Run();
    EXPECT_EQ(Frames(), 1u);
    EXPECT_EQ(loopEndedAt, 100u);
    EXPECT_TRUE(Unloaded());
}

TEST(PreviewTerminationTest, UnloadsAtTheNextTickAndLeavesTheHostAlone) {
    fake::FakePlatform fake;
    Context ctx{fake.platform()};
    const WindowId host = fake.hosts.addHost(200, 150);
    ctx.state.hostWindow = static_cast<std::int32_t>(host);
    ctx.state.preview.previewStarting = true;
    LoadPreviewForm(ctx);
    fake.terminateAt(250);
    fake.events.run();

    EXPECT_EQ(fake.clock.now(), 300u) << "the tick after the request unloads";
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_FALSE(fake.events.stalled());
    EXPECT_EQ(fake.events.timer("tmrPreview"), nullptr);
    EXPECT_EQ(fake.controls.renderer, nullptr);
    EXPECT_TRUE(fake.hosts.isWindow(host));
    EXPECT_FALSE(fake.termination.watched());
}

TEST(DialogTerminationTest, ClosesTheDialogAsCancelDoesWritingNothing) {
    fake::FakePlatform fake;
    Context ctx{fake.platform()};
    bool changed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<FrmSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A change that OK would write.
        auto* white = dialog->findChild<QCheckBox*>("chkWhite");
        ASSERT_NE(white, nullptr);
        white->click();
        changed = ctx.dialog.generalChanged;
        fake.termination.request();
    });
    // Should the request not close it, the test ends instead of hanging.
    QTimer::singleShot(10000, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the dialog is still open";
            w->close();
        }
    });
    ShowSettingsDialog(ctx);

    EXPECT_TRUE(changed);
    EXPECT_TRUE(fake.store.writes.empty());
    EXPECT_EQ(ctx.loadedForms, 0);
    EXPECT_FALSE(fake.termination.watched());
}

}  // namespace
}  // namespace vexa::test
