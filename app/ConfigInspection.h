#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

// What `zavel-explorer --check-config` tells an administrator, without a
// window: which configuration file the explorer would read and why, the
// settings in effect, every problem with its line, and whether the club's
// kiosk session would start on it. Run as the visitors' account, it sees
// what that account sees.
struct ConfigInspection {
    QString file;           // the file the explorer would read
    QString why;            // why that one
    QStringList settings;   // "Security/AccesedPath = /srv/club" …, in the file's order of keys
    QStringList problems;   // everything start-up would say, with line numbers where there are lines
    bool kioskWouldStart = false;
};

ConfigInspection inspectConfig(const CommandLine& commandLine,
                               const ConfigLocations& locations = defaultConfigLocations());

// The report as printed: the file and why, the settings, the problems,
// then the verdict. Exit status: 0 when the kiosk session would start.
QString formatConfigInspection(const ConfigInspection& inspection);
