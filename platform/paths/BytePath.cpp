/*
 * Does path arithmetic on the text alone, with trailing slashes trimmed before a path is split or
 * compared; `..`, links and inner double slashes are not resolved.
 */
#include "platform/paths/BytePath.h"

namespace platform::bytepath {

QByteArray withoutTrailingSlash(const QByteArray& path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps "/" and turns "//" into "/"; an empty path stays empty.
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    return end == path.size() ? path : path.left(end);
}

QString withoutTrailingSlash(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return end == path.size() ? path : path.left(end);
}

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    // An empty folder does not end in a slash, so it gives "/name", an absolute path.
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray baseName(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlash(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

QByteArray parentPath(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlash(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return trimmed.left(slash);
}

bool isSameOrInside(const QByteArray& path, const QByteArray& folder)
{
    const QByteArray p = withoutTrailingSlash(path);
    const QByteArray f = withoutTrailingSlash(folder);
    // The root already ends in its slash, so the test below would look for a second one and refuse
    // "/a".
    if (f == "/")
        return p.startsWith('/');
    // The size test comes first because it keeps at() within the path.
    return p == f || (p.size() > f.size() && p.startsWith(f) && p.at(f.size()) == '/');
}

} // namespace platform::bytepath
