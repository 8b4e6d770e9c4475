#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace platform {

// The record of one trashed item (freedesktop trash: info/NAME.trashinfo).
struct TrashInfo {
    QByteArray path;        // as recorded, decoded: absolute, or relative to the volume's top folder
    QDateTime deletionDate; // local time; invalid when the record had none or an unreadable one
};

// Reads a .trashinfo file's content. Nothing when the "[Trash Info]" group
// or its Path key is missing, or the path is empty.
std::optional<TrashInfo> parseTrashInfo(const QByteArray& content);

// The content of a .trashinfo file for `path` (raw bytes) deleted at `date`.
QByteArray formatTrashInfo(const QByteArray& path, const QDateTime& date);

// Path values are percent-encoded: every byte except unreserved characters
// and '/' becomes %XX.
QByteArray encodeTrashPath(const QByteArray& path);
QByteArray decodeTrashPath(const QByteArray& encoded);

// The trash's `directorysizes` cache: one line per trashed folder, "SIZE
// MTIME NAME" — its disk usage in bytes, the modification time of its
// .trashinfo file in seconds, its name in files/ percent-encoded — so that
// a file manager need not walk the folder to show the trash's size.
// `content` with the line of `name` (raw bytes) replaced by one of `size`
// and `mtime`, or, without them, removed; other lines kept as they are.
QByteArray withDirectorySize(const QByteArray& content, const QByteArray& name, std::optional<qint64> size = {},
                             qint64 mtime = 0);

} // namespace platform
