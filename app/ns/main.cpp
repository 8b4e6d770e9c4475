// zavel-ns: the namespace engine on the command line, for administrators and tests.
#include "app/ns/NsCommand.h"
#include "app/nsfile/FileCommands.h"
#include "shell/ShellGlobals.h"

#include <QGuiApplication>

#include <memory>

#include <cstdio>

int main(int argc, char* argv[])
{
    // File commands take their paths as raw bytes: a name that is not
    // valid UTF-8 must reach the file operations unchanged.
    if (argc > 1 && nsfile::isFileCommand(QString::fromLocal8Bit(argv[1]))) {
        QCoreApplication application(argc, argv);
        QList<QByteArray> arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QByteArray(argv[i]);
        return nsfile::runFileCommand(arguments);
    }

    const ShellEngine shellEngine;
    // The clipboard needs the display; nothing else does.
    const bool wantsDisplay = argc > 1 && QByteArray(argv[1]) == "clip"
        && (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    std::unique_ptr<QCoreApplication> application = wantsDisplay
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    zavelns::CommandStreams io{out, err};
    if (!shellEngine.started())
        return zavelns::fail(io, ShellEngine::failureMessage());
    return zavelns::runCommandLine(QCoreApplication::arguments().mid(1), io);
}
