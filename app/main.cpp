#include "app/CommandLine.h"
#include "app/ConfigInspection.h"
#include "app/FullScreen.h"
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "services/thumbnails/ZibThumbnailPool.h"
#include "shell/ShellGlobals.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    // The administrator's questions need no window, no display and no
    // engine: they are answered before anything else starts.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        const CommandLine early = parseCommandLine(arguments);
        if (early.valid && (early.help || early.version || early.checkConfig)) {
            QCoreApplication core(argc, argv);
            QTextStream out(stdout);
            if (early.help)
                out << commandLineUsage();
            else if (early.version)
                out << "zavel-explorer " ZAVEL_VERSION "\n";
            else {
                const ConfigInspection inspection = inspectConfig(early);
                out << formatConfigInspection(inspection);
                return inspection.kioskWouldStart ? 0 : 1;
            }
            return 0;
        }
    }
    // In the kiosk the window is all there is: under a Wayland compositor
    // that leaves decorations to the client (cage), Qt would draw its own
    // title bar with minimise and close. Set before Qt reads it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kiosk") == 0)
            qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }
    // The engine starts first and shuts down last.
    const ShellEngine shellEngine;
    QApplication qtApplication(argc, argv);
    if (!shellEngine.started()) {
        platform::MessageBox::error(nullptr, QStringLiteral("Zavel Explorer"), ShellEngine::failureMessage());
        return 1;
    }
    platform::Application application;
    application.setTitle(QStringLiteral("Zavel Explorer"));

    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (!commandLine.valid) {
        std::fprintf(stderr, "zavel-explorer: %s\n", qPrintable(commandLine.error));
        return 2;
    }

    int exitCode = 0;
    {
        TMainForm mainForm(configFilePath(commandLine),
                           commandLine.kiosk ? TMainForm::Session::Kiosk : TMainForm::Session::Desktop);
        if (application.terminated())
            return application.exitCode();

        if (commandLine.fullScreen)
            showCoveringTheScreen(mainForm);
        else
            mainForm.show();
        exitCode = qtApplication.exec();
    }
    // A thumbnail worker caught in a call the kernel never ends was left
    // behind when its pool closed with the window (after a bounded wait);
    // the engine's shutdown would wait for it for good, and in a kiosk
    // session the next visitor would find no window and no way to start
    // one. Everything the program writes is written by now: the settings
    // with the window, thumbnail cache entries whole by rename.
    if (TZibThumbnailPool::AbandonedWorkers() > 0) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
