#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "context/Context.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/DesktopShell.h"
#include "platform/x11/DisplayWatch.h"
#include "platform/x11/QtMessageBox.h"
#include "settings/FrmSettings.h"
#include "tests/platform/x11/X11TestEnv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Named.h"
#include "tests/support/WaitStatus.h"
#include "tests/support/XServer.h"

namespace vexa::x11 {
namespace {

using namespace std::chrono_literals;

// Catches what the shell hands to the desktop, instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the slot by its name, so the text catchUrl has to match the slot below; the
    // compiler does not check it.
    UrlCatcher() {
        for (const char* scheme : {"https", "mailto", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "catchUrl");
    }
    // Handlers are registered for the whole process, so they are withdrawn here and later tests do
    // not find them.
    ~UrlCatcher() override {
        for (const char* scheme : {"https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<QUrl> urls;
public slots:
    void catchUrl(const QUrl& url) { urls.push_back(url); }
};

struct ShellFixture : ::testing::Test {
    test::TempFolder folder;
    // Taken when the fixture is built, before SetUp moves away. TearDown goes back before folder
    // is destroyed, so the process is not left in a removed folder.
    std::filesystem::path old = std::filesystem::current_path();
    void SetUp() override { std::filesystem::current_path(folder.path()); }
    void TearDown() override { std::filesystem::current_path(old); }
};

TEST_F(ShellFixture, BareFileNameResolvesAgainstTheCurrentFolder) {
    test::WriteWholeFile(folder.path().string() + "/vexascr.hlp", "help");
    const QUrl url = ShellTargetUrl("vexascr.hlp");
    ASSERT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile());
    // Both sides are made canonical, so a temporary folder reached through a link still compares
    // equal.
    EXPECT_EQ(std::filesystem::canonical(url.toLocalFile().toStdString()),
              std::filesystem::canonical(folder.path().string() + "/vexascr.hlp"));
}

TEST_F(ShellFixture, MissingFilesAndCommandLinesOpenNothing) {
    DesktopShell shell;
    const std::string marker = folder.path().string() + "/ran";
    // The file named first does not exist in this fresh folder. The last four would each create
    // marker if a shell ran them: directly, through sh -c, after a semicolon or in a command
    // substitution.
    for (std::string target :
         {std::string("vexascr.hlp"), std::string(""), "touch " + marker,
          "sh -c 'touch " + marker + "'", "; touch " + marker, "$(touch " + marker + ")"}) {
        EXPECT_FALSE(ShellTargetUrl(target).isValid()) << target;
        EXPECT_FALSE(shell.open(target)) << target;
    }
    // A command started in the background would need a moment to create marker, so the check does
    // not come at once.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "something ran a command line";
}

TEST_F(ShellFixture, UrlsAreHandedOverAsUrls) {
    struct Case {
        const char* target;
        const char* scheme;
    };
    for (Case c : {Case{"https://www.example.org/vexa", "https"},
                   Case{"mailto:support@example.org?Subject=Vexa Screen Saver", "mailto"},
                   Case{"file:///etc/hostname", "file"}}) {
        const QUrl url = ShellTargetUrl(c.target);
        ASSERT_TRUE(url.isValid()) << c.target;
        EXPECT_EQ(url.scheme().toStdString(), c.scheme);
    }
    EXPECT_TRUE(ShellTargetUrl("C:").isEmpty()) << "one letter is a drive, not a scheme";
}

// Without xdg-open on the PATH, QDesktopServices hands the URL over.
TEST_F(ShellFixture, OpenHandsTheUrlToTheDesktop) {
    test::WriteWholeFile(folder.path().string() + "/vexascr.hlp", "help");
    test::ScopedEnv path("PATH", folder.path().c_str());
    UrlCatcher catcher;
    DesktopShell shell;
    EXPECT_TRUE(shell.open("https://www.example.org/vexa"));
    EXPECT_TRUE(shell.open("mailto:support@example.org?Subject=Vexa Screen Saver"));
    EXPECT_TRUE(shell.open("vexascr.hlp"));
    ASSERT_EQ(catcher.urls.size(), 3u);
    EXPECT_EQ(catcher.urls[0].toString().toStdString(), "https://www.example.org/vexa");
    EXPECT_EQ(catcher.urls[1].path().toStdString(), "support@example.org");
    EXPECT_EQ(catcher.urls[1].query(QUrl::FullyDecoded).toStdString(), "Subject=Vexa Screen Saver");
    EXPECT_EQ(std::filesystem::canonical(catcher.urls[2].toLocalFile().toStdString()),
              std::filesystem::canonical(folder.path().string() + "/vexascr.hlp"));
}

// A folder's name is bytes: one that is not UTF-8 (0xFF), and names with blanks, line breaks,
// shell metacharacters or letters beyond ASCII, reach the desktop as a file URL that carries
// exactly those bytes, and nothing is run.
TEST_F(ShellFixture, EveryFolderNameReachesTheDesktopAsItsBytes) {
    const std::string here = folder.path().string();
    const std::string marker = here + "/ran";
    // No xdg-open on the PATH: the desktop's own handler, caught here, gets the URL.
    test::ScopedEnv path("PATH", here.c_str());
    UrlCatcher catcher;
    DesktopShell shell;
    for (const std::string& name :
         {std::string("x\xFFy"), std::string("\xC3\xBC"), std::string("a b"),
          std::string("new\nline"), std::string("$(touch ran)"),
          std::string("`touch ran`;'\"%41")}) {
        SCOPED_TRACE(name);
        const std::string inside = here + "/" + name;
        std::filesystem::create_directory(std::filesystem::path(inside));
        test::WriteWholeFile(inside + "/vexascr.hlp", "help");
        const std::string wanted = inside + "/vexascr.hlp";
        for (const bool relative : {false, true}) {
            // The bare name from inside the folder, as Help first tries it.
            if (relative) std::filesystem::current_path(std::filesystem::path(inside));
            const QUrl url = ShellTargetUrl(relative ? "vexascr.hlp" : wanted);
            std::filesystem::current_path(folder.path());
            ASSERT_TRUE(url.isValid()) << "relative " << relative;
            EXPECT_TRUE(url.isLocalFile());
            EXPECT_EQ(
                QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme)).toStdString(),
                "//" + wanted)
                << url.toEncoded().toStdString();
        }
        catcher.urls.clear();
        EXPECT_TRUE(shell.open(wanted));
        ASSERT_EQ(catcher.urls.size(), 1u);
        EXPECT_EQ(QByteArray::fromPercentEncoding(catcher.urls[0].toEncoded(QUrl::RemoveScheme))
                      .toStdString(),
                  "//" + wanted);
    }
    // One that is missing, whatever its bytes, opens nothing.
    EXPECT_FALSE(ShellTargetUrl(here + "/x\xFEy/vexascr.hlp").isValid());
    EXPECT_FALSE(ShellTargetUrl(std::string("vexascr.hlp\0.txt", 16)).isValid());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "something ran a command line";
}

// A stand-in for xdg-open, first on the PATH: it notes each argument it is given on a line of
// its log, then does what the case says.
class StandInOpener {
public:
    explicit StandInOpener(const std::string& body) {
        const std::string script = bin_.path().string() + "/xdg-open";
        test::WriteWholeFile(script,
                             "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log() + "'\n" + body + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::string log() const { return bin_.path().string() + "/log"; }
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        if (!std::filesystem::exists(log())) return lines;
        std::istringstream in(test::ReadWholeFile(log()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string folder() const { return bin_.path().string(); }

private:
    test::TempFolder bin_;
    test::ScopedEnv path_{"PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str()};
};

// What xdg-open's end says is what open() says: an error (nothing handles the file's type), or
// an end by a signal, is no success. An opener that keeps running shows the file, and open()
// does not wait for its end.
struct OpenerCase {
    const char* name;
    const char* body;
    bool opens;
};
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class OpenerTest : public ShellFixture, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(OpenerTest, ItsEndIsTheAnswer) {
    const OpenerCase& c = GetParam();
    test::WriteWholeFile(folder.path().string() + "/vexascr.hlp", "help");
    const std::string pidFile = folder.path().string() + "/pid";
    StandInOpener opener(std::string("echo $$ > '") + pidFile + "'\n" + c.body);
    DesktopShell shell;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(shell.open("vexascr.hlp"), c.opens);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "open() waited for the viewer";
    const QUrl url = QUrl::fromLocalFile(
        QDir::cleanPath(QString::fromStdString(folder.path().string() + "/vexascr.hlp")));
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{url.toEncoded().toStdString()});
    // A viewer still running (a child not yet collected, so its number is still its own) is
    // ended here.
    if (std::filesystem::exists(pidFile)) {
        const pid_t pid = std::stoi(test::ReadWholeFile(pidFile));
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Openers, OpenerTest,
    ::testing::Values(OpenerCase{"Opens", "exit 0", true}, OpenerCase{"Fails", "exit 1", false},
                      OpenerCase{"NothingHandlesTheType", "exit 3", false},
                      OpenerCase{"FailsAfterAWhile", "sleep 0.3; exit 4", false},
                      OpenerCase{"KilledBySignal", "kill -KILL $$", false},
                      OpenerCase{"KeepsRunning", "exec sleep 30", true}),
    test::Named());

// Help with an opener that cannot show the file: every place is tried, and the user is told.
TEST_F(ShellFixture, HelpWithAFailingOpenerTriesEveryPlaceAndSaysSo) {
    const std::string bin = folder.path().string() + "/bin";
    std::filesystem::create_directories(bin);
    for (const std::string& place : {folder.path().string(), bin})
        test::WriteWholeFile(place + "/vexascr.hlp", "help");
    StandInOpener opener("exit 1");
    fake::FakePlatform fake;
    fake.process.folder = bin;
    DesktopShell shell;
    Platform p{fake.clock,    fake.random, fake.events,     fake.windows,
               fake.cursor,   fake.hosts,  fake.registry,   fake.screenSaver,
               fake.display,  shell,       fake.messageBox, fake.system,
               fake.controls, fake.store,  fake.process,    fake.files};
    Context ctx(p);
    FrmSettings form(ctx);
    form.Form_Load();
    form.show();
    auto* help = form.findChild<QPushButton*>("cmdHelp");
    ASSERT_NE(help, nullptr);
    help->click();
    const auto url = [](const std::string& file) {
        return QUrl::fromLocalFile(QDir::cleanPath(QString::fromStdString(file)))
            .toEncoded()
            .toStdString();
    };
    const std::vector<std::string> tried = opener.arguments();
    ASSERT_GE(tried.size(), 2u);
    EXPECT_EQ(tried[0], url(folder.path().string() + "/vexascr.hlp"));
    EXPECT_EQ(tried[1], url(bin + "/vexascr.hlp"));
    ASSERT_EQ(fake.messageBox.shown.size(), 1u);
    EXPECT_NE(fake.messageBox.shown[0].prompt.find("could not be opened"), std::string::npos)
        << fake.messageBox.shown[0].prompt;
    form.hide();
}

TEST(MessageBoxTest, Style48IsOkWithTheExclamationIcon) {
    QMessageBox box;
    ConfigureMessageBox(box, "line 1\r\nline 2\r\n  line 3", 48, "The Title");
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.windowTitle(), "The Title");
    // CR LF becomes a single LF, while the blanks that indent the third line stay.
    EXPECT_EQ(box.text(), "line 1\nline 2\n  line 3");
    // Plain text keeps Qt from guessing at markup in the prompt and formatting it.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    ASSERT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.standardButton(box.buttons()[0]), QMessageBox::Ok);
    // The box was never shown, so no button has been pressed and the result is that of closing it.
    EXPECT_EQ(MessageBoxResult(box), 1) << "closing counts as the only button";
}

TEST(MessageBoxTest, PromptKeepsItsOwnLineBreaks) {
    // Wider than the half screen at which Qt would wrap it, narrower than the screen.
    const QString line =
        "software components or it does not have enough available memory to display "
        "the settings";
    QMessageBox box;
    ConfigureMessageBox(box, "first\r\n" + line.toStdString() + "\r\nlast", 48, "t");
    box.show();
    // Showing the box and handling its events lets the layout settle; the label's size is measured
    // after that.
    QCoreApplication::processEvents();
    // Qt gives the text label of a QMessageBox this internal object name.
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    // Wrapping the long line would make at least four lines, which exceeds three line spacings and
    // the 2 pixels of slack.
    EXPECT_LE(label->sizeHint().height(), 3 * metrics.lineSpacing() + 2)
        << "three lines, none wrapped";
    EXPECT_GE(label->width(), metrics.horizontalAdvance(line));
    box.hide();
}

TEST(MessageBoxTest, ButtonsIconsAndCodesOfOtherStyles) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
        int buttons;
        int closeCode;
    };
    // Styles follow the Windows message box numbers: the low bits choose the buttons, and 16, 32,
    // 48 or 64 the icon. So 3 | 32 is Yes, No and Cancel with a question mark, and closing it
    // gives 2, the code of Cancel. A closeCode of 0 marks the styles without a Cancel button, for
    // which the result of closing is not checked.
    for (Case c :
         {Case{0, QMessageBox::NoIcon, 1, 1}, Case{1 | 16, QMessageBox::Critical, 2, 2},
          Case{2, QMessageBox::NoIcon, 3, 0}, Case{3 | 32, QMessageBox::Question, 3, 2},
          Case{4 | 64, QMessageBox::Information, 2, 0}, Case{5, QMessageBox::NoIcon, 2, 2}}) {
        QMessageBox box;
        ConfigureMessageBox(box, "p", c.style, "t");
        EXPECT_EQ(box.icon(), c.icon) << c.style;
        EXPECT_EQ(box.buttons().size(), c.buttons) << c.style;
        if (c.closeCode) {
            EXPECT_EQ(MessageBoxResult(box), c.closeCode) << c.style;
        }
    }
    QMessageBox yesNo;
    // Adding 256 makes the second button the default, which is No in a box with Yes and No.
    ConfigureMessageBox(yesNo, "p", 4 | 256, "t");
    EXPECT_EQ(yesNo.standardButton(yesNo.defaultButton()), QMessageBox::No) << "second default";
}

TEST(MessageBoxTest, ShowIsModalAndGivesThePressedButton) {
    QtMessageBox service;
    bool sawBox = false;
    QTimer press;
    // show does not return until the box is closed, so the press has to come from a timer running
    // in the box's event loop. It repeats, does nothing while no box is up, and then clicks Ok
    // even on an unexpected box; sawBox records whether title and icon were right.
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        sawBox = box->windowTitle() == "Unable to Display Screen Saver Settings" &&
                 box->icon() == QMessageBox::Warning;
        box->button(QMessageBox::Ok)->click();
    });
    press.start(50);
    EXPECT_EQ(service.show("     Either\r\nsoftware\r\n      memory", 48,
                           "Unable to Display Screen Saver Settings"),
              1);
    EXPECT_TRUE(sawBox);
}

TEST(DisplayWatchTest, ReportsALostServerWithinASecond) {
    test::XServer server(test::XServer::Kind::Xvfb, 320, 240);
    ASSERT_TRUE(server.started()) << server.error();
    // Atomic because this thread only sleeps and polls, without an event loop, so the report has
    // to arrive from another thread.
    std::atomic<bool> lost{false};
    DisplayWatch watch(server.name(), [&] { lost = true; });
    ASSERT_TRUE(watch.watching());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(lost);
    const auto killed = std::chrono::steady_clock::now();
    server.kill();
    // Waits up to 3 seconds, longer than the limit of 1 second, so a slow report can be told from
    // one that never comes.
    while (!lost && std::chrono::steady_clock::now() - killed < 3s)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(lost);
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
}

TEST(DisplayWatchTest, StoppingTheWatchReportsNothing) {
    test::XServer server(test::XServer::Kind::Xvfb, 320, 240);
    ASSERT_TRUE(server.started()) << server.error();
    bool lost = false;
    {
        DisplayWatch watch(server.name(), [&] { lost = true; });
    }
    EXPECT_FALSE(lost);
    // No server is expected on this display, so the watch has nothing to connect to and must say
    // so.
    DisplayWatch none(":4099", [&] { lost = true; });
    EXPECT_FALSE(none.watching());
}

TEST(DisplayWatchTest, ReachabilityInWords) {
    std::string reason;
    EXPECT_TRUE(DisplayReachable(test::gServer->name(), reason));
    EXPECT_FALSE(DisplayReachable(":4099", reason));
    EXPECT_NE(reason.find(":4099"), std::string::npos) << reason;
    // With the variable absent, the empty name below has no display to fall back on, and the
    // reason has to name that cause instead of a display.
    test::ScopedEnv noDisplay("DISPLAY", nullptr);
    EXPECT_FALSE(DisplayReachable("", reason));
    EXPECT_NE(reason.find("DISPLAY is not set"), std::string::npos) << reason;
}

// Servers that answer, at displays the program cannot use: a screen number the server lacks (Qt
// would say it could not connect, then that its plugin should be installed again), a screen of
// 8 bits (Qt's widgets have no image format for it, OpenGL no configuration). Screens of 15 and 16
// bits are drawn on.
TEST(DisplayWatchTest, UnusableScreensInWords) {
    test::XServer eightBits(test::XServer::Kind::Xvfb, 320, 240, 8);
    test::XServer sixteenBits(test::XServer::Kind::Xvfb, 320, 240, 16);
    test::XServer fifteenBits(test::XServer::Kind::Xvfb, 320, 240, 15);
    for (const auto* s : {&eightBits, &sixteenBits, &fifteenBits})
        ASSERT_TRUE(s->started()) << s->error();
    const std::string one = test::gServer->name();
    const struct {
        std::string display;
        std::string reason;  // empty: usable
    } cases[] = {
        {one + ".0", ""},
        {one + ".1", "cannot open the X display \"" + one + ".1\""},
        {one + ".5", "cannot open the X display \"" + one + ".5\""},
        {eightBits.name(), "the X display \"" + eightBits.name() +
                               "\" has a depth of 8 bits, which vexascr cannot draw on: it needs "
                               "true colour of 15 bits or more"},
        {sixteenBits.name(), ""},
        {fifteenBits.name(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        std::string reason;
        const bool usable = DisplayReachable(c.display, reason);
        EXPECT_EQ(usable, c.reason.empty()) << reason;
        if (!usable) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

using test::ChildEnd;

// body is to end the process itself: a child it lets go on ends with status 3.
template <typename Body>
ChildEnd RunInChild(Body body) {
    return test::RunInChild([&body] {
        body();
        return 3;
    });
}

TEST(DisplayWatchTest, LostDisplayEndsTheProcessWithOneLine) {
    const ChildEnd end = RunInChild([] { ExitForLostDisplay("vexascr"); });
    ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 1);
    EXPECT_EQ(end.errors, "vexascr: the connection to the X display was lost\n");
}

// A crash that comes while the program's own connection is cut (xkill ends the client, the
// server stays) ends as a lost display; with the connection whole, a crash stays a crash.
TEST(DisplayWatchTest, CrashWithTheProgramsConnectionCutIsALostDisplay) {
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "connection cut" : "connection whole");
        const ChildEnd end = RunInChild([cut] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // A display that does not exist gives a connection in its error state.
            xcb_connection_t* c = xcb_connect(cut ? ":4099" : nullptr, nullptr);
            WatchConnectionForCrashes(c);
            InstallCrashExitForLostDisplay("vexascr");
            raise(SIGSEGV);
        });
        if (cut) {
            ASSERT_TRUE(WIFEXITED(end.status)) << test::DescribeStatus(end.status);
            EXPECT_EQ(WEXITSTATUS(end.status), 1);
            EXPECT_EQ(end.errors, "vexascr: the connection to the X display was lost\n");
        } else {
            // The crash goes on to whoever had the signal before: the default action, or a
            // sanitizer's report.
            EXPECT_FALSE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 3)
                << "the crash was lost";
            EXPECT_EQ(end.errors.find("the connection to the X display was lost"),
                      std::string::npos);
            if (!std::getenv("ASAN_OPTIONS")) {
                ASSERT_TRUE(WIFSIGNALED(end.status)) << test::DescribeStatus(end.status);
                EXPECT_EQ(WTERMSIG(end.status), SIGSEGV);
            }
        }
    }
}

}  // namespace
}  // namespace vexa::x11

#include "DesktopTest.moc"
