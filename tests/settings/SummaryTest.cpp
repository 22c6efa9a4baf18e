// The system summary of the Advanced page.
#include <cstring>

#include "settings/SettingsRules.h"
#include "tests/settings/DialogFixture.h"

namespace vexa::test {
namespace {

using SummaryTest = DialogTest;

// The divisor is 1024000, neither 1000000 nor 1048576, so 67108864 bytes give 65.536 and print as
// 65. The pair 1023999 and 1024000 pins the step from 0 to 1. For -1 the line must read -1, which
// tells rounding down from truncation towards zero, as that would print 0.
TEST_F(SummaryTest, MemoryLineDividesBy1024000AndRoundsDown) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {67108864, "65 MB Ram"}, {33554432, "32 MB Ram"},
        {-1, "-1 MB Ram"},       {1023999, "0 MB Ram"},
        {1024000, "1 MB Ram"},   {17179869184LL, "16777 MB Ram"}};  // 16 GiB fits
    for (const auto& [bytes, line] : cases) {
        fake.system.setTotalPhysical(bytes);
        EXPECT_EQ(Settings::SystemSummary(ctx).lines[1], line) << bytes;
    }
}

// The name hangs on planes and bits together: 1x8 is 256 color and 4x1 is 16 color. Depths without
// a name of their own, among them 1x32 and 1x15, must give Unknown color.
TEST_F(SummaryTest, ColourLineNamesTheDepth) {
    const struct {
        int planes, bits;
        const char* name;
    } cases[] = {{1, 32, "Unknown color"}, {1, 16, "16 bit color"}, {1, 24, "24 bit color"},
                 {1, 8, "256 color"},      {4, 1, "16 color"},      {1, 15, "Unknown color"},
                 {0, 0, "Unknown color"}};
    for (const auto& c : cases) {
        fake.system.deviceCaps[kPlanes] = c.planes;
        fake.system.deviceCaps[kBitsPixel] = c.bits;
        EXPECT_EQ(Settings::SystemSummary(ctx).lines[3], c.name) << c.planes << "x" << c.bits;
    }
}

// For platform 1 only the low 16 bits of the build number are printed: (4 << 24) | (10 << 16) |
// 1998 is 67766222 but shows as 1998. The extra text follows the number with no separator added
// and no trimming, hence 1381Service Pack 6, while the blanks of " A " stay.
TEST_F(SummaryTest, FirstLineRunsVersionAndBuildTogether) {
    const struct {
        std::uint32_t platform, major, minor, build;
        const char* extra;
        const char* line;
    } cases[] = {// On the 95 family the build number's high word carries the version.
                 {1, 4, 10, (4u << 24) | (10u << 16) | 1998u, "", "V4.10  (Build 1998)"},
                 {1, 4, 90, (4u << 24) | (90u << 16) | 3000u, " A ", "V4.90  (Build 3000 A )"},
                 {2, 4, 0, 1381, "Service Pack 6", "V4.0  (Build 1381Service Pack 6)"},
                 {2, 5, 1, 2600, "", "V5.1  (Build 2600)"}};
    for (const auto& c : cases) {
        fake.system.version.platformId = c.platform;
        fake.system.version.majorVersion = c.major;
        fake.system.version.minorVersion = c.minor;
        fake.system.version.buildNumber = c.build;
        // The copy below brings no terminator, so without this reset a shorter text would keep the
        // tail of the case before it.
        fake.system.version.servicePack = {};
        std::memcpy(fake.system.version.servicePack.data(), c.extra, std::strlen(c.extra));
        EXPECT_EQ(Settings::SystemSummary(ctx).lines[0], c.line);
    }
}

// The form joins the lines with CR LF, the label with LF alone, so the two are compared
// separately.
TEST_F(SummaryTest, TheLabelHoldsTheFourLines) {
    fake.system.setPlatform(1);
    fake.system.version.majorVersion = 4;
    fake.system.version.minorVersion = 10;
    fake.system.version.buildNumber = (4u << 24) | (10u << 16) | 1998u;
    fake.system.setTotalPhysical(67108864);
    fake.system.metrics[kSmCxScreen] = 800;
    fake.system.metrics[kSmCyScreen] = 600;
    fake.system.deviceCaps[kBitsPixel] = 16;
    open();
    clickTab(1);
    EXPECT_EQ(form->systemSummary(),
              "V4.10  (Build 1998)\r\n65 MB Ram\r\n800x600 resolution\r\n16 bit color");
    QLabel* info = child<QLabel>("lblInfo");
    EXPECT_EQ(info->text(), "V4.10  (Build 1998)\n65 MB Ram\n800x600 resolution\n16 bit color");
    EXPECT_TRUE(info->toolTip().startsWith("Windows 95\n"));
    // Four lines fit the frame.
    EXPECT_LE(info->geometry().bottom(), child<QWidget>("fraSys")->height());
    // The label must be at least four line spacings high, or its last line would be clipped even
    // though the label itself lies within the frame.
    EXPECT_LE(info->fontMetrics().lineSpacing() * 4, info->height());
}

TEST_F(SummaryTest, OnLinuxTheNameLeadsTheFirstLineWhereItFits) {
    fake.system.setPlatform(2);
    fake.system.systemName = "Linux";
    fake.system.version.majorVersion = 6;
    fake.system.version.minorVersion = 1;
    fake.system.version.buildNumber = 0;
    open();
    clickTab(1);
    // Only the text before the first CR, the first of the four lines, is compared.
    EXPECT_EQ(form->systemSummary().substr(0, form->systemSummary().find('\r')),
              "Linux V6.1  (Build 0)");
    EXPECT_TRUE(child<QLabel>("lblInfo")->toolTip().startsWith("Linux\nV6.1  (Build 0)\n"));
}

TEST_F(SummaryTest, OnLinuxALongFirstLineGoesWithoutTheName) {
    fake.system.setPlatform(2);
    fake.system.systemName = "Linux";
    fake.system.version.majorVersion = 6;
    fake.system.version.minorVersion = 1;
    fake.system.version.buildNumber = 0;
    const char extra[] = "-28-amd64 #1 SMP PREEMPT_DYNAMIC";
    // The terminator of the literal is left out of the copy, so the text ends where the fixture's
    // own bytes go on.
    std::memcpy(fake.system.version.servicePack.data(), extra, sizeof extra - 1);
    open();
    clickTab(1);
    EXPECT_EQ(form->systemSummary().substr(0, form->systemSummary().find('\r')),
              std::string("V6.1  (Build 0") + extra + ")");
}

}  // namespace
}  // namespace vexa::test
