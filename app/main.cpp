// vexascr: one executable, four modes, chosen by the command line (see Controller::Main).
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Program.h"
#include "controls/renderer/SoftwareGL.h"
#include "platform/x11/DisplayWatch.h"

namespace {

// Qt ends the process on a fatal message (a platform plugin that cannot start, say) by
// aborting; the program reports it in one line and exits instead of leaving a core dump.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "vexascr: %s\n", text.constData());
        std::fflush(stderr);
        _exit(1);
    }
    if (type != QtDebugMsg && type != QtInfoMsg) std::fprintf(stderr, "%s\n", text.constData());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = vexa::JoinArguments(argc, argv);

    // No display, or one that does not answer: say so and end, before Qt tries and aborts.
    std::string reason;
    if (!vexa::x11::DisplayReachable("", reason)) {
        std::fprintf(stderr, "vexascr: %s\n", reason.c_str());
        return 1;
    }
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

    // A display that dies under the program ends it at once with one line, whatever the
    // program was doing with it.
    vexa::x11::InstallXlibIoErrorExit("vexascr");
    vexa::x11::DisplayWatch watch("", [] { vexa::x11::ExitForLostDisplay("vexascr"); });

    return vexa::RunProgram(commandLine);
}
