// The four pages drawn on a real X server: each saved as a PNG in the build folder, and every
// control inside its container with its text unclipped.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "context/Context.h"
#include "platform/SystemQueries.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/LinuxSystemQueries.h"
#include "settings/FrmSettings.h"
#include "tests/support/XServer.h"

namespace vexa::test {
namespace {

struct Page {
    // Index of the tab, counted from 0.
    int tab;
    // Name of the PNG, relative to the working directory. The test's name is cut from it, so it
    // has to start with "settings-" and end in ".png".
    const char* file;
};
void PrintTo(const Page& p, std::ostream* os) { *os << p.file; }

class ScreenshotTest : public ::testing::TestWithParam<Page> {};

// Why a control would not show its whole text; empty when it does.
std::string Clipped(QWidget* w) {
    // Filled in just for labels that do not wrap; the other kinds of control return from their own
    // branch.
    QString text;
    int room = w->width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap()) {
            // A wrapped label can grow downwards, so the text is laid out at the label's width and
            // its height is compared.
            const QRect need =
                l->fontMetrics().boundingRect(l->rect(), Qt::TextWordWrap, l->text());
            return need.height() > l->height() ? "wrapped text too tall" : "";
        }
        // Looks for the widest line, since that one decides whether the label is wide enough.
        // split() returns at least one element even for an empty text, so first() is valid.
        text = l->text().split('\n').first();
        for (const QString& line : l->text().split('\n')) {
            if (l->fontMetrics().horizontalAdvance(line) > l->fontMetrics().horizontalAdvance(text))
                text = line;
        }
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        // Leaves 8 pixels beyond the bare text: a caption 60 pixels wide needs a button of at
        // least 68.
        const int need = b->fontMetrics().horizontalAdvance(b->text()) + 8;
        return need > room ? "button narrower than its text" : "";
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The size hint includes the tick or radio mark beside the caption, which the text width
        // alone would miss.
        return w->sizeHint().width() > room ? "box narrower than its caption" : "";
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->sizeHint().width() > room ? "list narrower than its longest item" : "";
    } else {
        // Other kinds of widget are not measured and count as unclipped.
        return "";
    }
    return w->fontMetrics().horizontalAdvance(text) > room ? "text wider than its box" : "";
}

TEST_P(ScreenshotTest, PageIsTidy) {
    fake::FakePlatform fake;
    // An inch has 1440 twips, so a screen of 96 dots per inch gives 15 twips per pixel. Taking the
    // real screen's value makes the layout match the fonts it is drawn with.
    fake.display.twipsPerPixel =
        static_cast<float>(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch());
    // What a Linux machine reports.
    fake.system.setPlatform(2);
    fake.system.systemName = "Linux";
    x11::ParseKernelRelease("6.1.0-18-amd64", fake.system.version);  // a stock Debian 12
    fake.system.metrics[kSmCxScreen] = 1920;
    fake.system.metrics[kSmCyScreen] = 1080;
    fake.system.setTotalPhysical(8LL * 1024 * 1024 * 1024);
    Context ctx(fake.platform());
    // Declared after the context and the fake platform, so the form is destroyed before the
    // objects it works with.
    auto form = std::make_unique<FrmSettings>(ctx);
    form->Form_Load();
    form->show();
    // Clicks and drawing need a window that is really on the screen, so the test stops here if it
    // does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabBar* bar = form->tabs().tabBar();
    // A real click in the middle of the tab, so the page changes by the same path as for a user.
    // The check after it keeps a missed click from saving the wrong page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(GetParam().tab).center());
    ASSERT_EQ(form->tabs().currentTab(), GetParam().tab);
    // Gives the new page time to be laid out and painted before it is captured.
    QTest::qWait(100);

    const QImage shot = form->grab().toImage();
    ASSERT_TRUE(shot.save(GetParam().file));
    // The image is measured in device pixels: at a ratio of 2, a form of 400 by 300 gives 800 by
    // 600.
    EXPECT_EQ(shot.size(), form->size() * shot.devicePixelRatio());

    // Every visible control lies inside its container and shows its whole text.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Controls on the other tabs are hidden with their page and skipped. Widgets without a
        // name are skipped as well, such as the helpers Qt creates inside its own controls.
        if (!w->isVisibleTo(form.get()) || w->objectName().isEmpty() || !w->parentWidget())
            continue;
        // Qt creates and places this bar itself, so it is not one of the form's controls.
        if (w->objectName() == "qt_tabwidget_tabbar") continue;
        // geometry() is given in the parent's coordinates, so it is compared with the parent's
        // rect(), which starts at 0, 0.
        const QRect inside = w->parentWidget()->rect();
        EXPECT_TRUE(inside.contains(w->geometry()))
            << w->objectName().toStdString() << " leaves "
            << w->parentWidget()->objectName().toStdString();
        const std::string clipped = Clipped(w);
        EXPECT_TRUE(clipped.empty()) << w->objectName().toStdString() << ": " << clipped;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ScreenshotTest,
                         ::testing::Values(Page{0, "settings-general.png"},
                                           Page{1, "settings-advanced.png"},
                                           Page{2, "settings-support.png"},
                                           Page{3, "settings-about.png"}),
                         [](const auto& p) {
                             std::string f = p.param.file;
                             // Drops the 9 characters of "settings-" and the 4 of ".png":
                             // "settings-general.png" has 20 characters, and 20 less 13 leaves the
                             // 7 of "general".
                             return f.substr(9, f.size() - 13);
                         });

// System Info with the kernel releases of stock Debian, Ubuntu and Fedora kernels and large
// screens: every line is shown whole, each row no wider than the label and all rows within its
// height, measured with the label's own font.
struct Machine {
    // Must contain a hyphen, because the test cuts the text from the first one on.
    const char* release;
    int width, height;
    // Physical memory in bytes.
    std::int64_t memory;
    const char* shot;  // saved as this PNG when not empty
};
void PrintTo(const Machine& m, std::ostream* os) {
    *os << m.release << ", " << m.width << "x" << m.height;
}

class SystemInfoTest : public ::testing::TestWithParam<Machine> {};

TEST_P(SystemInfoTest, EveryLineIsReadableWhole) {
    const Machine& m = GetParam();
    fake::FakePlatform fake;
    fake.display.twipsPerPixel =
        static_cast<float>(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch());
    fake.system.systemName = "Linux";
    x11::ParseKernelRelease(m.release, fake.system.version);
    fake.system.metrics[kSmCxScreen] = m.width;
    fake.system.metrics[kSmCyScreen] = m.height;
    fake.system.deviceCaps[kBitsPixel] = 24;
    fake.system.setTotalPhysical(m.memory);
    Context ctx(fake.platform());
    auto form = std::make_unique<FrmSettings>(ctx);
    form->Form_Load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabBar* bar = form->tabs().tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(form->tabs().currentTab(), 1);
    QTest::qWait(50);
    // An empty name starts with the terminating zero, so no picture is saved for it.
    if (*m.shot) {
        ASSERT_TRUE(form->grab().save(m.shot));
    }

    auto* info = form->findChild<QLabel*>("lblInfo");
    auto* frame = form->findChild<QGroupBox*>("fraSys");
    // findChild returns null when no widget of that type has the name; stopping here keeps the
    // lines below from using a null pointer.
    ASSERT_TRUE(info && frame);
    EXPECT_TRUE(frame->rect().contains(info->geometry()));
    EXPECT_TRUE(frame->parentWidget()->rect().contains(frame->geometry()));
    const QFontMetrics fm(info->font());
    const QStringList rows = info->text().split('\n');
    for (const QString& row : rows) {
        EXPECT_LE(fm.horizontalAdvance(row), info->width()) << '"' << row.toStdString() << '"';
    }
    // Height is rows times line spacing: six rows at 15 pixels need 90.
    EXPECT_LE(static_cast<int>(rows.size()) * fm.lineSpacing(), info->height())
        << info->text().toStdString();
    // The rows hold the four lines exactly, nothing cut: the release's own text is among them.
    QString lines = QString::fromStdString(form->systemSummary());
    // The summary separates its lines with "\r\n" and the label its rows with "\n". With the
    // breaks taken out both must be equal, so breaking a long line may neither drop nor add a
    // character, not even a space.
    lines.remove("\r\n");
    EXPECT_EQ(rows.join("").toStdString(), lines.toStdString());
    const std::string release = m.release;
    // For "6.1.0-18-amd64" this is "-18-amd64". The closing bracket is added to the search, so the
    // release must be shown right to its end.
    const std::string tail = release.substr(release.find('-'));
    EXPECT_NE(rows.join("").toStdString().find(tail + ")"), std::string::npos);
    EXPECT_TRUE(rows.join("").contains(QString("%1x%2 resolution").arg(m.width).arg(m.height)));
    for (const QString& line : QString::fromStdString(form->systemSummary()).split("\r\n")) {
        // The tooltip is searched for the line without its leading "Linux ", which is 6 characters
        // long.
        const QString plain = line.startsWith("Linux ") ? line.mid(6) : line;
        EXPECT_TRUE(info->toolTip().contains(plain)) << plain.toStdString();
    }
}

// The LL suffix keeps the product in 64 bits; 4 GiB and more would not fit in 32.
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
INSTANTIATE_TEST_SUITE_P(
    Releases, SystemInfoTest,
    ::testing::Values(
        // Debian
        Machine{"6.1.0-18-amd64", 1920, 1080, 8 * kGiB, ""},
        Machine{"6.1.0-28-cloud-amd64", 2560, 1440, 4 * kGiB, ""},
        Machine{"6.1.0-21-rt-amd64", 3840, 2160, 16 * kGiB, ""},
        Machine{"5.10.0-30-amd64", 1366, 768, 2 * kGiB, ""},
        Machine{"6.1.0-18-arm64", 1280, 1024, 4 * kGiB, ""},
        Machine{"6.12.12-amd64", 2560, 1080, 16 * kGiB, ""},  // Debian 13 names no ABI
        // Ubuntu
        Machine{"6.8.0-45-generic", 7680, 4320, 64 * kGiB, "settings-sysinfo-ubuntu.png"},
        Machine{"5.15.0-122-generic", 5120, 2880, 32 * kGiB, ""},
        Machine{"6.8.0-1015-azure", 1024, 768, 1 * kGiB, ""},
        Machine{"6.5.0-1027-oem", 3440, 1440, 16 * kGiB, ""},
        Machine{"6.8.0-1012-raspi", 1920, 1200, 8 * kGiB, ""},
        Machine{"6.8.0-45-lowlatency", 7680, 4320, 128 * kGiB, ""},
        Machine{"5.15.153.1-microsoft-standard-WSL2", 3840, 2160, 32 * kGiB,
                "settings-sysinfo-wsl.png"},  // Ubuntu on WSL
        // Fedora
        Machine{"6.11.4-301.fc41.x86_64", 7680, 4320, 256 * kGiB, "settings-sysinfo-fedora.png"},
        Machine{"6.10.12-200.fc40.x86_64", 3840, 2160, 32 * kGiB, ""},
        Machine{"6.11.4-301.fc41.aarch64", 2560, 1600, 8 * kGiB, ""},
        Machine{"6.8.5-301.fc40.x86_64", 1920, 1080, 16 * kGiB, ""}),
    [](const auto& p) {
        // GoogleTest takes just letters, digits and underscores in a name, so "6.1.0-18-amd64" at
        // 1920 becomes "6_1_0_18_amd64_1920". The cast is needed because isalnum is undefined for
        // negative values.
        std::string name;
        for (char c : std::string(p.param.release))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(p.param.width);
    });

}  // namespace
}  // namespace vexa::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return RUN_ALL_TESTS();
    }
    // QApplication connects to the display when it is constructed, so the server has to be ready
    // first. Being declared first, it also outlives the application.
    vexa::test::XServer server;
    // Without a usable server the program ends with 1 before a test runs, so the run counts as
    // failed, not skipped.
    if (!vexa::test::UseForThisProcess(server)) return 1;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
