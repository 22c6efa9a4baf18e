// Both ways of switching: a monitor's CRTC (RandR 1.2 and later) and the whole screen (1.0, 1.1).
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/reschanger/RandrDisplay.h"
#include "core/Failure.h"
#include "tests/controls/reschanger/Probe.h"
#include "tests/support/RandrLook.h"
#include "tests/support/VncLayout.h"
#include "tests/support/XServer.h"

namespace vexa {

// Found by gtest next to RandrDisplay::Protocol.
void PrintTo(RandrDisplay::Protocol protocol, std::ostream* out);
void PrintTo(RandrDisplay::Protocol protocol, std::ostream* out) {
    *out << (protocol == RandrDisplay::Protocol::Best ? "Crtc" : "ScreenConfig");
}

namespace {

using Protocol = RandrDisplay::Protocol;
using test::XServer;

class RandrDisplayTest : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }
    XServer server_{XServer::Kind::Xvnc};
};

TEST_P(RandrDisplayTest, SwitchesToEachSizeAndBackExactly) {
    RandrDisplay display(server_.name().c_str(), GetParam());
    const DisplayMode original = display.current();
    const auto originalScreen = test::ReadScreen(server_.name());
    ASSERT_TRUE(originalScreen);
    EXPECT_EQ(original.width, 1024);
    EXPECT_EQ(original.height, 768);
    EXPECT_EQ(original.screenWidth, 1024);
    EXPECT_EQ(original.screenHeight, 768);
    EXPECT_EQ(original.screenMmWidth, originalScreen->mmWidth);
    EXPECT_GT(original.refreshMilliHz, 0);

    for (auto [w, h] : {std::pair{800, 600}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DisplayMode lower;
        lower.width = w;
        lower.height = h;
        display.change(lower);
        const DisplayMode now = display.current();
        EXPECT_TRUE(now.sameSize(w, h));
        EXPECT_EQ(now.screenWidth, w);  // the screen follows the mode
        EXPECT_EQ(now.screenHeight, h);
        EXPECT_EQ(now.refreshMilliHz, original.refreshMilliHz);
        const auto seen = test::ReadScreen(server_.name());
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->width, w);
        EXPECT_EQ(seen->height, h);
        // Where we set the screen's size ourselves, its density stays, to a millimetre's
        // rounding; through the whole-screen requests the server picks the millimetres.
        if (GetParam() == Protocol::Best) {
            EXPECT_NEAR(seen->mmWidth, originalScreen->mmWidth * w / 1024.0, 1.0);
        }

        display.change(original);
        EXPECT_EQ(test::ReadScreen(server_.name()), originalScreen);
    }
}

TEST_P(RandrDisplayTest, ASizeWithoutAModeFailsAndChangesNothing) {
    RandrDisplay display(server_.name().c_str(), GetParam());
    const auto before = test::ReadScreen(server_.name());
    DisplayMode odd;
    odd.width = 123;
    odd.height = 77;
    EXPECT_THROW(display.change(odd), Failure);
    EXPECT_EQ(test::ReadScreen(server_.name()), before);
}

INSTANTIATE_TEST_SUITE_P(Protocols, RandrDisplayTest,
                         ::testing::Values(Protocol::Best, Protocol::ScreenConfig),
                         [](const auto& param) {
                             return param.param == Protocol::Best ? "Crtc" : "ScreenConfig";
                         });

// ---- several monitors --------------------------------------------------------------------------

// Two real outputs side by side, VNC-0 at the left, VNC-1 at the right.
class TwoOutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        ASSERT_EQ(test::SetVncLayout(server_.vncSocket(), 2048, 768,
                                     {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}),
                  "");
        ASSERT_EQ(test::Outputs(server_.name()).size(), 2u);
    }
    std::string name() const { return server_.name(); }
    XServer server_{XServer::Kind::Xvnc, 2048, 768};
};

struct PrimaryCase {
    const char* name;
    const char* primary;  // the output marked primary; empty: none, the first monitor is
    const char* lowered;  // the output that must change
};

class LowerThePrimaryTest : public TwoOutputsTest,
                            public ::testing::WithParamInterface<PrimaryCase> {};

// Only the primary monitor's output changes; the other keeps its mode and place, and putting
// back what was read gives the very layout of before.
TEST_P(LowerThePrimaryTest, OnlyThePrimaryOutputChangesAndAllComesBack) {
    const PrimaryCase& c = GetParam();
    if (*c.primary) {
        ASSERT_TRUE(test::SetPrimaryOutput(name(), c.primary));
    }
    const auto before = test::Outputs(name());
    const auto screenBefore = test::ReadScreen(name());
    RandrDisplay display(name().c_str());
    const DisplayMode original = display.current();
    EXPECT_EQ(original.output, c.lowered);
    EXPECT_TRUE(original.sameSize(1024, 768));
    EXPECT_EQ(original.screenWidth, 2048);

    DisplayMode lower;
    lower.width = 800;
    lower.height = 600;
    display.change(lower);
    EXPECT_TRUE(display.current().sameSize(800, 600));
    for (const test::OutputArea& now : test::Outputs(name())) {
        SCOPED_TRACE(now.name);
        const auto was =
            std::find_if(before.begin(), before.end(), [&](auto& o) { return o.name == now.name; });
        ASSERT_NE(was, before.end());
        if (now.name == c.lowered) {
            EXPECT_EQ(now.area, (test::Area{was->area.x, was->area.y, 800, 600}));
        } else {
            EXPECT_EQ(now.area, was->area);
        }
    }

    display.change(original);
    EXPECT_EQ(test::Outputs(name()), before);
    EXPECT_EQ(test::ReadScreen(name()), screenBefore);
}

INSTANTIATE_TEST_SUITE_P(Primaries, LowerThePrimaryTest,
                         ::testing::Values(PrimaryCase{"RightMarked", "VNC-1", "VNC-1"},
                                           PrimaryCase{"LeftMarked", "VNC-0", "VNC-0"},
                                           PrimaryCase{"NoneMarked", "", "VNC-0"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The primary mark moves while the display is lowered: the saved mode still goes back to the
// output that was lowered, and the new primary is left alone.
TEST_F(TwoOutputsTest, TheLoweredOutputComesBackWhateverIsPrimaryThen) {
    ASSERT_TRUE(test::SetPrimaryOutput(name(), "VNC-1"));
    const auto before = test::Outputs(name());
    RandrDisplay display(name().c_str());
    const DisplayMode original = display.current();
    DisplayMode lower;
    lower.output = original.output;
    lower.width = 640;
    lower.height = 480;
    display.change(lower);
    ASSERT_TRUE(test::SetPrimaryOutput(name(), "VNC-0"));
    EXPECT_EQ(display.current().output, "VNC-0");
    EXPECT_TRUE(display.current("VNC-1").sameSize(640, 480));

    display.change(original);
    auto after = test::Outputs(name());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].area, before[i].area) << after[i].name;
}

// A monitor made by hand on a part of an output that another monitor shares: its mode cannot
// change without changing the other. Its own size is told, and a change fails, touching nothing.
TEST(SharedOutputTest, APrimaryMonitorOnASharedOutputIsToldAndNotSwitched) {
    XServer server(XServer::Kind::Xvnc, 2048, 768);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(test::SetMonitor(server.name(), "*L", {0, 0, 1024, 768}, "VNC-0"));
    ASSERT_TRUE(test::SetMonitor(server.name(), "R", {1024, 0, 1024, 768}));
    RandrDisplay display(server.name().c_str());
    const DisplayMode mode = display.current();
    EXPECT_TRUE(mode.sameSize(1024, 768));
    EXPECT_EQ(mode.output, "");
    const auto before = test::Outputs(server.name());
    DisplayMode lower;
    lower.width = 800;
    lower.height = 600;
    try {
        display.change(lower);
        ADD_FAILURE() << "the shared output was switched";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("L has no output of its own"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(test::Outputs(server.name()), before);
}

}  // namespace
}  // namespace vexa
