// zavel-ns: the namespace engine on the command line, for administrators and tests.
#include "app/ns/NsCommand.h"
#include "shell/ShellGlobals.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const ShellEngine shellEngine;
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    zavelns::CommandStreams io{out, err};
    if (!shellEngine.started())
        return zavelns::fail(io, ShellEngine::failureMessage());
    return zavelns::runCommandLine(QCoreApplication::arguments().mid(1), io);
}
