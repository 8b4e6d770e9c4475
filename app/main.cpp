#include "app/CommandLine.h"
#include "app/FullScreen.h"
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/ShellGlobals.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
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

    TMainForm mainForm(configFilePath(commandLine),
                       commandLine.kiosk ? TMainForm::Session::Kiosk : TMainForm::Session::Desktop);
    if (application.terminated())
        return application.exitCode();

    if (commandLine.fullScreen)
        showCoveringTheScreen(mainForm);
    else
        mainForm.show();
    return qtApplication.exec();
}
