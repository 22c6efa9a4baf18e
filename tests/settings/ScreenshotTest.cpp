// The four pages drawn on a real X server: each saved as a PNG in the build folder, and every
// control inside its container with its text unclipped.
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

#include "platform/fake/FakePlatform.h"
#include "settings/SettingsForm.h"
#include "tests/support/XServer.h"

namespace vexa::test {
namespace {

struct Page {
    int tab;
    const char* file;
};
void PrintTo(const Page& p, std::ostream* os) { *os << p.file; }

class ScreenshotTest : public ::testing::TestWithParam<Page> {};

// Why a control would not show its whole text; empty when it does.
std::string Clipped(QWidget* w) {
    QString text;
    int room = w->width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap()) {
            const QRect need = l->fontMetrics().boundingRect(l->rect(), Qt::TextWordWrap, l->text());
            return need.height() > l->height() ? "wrapped text too tall" : "";
        }
        text = l->text().split('\n').first();
        for (const QString& line : l->text().split('\n')) {
            if (l->fontMetrics().horizontalAdvance(line) > l->fontMetrics().horizontalAdvance(text))
                text = line;
        }
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        const int need = b->fontMetrics().horizontalAdvance(b->text()) + 8;
        return need > room ? "button narrower than its text" : "";
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        return w->sizeHint().width() > room ? "box narrower than its caption" : "";
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->sizeHint().width() > room ? "list narrower than its longest item" : "";
    } else {
        return "";
    }
    return w->fontMetrics().horizontalAdvance(text) > room ? "text wider than its box" : "";
}

TEST_P(ScreenshotTest, PageIsTidy) {
    fake::FakePlatform fake;
    fake.display.twipsPerPixel =
        static_cast<float>(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch());
    // What a Linux machine reports.
    fake.system.setPlatform(2);
    fake.system.systemName = "Linux";
    fake.system.version.majorVersion = 6;
    fake.system.version.minorVersion = 1;
    fake.system.setTotalPhysical(8LL * 1024 * 1024 * 1024);
    Context ctx(fake.platform());
    auto form = std::make_unique<FrmSettings>(ctx);
    form->Form_Load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabBar* bar = form->tabs().tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(GetParam().tab).center());
    ASSERT_EQ(form->tabs().currentTab(), GetParam().tab);
    QTest::qWait(100);

    const QImage shot = form->grab().toImage();
    ASSERT_TRUE(shot.save(GetParam().file));
    EXPECT_EQ(shot.size(), form->size() * shot.devicePixelRatio());

    // Every visible control lies inside its container and shows its whole text.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form.get()) || w->objectName().isEmpty() || !w->parentWidget()) continue;
        if (w->objectName() == "qt_tabwidget_tabbar") continue;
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
                             return f.substr(9, f.size() - 13);
                         });

}  // namespace
}  // namespace vexa::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return RUN_ALL_TESTS();
    }
    vexa::test::XServer server;
    if (!vexa::test::UseForThisProcess(server)) return 1;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
