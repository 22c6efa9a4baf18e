#include "app/NativeStart.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <unistd.h>

#include "app/Program.h"
#include "app/StartEnd.h"
#include "app/WaylandProgram.h"
#include "controls/renderer/SoftwareGL.h"
#include "platform/kit/HeldErrors.h"
#include "platform/posix/ResourceLimits.h"
#include "platform/wayland/WaylandDisplay.h"

namespace vexa {
namespace {

// A fatal message of Qt's (a platform plugin that cannot start) is one line and status 1.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    const QByteArray text = message.toLocal8Bit();
    if (type == QtFatalMsg) {
        posix::ExitIfShortOfResources("vexascr");
        WriteOwnLines(("vexascr: " + text.toStdString() + "\n").c_str());
        _exit(1);
    }
    std::fprintf(stderr, "%s\n", text.constData());
}

}  // namespace

int RunNatively(Backend backend, std::unique_ptr<wayland::WaylandDisplay> display,
                const char* programPath, const ProgramArguments& arguments) {
    gltext::LimitSoftwareRasterThreads();
    qInstallMessageHandler(QtMessages);
    if (backend == Backend::WaylandSaver) {
        // The saver's surfaces are its own (platform/wayland); Qt only needs its fonts and its
        // event loop, with no window system of its own.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        // The compositor places the dialog; where it does not answer, X11 may still.
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsSet("DISPLAY") ? "wayland;xcb" : "wayland");
    }
    int qtArgc = 1;
    char* qtArgv[] = {const_cast<char*>(programPath), nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);
    ReleaseHeldErrorsWhenStarted();
    return FinishProcess(backend == Backend::WaylandSaver ? RunWaylandSaver(arguments, *display)
                                                          : RunProgram(arguments));
}

}  // namespace vexa
