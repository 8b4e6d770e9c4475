#pragma once

#include <QString>
#include <QStringList>

// What the explorer's command line may say. Visitors never see it; it is
// for packaged installs, the kiosk session and tests.
struct CommandLine {
    QString configPath;      // empty: looked up (configFilePath)
    bool fullScreen = false; // the one window covers the screen (--fullscreen, implied by --kiosk)
    bool kiosk = false;      // the club's kiosk session: refused without a root folder
    bool help = false;       // --help: the options, no window
    bool version = false;    // --version: the version, no window
    bool checkConfig = false; // --check-config: the configuration judged, no window (ConfigInspection)
    bool valid = true;
    QString error;
};

CommandLine parseCommandLine(const QStringList& arguments);

// What --help prints.
QString commandLineUsage();

// The places a configuration file may be, besides one named on the
// command line. Tests name their own; the program uses the real ones.
struct ConfigLocations {
    QString besideExecutable; // a portable copy's own file
    QString installed;        // the packaged file, writable by root only
};

// config.ini in the folder of the running executable, and the installed
// /etc/zavel-explorer/config.ini.
ConfigLocations defaultConfigLocations();

// The configuration file the explorer reads: the one named on the command
// line; else config.ini beside the executable when it is there; else the
// installed file when it can be read; else config.ini beside the
// executable after all, which the explorer then writes with its defaults
// as it always did.
QString configFilePath(const CommandLine& commandLine,
                       const ConfigLocations& locations = defaultConfigLocations());
