#pragma once

#include "platform/launch/ProcessStart.h"
#include "tests/support/TempTree.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <utility>
#include <vector>

namespace launchtest {

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const QByteArray& value);
    void unset(const char* name);

private:
    void remember(const char* name);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Creates a file by raw path bytes (names need not be UTF-8) with a mode.
bool writeFile(const QByteArray& path, const QByteArray& content, mode_t mode = 0644);
// Removes a folder and everything in it by raw bytes (links not followed).
void removeTree(const QByteArray& path);
// Reads a whole file, empty optional when it cannot be read.
std::optional<QByteArray> readFile(const QByteArray& path);
// The canonical path (symbolic links resolved).
QByteArray canonical(const QByteArray& path);

// A script that records how it was started: argv (argv[0] first) and its
// working folder, each ended by a NUL byte, written to `recordPath` once
// complete (through a temporary name and a rename).
QByteArray recordingScript(const QByteArray& recordPath);
// The record: argv…, then the working folder.
QList<QByteArray> splitRecord(const QByteArray& record);

// A whole freedesktop world in a temporary tree: XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_DATA_DIRS point into it (the MIME
// database is reached through a link to /usr/share/mime), and
// XDG_CURRENT_DESKTOP is unset. Everything is put back at the end.
class XdgWorld {
public:
    XdgWorld();
    // Removes the tree by raw bytes first: QTemporaryDir cannot remove
    // names that are not UTF-8.
    ~XdgWorld();
    XdgWorld(const XdgWorld&) = delete;
    XdgWorld& operator=(const XdgWorld&) = delete;

    TempTree tree;
    ScopedEnvironment environment;
    QString configHome;  // $XDG_CONFIG_HOME
    QString configDir;   // $XDG_CONFIG_DIRS
    QString userApps;    // $XDG_DATA_HOME/applications
    QString systemApps;  // $XDG_DATA_DIRS/applications

    // Writes `folder`/`relative` as a desktop entry of Type=Application
    // with Exec=`exec` and the extra lines; returns its path.
    QString application(const QString& folder, const QString& relative, const QString& exec,
                        const QString& extraLines = {});
    // Writes a file of text into the tree's folder (mimeapps.list,
    // mimeinfo.cache, …); returns its path.
    QString text(const QString& folder, const QString& name, const QByteArray& content);
};

// A starter that only records what would have been started.
struct RecordingStarter {
    QList<platform::StartRequest> requests;
    bool answer = true;

    platform::ProcessStarter starter()
    {
        return [this](const platform::StartRequest& request) {
            requests << request;
            return answer;
        };
    }
};

} // namespace launchtest
