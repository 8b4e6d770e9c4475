#pragma once

#include <QString>
#include <QStringList>

// What the explorer's command line may say. Visitors never see it; it is
// for packaged installs and tests that keep the configuration elsewhere.
struct CommandLine {
    QString configPath; // empty: config.ini beside the executable
    bool valid = true;
    QString error;
};

CommandLine parseCommandLine(const QStringList& arguments);

// The configuration file the explorer reads: the one named on the command
// line, else config.ini in the folder of the running executable.
QString configFilePath(const CommandLine& commandLine);
