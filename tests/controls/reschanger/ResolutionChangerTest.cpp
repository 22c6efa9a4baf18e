// The resolution control against a real RandR server (Xvnc offers 800x600 and 640x480).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "controls/reschanger/RandrDisplay.h"
#include "controls/reschanger/RandrFactory.h"
#include "core/Failure.h"
#include "tests/controls/reschanger/Probe.h"
#include "tests/support/XServer.h"

namespace vexa {
namespace {

using test::ReadScreen;
using test::ScreenSize;
using test::XServer;

// Gives each test its own Xvnc server at 1024x768. The display is exported before a test creates
// its control, because the factory takes no display name.
class ResolutionChangerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        server_.exportDisplay();
        const auto size = ReadScreen(server_.name());
        ASSERT_TRUE(size);
        // Keeps the millimetres as well as the pixels, so comparing with original_ also checks the
        // physical size.
        original_ = *size;
        ASSERT_EQ(original_.width, 1024);
        ASSERT_EQ(original_.height, 768);
    }
    // Runs after the test body's locals are gone, so a control left lowered has been destroyed by
    // now. Unreaped guardians count too: the control must have waited for its guardian, not merely
    // let it end.
    void TearDown() override { EXPECT_TRUE(test::GuardiansOf(getpid()).empty()); }

    XServer server_{XServer::Kind::Xvnc};
    ScreenSize original_;
};

TEST_F(ResolutionChangerTest, ReadsTheServersSize) {
    auto changer = CreateRandrResolutionChanger();
    EXPECT_EQ(changer->CurrentWidth(), 1024);
    EXPECT_EQ(changer->CurrentHeight(), 768);
}

TEST_F(ResolutionChangerTest, LowersAndRestoresEachSaverSize) {
    struct Size {
        int width, height;
    };
    // Each round makes a new control and depends on the previous round having restored the
    // display, since the control takes the size it finds as the one to go back to.
    for (Size lowered : {Size{800, 600}, Size{640, 480}}) {
        SCOPED_TRACE(std::to_string(lowered.width) + "x" + std::to_string(lowered.height));
        auto changer = CreateRandrResolutionChanger();
        // Read through a separate connection before lowering, to compare with the rate afterwards.
        const long refresh = RandrDisplay(nullptr).current().refreshMilliHz;
        changer->ChangeResolution(lowered.width, lowered.height);
        const auto shown = ReadScreen(server_.name());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, lowered.width);
        EXPECT_EQ(shown->height, lowered.height);
        EXPECT_EQ(changer->CurrentWidth(), lowered.width);
        EXPECT_EQ(changer->CurrentHeight(), lowered.height);
        // The refresh rate stays, and the guardian watches while the display is lowered.
        EXPECT_EQ(RandrDisplay(nullptr).current().refreshMilliHz, refresh);
        EXPECT_EQ(test::GuardiansOf(getpid()).size(), 1u);

        changer->ChangeResolution(1024, 768);
        // The screen comes back as it was, physical size included; the guardian is let go.
        EXPECT_EQ(ReadScreen(server_.name()), original_);
        EXPECT_EQ(changer->CurrentWidth(), 1024);
        EXPECT_TRUE(test::GuardiansOf(getpid()).empty());
    }
}

TEST_F(ResolutionChangerTest, ASizeTheDisplayCannotShowFailsAndChangesNothing) {
    struct Size {
        int width, height;
    };
    // Both dimensions have to match one mode: 1024x600 has a valid width only, and 600x800 is a
    // valid size turned round. The others are zero, negative or far too large.
    for (Size impossible : {Size{123, 77}, Size{1024, 600}, Size{600, 800}, Size{0, 600},
                            Size{800, -1}, Size{40000, 30000}}) {
        SCOPED_TRACE(std::to_string(impossible.width) + "x" + std::to_string(impossible.height));
        auto changer = CreateRandrResolutionChanger();
        try {
            changer->ChangeResolution(impossible.width, impossible.height);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::Resolution);
        }
        EXPECT_EQ(ReadScreen(server_.name()), original_);
        // A change that fails from the original size must not leave a guardian running, as there
        // is nothing to put back.
        EXPECT_TRUE(test::GuardiansOf(getpid()).empty());
        // The control still works after the failure.
        changer->ChangeResolution(800, 600);
        changer->ChangeResolution(1024, 768);
        EXPECT_EQ(ReadScreen(server_.name()), original_);
    }
}

// The size to restore is the one from before the first change. After 800x600, a refused 123x77 and
// then 640x480, destroying the control must give 1024x768, not 800x600.
TEST_F(ResolutionChangerTest, AFailedChangeWhileLoweredKeepsTheOriginalToRestore) {
    auto changer = CreateRandrResolutionChanger();
    changer->ChangeResolution(800, 600);
    EXPECT_THROW(changer->ChangeResolution(123, 77), Failure);
    EXPECT_EQ(ReadScreen(server_.name())->width, 800);
    changer->ChangeResolution(640, 480);
    changer.reset();
    EXPECT_EQ(ReadScreen(server_.name()), original_);
}

TEST_F(ResolutionChangerTest, DestroyingTheControlWhileLoweredRestoresTheDisplay) {
    {
        auto changer = CreateRandrResolutionChanger();
        changer->ChangeResolution(640, 480);
        ASSERT_EQ(ReadScreen(server_.name())->width, 640);
    }
    EXPECT_EQ(ReadScreen(server_.name()), original_);
    // Searches by display among all processes, so a guardian that is no longer our child would be
    // found as well.
    EXPECT_TRUE(test::GuardiansFor(server_.name()).empty());
}

// Xlib's default answer to a lost connection is to exit the process, which would end the whole
// test program; the control has to turn it into a Failure instead.
TEST_F(ResolutionChangerTest, ALostServerIsAFailureNotTheEndOfTheProcess) {
    auto changer = CreateRandrResolutionChanger();
    // Lowered first, so that the control has a size to restore and a guardian running when the
    // server dies.
    changer->ChangeResolution(800, 600);
    server_.kill();
    EXPECT_THROW(changer->CurrentWidth(), Failure);
    EXPECT_THROW(changer->ChangeResolution(1024, 768), Failure);
    // Nothing left to restore on: the control and its guardian give up without hanging.
    changer.reset();
    EXPECT_TRUE(test::GuardiansOf(getpid()).empty());
}

// Uses no fixture, as no server is wanted. Creating the control must succeed without a display;
// the failure comes with the first call that needs one.
TEST(ResolutionChangerWithoutDisplay, MakingTheControlWorksAndItsCallsFail) {
    const char* saved = std::getenv("DISPLAY");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string before = saved ? saved : "";
    setenv("DISPLAY", ":-1", 1);  // no such display
    auto changer = CreateRandrResolutionChanger();
    ASSERT_TRUE(changer);
    try {
        changer->CurrentWidth();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::Resolution);
    }
    EXPECT_THROW(changer->ChangeResolution(800, 600), Failure);
    // Later tests in this process share the environment. A variable that was unset is removed
    // again rather than left empty, which is a different state.
    if (saved) setenv("DISPLAY", before.c_str(), 1);
    else unsetenv("DISPLAY");
}

// Here the server, not the requested size, is the obstacle: 800x600 works on Xvnc in the tests
// above but has no mode on this screen. Reading the size still works, and the refused change must
// leave it at 1024x768.
TEST(ResolutionChangerOnAFixedScreen, XvfbsOneModeCannotBeLowered) {
    XServer server(XServer::Kind::Xvfb);
    ASSERT_TRUE(server.started()) << server.error();
    server.exportDisplay();
    auto changer = CreateRandrResolutionChanger();
    EXPECT_EQ(changer->CurrentWidth(), 1024);
    EXPECT_EQ(changer->CurrentHeight(), 768);
    EXPECT_THROW(changer->ChangeResolution(800, 600), Failure);
    const auto size = ReadScreen(server.name());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1024);
    EXPECT_EQ(size->height, 768);
}

}  // namespace
}  // namespace vexa
