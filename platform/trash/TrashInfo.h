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

} // namespace platform
