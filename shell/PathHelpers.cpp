/*
 * Small path and file checks that encode names for the system's own file calls. The volume
 * question alone goes through the namespace of the current engine, so it answers false while there
 * is none.
 */
#include "shell/PathHelpers.h"

#include "shell/ShellGlobals.h"

#include <QFile>

#include <sys/stat.h>

QString AddBackslash(const QString& s)
{
    if (s.isEmpty() || s.endsWith(u'/'))
        return s;
    return s + u'/';
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t GetFileSize(const QString& path)
{
    if (path.isEmpty())
        return -1;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

QString ExtractRelativePath(const QString& base, const QString& path)
{
    qsizetype i = 0;
    while (i < base.size()) {
        if (i + 1 >= path.size())
            return QStringLiteral(".");
        if (base[i] != path[i])
            break;
        ++i;
    }
    // With base "/a" and path "/a/b" the loop ends at index 2, the '/' there is skipped and "b" is
    // left.
    if (i < path.size() && path[i] == u'/')
        ++i;
    const QString rest = path.mid(i, 260);
    return rest.isEmpty() ? QStringLiteral(".") : rest;
}

bool IsDrivePath(const QString& s)
{
    const platform::ShellNamespace* space = ShellSpace();
    return space && !s.isEmpty() && space->isVolumeRoot(QFile::encodeName(s));
}

bool FileOrDriveExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // lstat sees a link itself, so a dangling one counts; the volume roots are asked only when it
    // fails.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || IsDrivePath(path);
}
