// vexa-test-dialog-info: vexascr /C as the program starts it on a Wayland session (the backend
// choice, Qt on its wayland platform, the real services), which prints what the dialog's System
// Info frame says once the user has opened the page that shows it (Advanced), and closes the
// dialog. What the frame shows cannot be read off a screenshot without text recognition; its
// label can be read in the process.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "app/Backend.h"
#include "app/NativeStart.h"
#include "platform/wayland/WaylandDisplay.h"

namespace {

// Run as Qt's application starts: looks for the shown dialog's filled-in frame every 50 ms.
void WatchForTheDialog() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            const auto* label = window->findChild<QLabel*>("lblInfo");
            if (!label || label->text().isEmpty()) continue;
            timer->stop();
            std::printf("%s\n", label->text().toUtf8().constData());
            std::fflush(stdout);
            // As the close box does: the dialog cancels and the program ends.
            window->close();
            return;
        }
    });
    timer->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForTheDialog)

int main(int, char** argv) {
    std::unique_ptr<vexa::wayland::WaylandDisplay> none;
    const vexa::BackendChoice choice = vexa::ChooseBackend("/C", none);
    if (choice.backend != vexa::Backend::WaylandDialog) {
        std::fprintf(stderr, "vexa-test-dialog-info: not the Wayland dialog: %s\n",
                     choice.error.c_str());
        return 2;
    }
    vexa::ProgramArguments arguments;
    arguments.commandLine = "/C";
    return vexa::RunNatively(choice.backend, nullptr, argv[0], arguments);
}
