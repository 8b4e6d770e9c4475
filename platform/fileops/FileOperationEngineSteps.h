#pragma once

// Helpers shared by the source files of FileOperationEngine (the run and its
// planning, copy and move, links and removal, the Trash). Internal to
// platform/fileops.

#include "platform/fileops/FileNames.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace platform {

class FileSystem;

namespace enginesteps {

constexpr qint64 kBlock = 4096; // allocation granularity assumed for the space check

inline bool isFolder(const struct stat& info) { return S_ISDIR(info.st_mode); }

// An item's name as messages quote it: «name».
inline QString quoted(const QByteArray& path)
{
    return QStringLiteral("«%1»").arg(filenames::displayName(filenames::baseName(path)));
}

// `size` rounded up to whole allocation blocks.
inline qint64 roundedSize(qint64 size)
{
    return (size + kBlock - 1) / kBlock * kBlock;
}

} // namespace enginesteps

// Deleting an item of the Trash for good takes its record with it
// (TrashOperations.cpp).
void forgetTrashRecord(FileSystem& fs, const QByteArray& item, const QByteArray& homeTrash);

} // namespace platform
