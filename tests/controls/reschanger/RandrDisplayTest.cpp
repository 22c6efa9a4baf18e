// Both ways of switching: a monitor's CRTC (RandR 1.2 and later) and the whole screen (1.0, 1.1).
#include <gtest/gtest.h>

#include "controls/reschanger/RandrDisplay.h"
#include "core/Failure.h"
#include "tests/controls/reschanger/Probe.h"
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

}  // namespace
}  // namespace vexa
