/*
 * Builds the surroundings in which the launch tests run and takes them down again. XdgWorld lays
 * out folders in a temporary tree and points the XDG variables at them through ScopedEnvironment,
 * which keeps the earlier values and restores them on destruction. Tests then add desktop entries
 * and lists to those folders, and code that reads the variables finds these instead of the
 * machine's own. The free functions work on raw path bytes with system calls, so file names that
 * are not UTF-8 can be created, read and removed. A further pair writes a script that records how
 * it was started and splits that record into its fields.
 */
#include "tests/platform/launch/LaunchTestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchtest {

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // No stored value means that the variable did not exist, so it is removed again; setting
        // it to an empty string would be a different state.
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ScopedEnvironment::remember(const char* name)
{
    // Only the first value seen is kept. Were a second set() of the same name to save again, it
    // would store the test's own value and the destructor would restore that.
    for (const auto& saved : m_saved) {
        if (saved.first == name)
            return;
    }
    std::optional<QByteArray> value;
    // qgetenv() gives an empty array both for an unset and for an empty variable, so existence is
    // asked for separately.
    if (qEnvironmentVariableIsSet(name))
        value = qgetenv(name);
    m_saved.emplace_back(QByteArray(name), value);
}

void ScopedEnvironment::set(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
}

void ScopedEnvironment::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

bool writeFile(const QByteArray& path, const QByteArray& content, mode_t mode)
{
    // The umask trims this mode, and a file that already exists keeps its old one, so the mode is
    // set once more on the descriptor after writing.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // One write() may take only part of the data, so the loop goes on from `done`; an interrupted
    // call is simply repeated.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    ::fchmod(fd, mode);
    // Some write errors are reported only on closing, so its result decides the outcome.
    return ::close(fd) == 0;
}

// FTW_DEPTH visits a folder after its contents, so rmdir() finds it empty. FTW_PHYS reports links
// as links: the world's link to /usr/share/mime is removed and its target is left alone.
void removeTree(const QByteArray& path)
{
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int type, struct FTW*) {
            if (type == FTW_DP)
                ::rmdir(entry);
            else
                ::unlink(entry);
            // Zero tells nftw() to go on, so one entry that cannot be removed does not stop the
            // rest.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// An empty file gives an empty array, not nullopt, so a caller can tell it from a file that did
// not open.
std::optional<QByteArray> readFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

// The path must exist, otherwise the result is empty. realpath() allocates the buffer itself when
// given none, so it is copied and then freed here.
QByteArray canonical(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

// A script at /t/s started with "a" in /w records /t/s, a and /w. Because of the rename, whoever
// sees the file under its final name sees a complete record.
QByteArray recordingScript(const QByteArray& recordPath)
{
    // The record path is the test's own (no quote inside); the script
    // writes argv and `pwd -P`, NUL after each, then renames into place.
    return QByteArrayLiteral("#!/bin/sh\n"
                             "out='") + recordPath + QByteArrayLiteral("'\n"
                             "{ for a in \"$0\" \"$@\"; do printf '%s\\000' \"$a\"; done; "
                             "printf '%s\\000' \"$(pwd -P)\"; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
}

QList<QByteArray> splitRecord(const QByteArray& record)
{
    QList<QByteArray> out = record.split('\0');
    // Since each field ends with NUL, "a\0b\0" splits into a, b and an empty tail. Just that tail
    // is dropped, so arguments that were really empty survive.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

XdgWorld::XdgWorld()
{
    configHome = tree.folder(QStringLiteral("config-home"));
    configDir = tree.folder(QStringLiteral("config-dir"));
    userApps = tree.folder(QStringLiteral("data-home/applications"));
    systemApps = tree.folder(QStringLiteral("data-dir/applications"));
    tree.symlink(QStringLiteral("data-dir/mime"), QStringLiteral("/usr/share/mime"));
    environment.set("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    environment.set("XDG_CONFIG_DIRS", QFile::encodeName(configDir));
    // Names the data folder itself, not `userApps`: readers of this variable append "applications"
    // to it.
    environment.set("XDG_DATA_HOME", QFile::encodeName(tree.path(QStringLiteral("data-home"))));
    environment.set("XDG_DATA_DIRS", QFile::encodeName(tree.path(QStringLiteral("data-dir"))));
    // Otherwise the desktop of whoever runs the tests would bring its own prefixed lists into the
    // search.
    environment.unset("XDG_CURRENT_DESKTOP");
}

// Runs while both members are still alive, so the path can still be asked for. The environment,
// declared after the tree, is restored before the tree object goes.
XdgWorld::~XdgWorld()
{
    if (tree.isValid())
        removeTree(QFile::encodeName(tree.path()));
}

QString XdgWorld::application(const QString& folder, const QString& relative, const QString& exec,
                              const QString& extraLines)
{
    QByteArray content = "[Desktop Entry]\nType=Application\nName=" + relative.toUtf8() + "\nExec=" + exec.toUtf8()
        + "\n" + extraLines.toUtf8();
    // Extra lines such as "Hidden=true" may come without a line break; with no extra lines the
    // content already ends in one.
    if (!content.endsWith('\n'))
        content += '\n';
    // The tree takes paths relative to itself, while `folder` is absolute: the applications folder
    // and "kde/foo.desktop" become "data-dir/applications/kde/foo.desktop".
    return tree.file(QDir(tree.path()).relativeFilePath(folder + u'/' + relative), content);
}

QString XdgWorld::text(const QString& folder, const QString& name, const QByteArray& content)
{
    return tree.file(QDir(tree.path()).relativeFilePath(folder + u'/' + name), content);
}

} // namespace launchtest
