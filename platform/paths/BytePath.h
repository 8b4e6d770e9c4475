#pragma once

#include <QByteArray>
#include <QString>

// Paths as the file system sees them: raw bytes (names need not be UTF-8),
// '/' as the separator, compared case-sensitively. Every layer takes its
// path arithmetic from here, so "inside", "parent" and "the same folder"
// mean one thing throughout the program. Nothing here touches the disk.
namespace platform::bytepath {

// Drops trailing slashes; the root "/" stays "/".
QByteArray withoutTrailingSlash(const QByteArray& path);
QString withoutTrailingSlash(const QString& path);
// `folder` + "/" + `name`, without doubling a trailing slash.
QByteArray join(const QByteArray& folder, const QByteArray& name);
// Last component of a path ("/a/b/" gives "b", "/" gives "").
QByteArray baseName(const QByteArray& path);
// Folder holding a path ("/a/b" gives "/a", "/a" and "/" give "/", a name
// without a slash gives ".").
QByteArray parentPath(const QByteArray& path);
// Whether `path` is `folder` or lies below it, by whole components (both
// absolute and normalised; trailing slashes do not count): "/srv/gamesx"
// is not inside "/srv/games".
bool isSameOrInside(const QByteArray& path, const QByteArray& folder);

} // namespace platform::bytepath
