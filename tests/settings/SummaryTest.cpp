// The system summary of the Advanced page.
#include <cstring>

#include "settings/SettingsRules.h"
#include "tests/settings/DialogFixture.h"

namespace vexa::test {
namespace {

using SummaryTest = DialogTest;

TEST_F(SummaryTest, MemoryLineDividesBy1024000AndRoundsDown) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {67108864, "65 MB Ram"}, {33554432, "32 MB Ram"},
        {-1, "-1 MB Ram"},       {1023999, "0 MB Ram"},
        {1024000, "1 MB Ram"},   {17179869184LL, "16777 MB Ram"}};  // 16 GiB fits
    for (const auto& [bytes, line] : cases) {
        fake.system.setTotalPhysical(bytes);
        EXPECT_EQ(settings::SystemSummary(ctx).lines[1], line) << bytes;
    }
}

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
        EXPECT_EQ(settings::SystemSummary(ctx).lines[3], c.name) << c.planes << "x" << c.bits;
    }
}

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
        fake.system.version.servicePack = {};
        std::memcpy(fake.system.version.servicePack.data(), c.extra, std::strlen(c.extra));
        EXPECT_EQ(settings::SystemSummary(ctx).lines[0], c.line);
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

// Each of the four lines keeps rows of its own: no row holds the end of one line and the start of
// the next, and an ellipsis ends only a line too long for the rows left to it. With a release as
// long as a kernel release can be, the first line gives rows up, and the resolution and colour
// lines stay whole.
TEST_F(SummaryTest, EachLineKeepsRowsOfItsOwn) {
    // Capitals, the widest letters, in the 64 characters a release can have.
    const std::string longest = "6.1.0-18-AMD64-WORKSTATION.MAXIMUM.MEMORY.WINDOW.MANAGER.HOMEWOR";
    ASSERT_EQ(longest.size(), 64u);
    for (const std::string& release : {std::string("6.1.0-18-amd64"), longest}) {
        SCOPED_TRACE(release);
        fake.system.setPlatform(2);
        fake.system.systemName = "Linux";
        fake.system.version.majorVersion = 6;
        fake.system.version.minorVersion = 1;
        fake.system.version.buildNumber = 0;
        fake.system.version.servicePack = {};
        std::memcpy(fake.system.version.servicePack.data(), release.data() + 5, release.size() - 5);
        fake.system.setTotalPhysical(8LL * 1024 * 1024 * 1024);
        fake.system.metrics[kSmCxScreen] = 1024;
        fake.system.metrics[kSmCyScreen] = 768;
        fake.system.deviceCaps[kBitsPixel] = 24;
        open();
        clickTab(1);
        QLabel* info = child<QLabel>("lblInfo");
        const QFontMetrics fm(info->font());
        const QStringList rows = info->text().split('\n');
        const int rowsRoom = info->height() / fm.lineSpacing();
        ASSERT_GE(rowsRoom, 4);
        EXPECT_LE(rows.size(), rowsRoom) << info->text().toStdString();
        for (const QString& row : rows) {
            EXPECT_LE(fm.horizontalAdvance(row), info->width()) << row.toStdString();
        }
        const QStringList lines = QString::fromStdString(form->systemSummary()).split("\r\n");
        ASSERT_EQ(lines.size(), 4);
        const bool overflows = release == longest;
        if (overflows) {
            // The first line needs more rows than the three other lines leave it.
            ASSERT_GT(fm.horizontalAdvance(lines[0]), (rowsRoom - 3) * info->width());
        }
        // The rows, in order, make up each line whole, or the start of it and an ellipsis.
        qsizetype r = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString gathered;
            bool whole = false, cut = false;
            while (r < rows.size() && !whole && !cut) {
                gathered += rows[r++];
                whole = gathered == lines[i];
                for (const QString& mark : {QString(QChar(0x2026)), QString("...")}) {
                    if (!whole && gathered.endsWith(mark) &&
                        lines[i].startsWith(gathered.chopped(mark.size())))
                        cut = true;
                }
                if (!whole && !cut) {
                    ASSERT_TRUE(lines[i].startsWith(gathered))
                        << "row " << r << " \"" << rows[r - 1].toStdString()
                        << "\" does not belong to line " << i + 1 << " \"" << lines[i].toStdString()
                        << "\"";
                }
            }
            EXPECT_TRUE(whole || cut) << "line " << i + 1 << " has no rows";
            EXPECT_EQ(cut, overflows && i == 0) << "line " << i + 1;
        }
        EXPECT_EQ(r, rows.size()) << "rows beyond the four lines";
        form.reset();
    }
}

}  // namespace
}  // namespace vexa::test
