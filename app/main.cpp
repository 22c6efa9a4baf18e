// vexascr: one executable, four modes, chosen by the command line (see controller::Main).
#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

#include "app/Arguments.h"
#include "app/Backend.h"
#include "app/ModeNeeds.h"
#include "app/NativeStart.h"
#include "app/Program.h"
#include "app/StartEnd.h"
#include "app/Usage.h"
#include "app/XScreenSaverAdd.h"
#include "controls/renderer/SoftwareGL.h"
#include "core/Failure.h"
#include "platform/kit/HeldErrors.h"
#include "platform/kit/QtX11.h"
#include "platform/posix/ResourceLimits.h"
#include "platform/posix/StandardDescriptors.h"
#include "platform/wayland/WaylandDisplay.h"
#include "platform/x11/DisplayWatch.h"

namespace {

int QtConnectionError() {
    xcb_connection_t* c = vexa::QtXcbConnection();
    return c ? xcb_connection_has_error(c) : 0;
}

// The program's own line, where the user reads it, whatever the libraries' words are held.
void Say(const std::string& what) { vexa::WriteOwnLines(("vexascr: " + what + "\n").c_str()); }

// Qt ends the process on a fatal message (a platform plugin that cannot start, say) by
// aborting; the program reports it in one line and exits instead of leaving a core dump.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // libxcb marks a connection it could not allocate for: memory, not the display.
    const int connectionError = QtConnectionError();
    if (connectionError == XCB_CONN_CLOSED_MEM_INSUFFICIENT)
        vexa::posix::ExitOutOfMemory("vexascr");
    // Once the display is gone, or Qt's connection to it (killed by xkill, say), whatever Qt says
    // about it (a broken connection, missing replies, no platform) is that loss, in one line.
    if (vexa::x11::DisplayLost(20) || connectionError) vexa::x11::ExitForLostDisplay("vexascr");
    // Qt's note that it made a runtime folder of its own, in the temporary folder, where the
    // session gives none: the case is handled, and the user has nothing to do about it.
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    const QByteArray text = message.toLocal8Bit();
    // A thread that Qt could not start (no memory for its stack) is waited for: Qt's D-Bus
    // connection, for one, then waits for ever, deaf to keys and signals.
    const bool threadFailed =
        message.startsWith(QLatin1String("QThread::start: Thread creation error"));
    if (type == QtFatalMsg || threadFailed) {
        // Qt's plugin that "could not be initialized" when descriptors ran out, say: the cause.
        vexa::posix::ExitIfShortOfResources("vexascr");
        Say(text.toStdString());
        _exit(1);
    }
    std::fprintf(stderr, "%s\n", text.constData());
}

int Run(int argc, char** argv) {
    // Before anything opens a file: a closed standard error must not become the X connection.
    vexa::posix::KeepStandardDescriptorsOpen();

    // A write to a connection whose X server is gone fails like any other use of it, instead of
    // ending the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // --help, -h and --version are answered here, before any display is opened.
    if (const int status = vexa::AnswerAboutItself(argc, argv); status >= 0) return status;
    // So is --xscreensaver-add, which changes a file and opens no display either.
    if (const int status = vexa::AnswerXScreenSaverAdd(argc, argv); status >= 0) return status;
    vexa::ProgramArguments arguments;
    try {
        arguments = vexa::ReadArguments(argc, argv);
    } catch (const vexa::Failure& f) {
        Say(f.what());
        return 1;
    }
    const std::string& commandLine = arguments.commandLine;

    // Too few descriptors for the mode: said before the display is touched, instead of GLib's
    // abort or Qt's advice to install it again halfway through the start.
    const vexa::ModeNeeds needs = vexa::NeedsOf(commandLine);
    if (const auto line = vexa::posix::EnsureDescriptors(needs.descriptors, needs.who)) {
        std::fprintf(stderr, "vexascr: %s\n", line->c_str());
        return 1;
    }
    // From here until the start is over, what the libraries say is held back: a failure is said
    // in the program's one line (VEXA_DEBUG=1 shows theirs as they come). A process that ends
    // without a line of its own (a library's exit, a line written past WriteOwnLines) shows what
    // was held, so that no word is lost.
    if (vexa::HoldLibraryErrors()) std::atexit(vexa::ReleaseLibraryErrors);

    // The saver natively on a Wayland compositor, the dialog on Qt's wayland platform: neither
    // needs an X display (app/Backend.h).
    {
        std::unique_ptr<vexa::wayland::WaylandDisplay> compositor;
        const vexa::BackendChoice backend = vexa::ChooseBackend(commandLine, compositor);
        if (!backend.error.empty()) {
            vexa::posix::ExitIfShortOfResources("vexascr");
            Say(backend.error);
            return 1;
        }
        if (backend.backend != vexa::Backend::X11)
            return vexa::RunNatively(backend.backend, std::move(compositor), argv[0], arguments);
    }

    // No display, one that does not answer, or one it cannot draw on: say so and end, before Qt
    // tries and aborts.
    std::string reason;
    if (!vexa::x11::DisplayReachable("", reason)) {
        // A connection that could not be made for want of a descriptor is no display's fault.
        vexa::posix::ExitIfShortOfResources("vexascr");
        Say(reason);
        return 1;
    }
    // A display that dies under the program ends it at once with one line, whatever the program
    // was doing with it, Qt's start included.
    vexa::x11::InstallXlibIoErrorExit("vexascr");
    vexa::x11::DisplayWatch watch("", [] { vexa::x11::ExitForLostDisplay("vexascr"); });
    if (!watch.watching() && !vexa::x11::DisplayReachable("", reason)) {
        vexa::posix::ExitIfShortOfResources("vexascr");
        Say(reason);
        return 1;
    }
    vexa::x11::InstallCrashExitForLostDisplay("vexascr");
    // Before Qt loads any OpenGL library: llvmpipe reads its thread count once, when loaded.
    vexa::gltext::LimitSoftwareRasterThreads();
    qInstallMessageHandler(QtMessages);
    // The program works with X11 windows; under a Wayland session it runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

    // Qt sees none of the program's arguments: they are the modes' own.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // Forms end the process (the last unload), not the last window closing.
    app.setQuitOnLastWindowClosed(false);
    // Qt's accessibility bridge starts its D-Bus thread when the saver's window is activated;
    // under memory pressure that thread may not start, and Qt then waits for it for ever, deaf to
    // keys and signals. The saver starts it here, before its windows and OpenGL take their memory
    // (the preview, which activates nothing, stays without it).
    if (commandLine.size() >= 2 && commandLine[0] == '/' && (commandLine[1] | 0x20) == 's')
        (void)QAccessible::isActive();
    // Qt has put in an I/O error handler of its own, which ends the process in Xlib's words.
    vexa::x11::InstallXlibIoErrorExit("vexascr");
    if (vexa::QtX11()) vexa::x11::WatchConnectionForCrashes(vexa::QtXcbConnection());
    vexa::ReleaseHeldErrorsWhenStarted();

    return vexa::FinishProcess(vexa::RunProgram(arguments));
}

}  // namespace

int main(int argc, char** argv) {
    // What fails before the forms' own handling (a thread of the display watch that cannot be
    // started, say) is said in one line too, and the cause where it is the process's limits.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Say(vexa::posix::OutOfMemoryLine());
    } catch (const std::exception& e) {
        vexa::posix::ExitIfShortOfResources("vexascr");
        Say(e.what());
    }
    std::fflush(nullptr);
    _exit(1);
}
