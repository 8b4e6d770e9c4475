#pragma once

#include "platform/namespace/ShellFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the namespace tells about file-system objects: their status, their
// type from shared-mime-info, and the texts of the details columns. Safe
// to use from any thread.
namespace platform::info {

// An object's status, read without following a symbolic link.
struct FileStatus {
    bool exists = false;
    bool directory = false;
    bool link = false;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    QDateTime modified() const;
};
FileStatus statusOf(const QByteArray& path);

// The find data of the object at `path` under `fileName`.
bool findDataOf(const QByteArray& path, const QByteArray& fileName, FindData& out);

// The MIME type of the object at `path`: folders are inode/directory, a
// symbolic link inode/symlink, files by name and, where the name does not
// decide, by content.
QMimeType mimeTypeOf(const QByteArray& path, const FileStatus& status);
// The MIME type a file named `name` has by its name alone.
QMimeType mimeTypeForName(const QByteArray& name);
// The type's description in the language of the default locale.
QString typeName(const QMimeType& type);
// Theme icon names for a type: its own icon, then its generic icon.
QStringList iconNames(const QMimeType& type);

// "0 байт", "512 байт", "1,5 КБ", "12,0 МБ" (the default locale's decimal mark).
QString sizeText(std::uint64_t bytes);
// The exact count: "1 байт", "1 572 864 байта" (the default locale's group separator).
QString byteCountText(std::uint64_t bytes);
// The Russian noun form that goes with the number `n`: `one` for 1, 21, 101 …,
// `few` for 2–4, 22–24 …, `many` for 0, 5–20, 25–30 …
QString pluralForm(std::uint64_t n, QStringView one, QStringView few, QStringView many);
// The default locale's short date and short time, separated by a blank;
// empty for an invalid time.
QString dateText(const QDateTime& time);

// The deletion date recorded for a trashed item, from its .trashinfo
// beside the trash's files/ folder; invalid when there is none.
QDateTime trashDeletionDate(QByteArrayView trashedFilePath);

} // namespace platform::info
