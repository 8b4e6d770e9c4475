#pragma once

#include "platform/paths/BytePath.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Path and name helpers on raw name bytes (names need not be UTF-8).
namespace filenames {

// The path arithmetic (join, baseName, parentPath, withoutTrailingSlash,
// isSameOrInside) is the program's one byte-path module.
using bytepath::baseName;
using bytepath::isSameOrInside;
using bytepath::join;
using bytepath::parentPath;
using bytepath::withoutTrailingSlash;

// The name of the n-th copy of `name` kept beside the original:
// "name — копия.ext" for n = 1, "name — копия (n).ext" after that. A
// folder's name has no extension. The stem is shortened (on a character
// boundary) when the result would exceed `maxLength` bytes.
QByteArray copyName(const QByteArray& name, int n, bool isFolder, long maxLength = 255);

// The name of the n-th shortcut to `name` made beside it: "Ярлык для
// name" for n = 1, "Ярлык для name (n)" after that; shortened like copyName.
QByteArray linkName(const QByteArray& name, int n, long maxLength = 255);

// Why a name typed by a user cannot be used, or an empty string when it can:
// empty, ".", "..", holding "/", NUL or another control character (0x01 to
// 0x1F, 0x7F: a line break would make one name read as two paths in a
// list of names), or longer than `maxLength` bytes. Names that are already
// there are not judged by it: such an object is still listed, copied and
// deleted; `restored` says the name is one an object had (an undo puts it
// back), which a control character does not make invalid.
QString invalidNameReason(const QByteArray& name, long maxLength = 255, bool restored = false);

// Where a path leads with every symbolic link resolved; empty when it
// leads nowhere.
QByteArray resolvedPath(const QByteArray& path);
// The object at `path` itself, never where it leads when it is a link:
// whether it is a folder (a link to one is not), and whether there is one
// (a dangling link counts).
bool isRealFolder(const QByteArray& path);
bool existsAsObject(const QByteArray& path);
// Where an object really is, without following the object itself when it
// is a symbolic link: its folder resolved, then its own name; empty when
// its folder leads nowhere.
QByteArray canonicalPlace(const QByteArray& path);
// Whether the object at `path` lies below the folder `root` (resolved, as
// resolvedPath gives it): the root itself does not count, so it is never
// taken away or copied into itself; a link inside the root counts as
// inside wherever it leads (the link is what is moved or copied).
bool liesBelow(const QByteArray& path, const QByteArray& root);
// Where a symbolic link whose text is `text` leads when it lies in
// `folder`: the links met on the way resolved as far as the path exists,
// the rest taken by name ("." dropped, ".." one folder up). An absolute
// text does not depend on `folder`.
QByteArray linkDestination(const QByteArray& folder, const QByteArray& text);

// The name for messages: decoded as UTF-8 where it is valid, the other bytes
// shown as replacement characters.
QString displayName(const QByteArray& pathOrName);

// A name for a message with its control characters (U+0001 to U+001F,
// U+007F) shown as their pictures (U+2401 to U+241F, U+2421), so that a
// line break inside it does not break the message's line.
QString withControlPictures(const QString& name);

} // namespace filenames
} // namespace platform
