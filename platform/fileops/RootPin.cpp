/*
 * Remembers a folder by device and inode and tells later whether its path still leads there.
 * take() looks the identity up by path, of() copies it from a RootHandle, and holds() compares it
 * with a new stat, so its answer can change in either direction between calls.
 */
#include "platform/fileops/RootPin.h"

#include "platform/fileops/FileNames.h"
#include "platform/paths/RootHandle.h"

#include <sys/stat.h>

namespace platform {

RootPin RootPin::take(const QByteArray& path)
{
    RootPin pin;
    pin.m_path = path;
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        pin.m_device = info.st_dev;
        pin.m_inode = info.st_ino;
        pin.m_found = true;
    }
    return pin;
}

RootPin RootPin::of(const RootHandle& root)
{
    RootPin pin;
    pin.m_path = root.path();
    pin.m_device = root.device();
    pin.m_inode = root.inode();
    pin.m_found = true;
    return pin;
}

bool RootPin::holds() const
{
    if (!isSet())
        return true;
    // Both numbers are compared because inode numbers repeat across file systems.
    struct stat info {};
    return m_found && ::stat(m_path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == m_device
        && info.st_ino == m_inode;
}

QString RootPin::unavailableMessage() const
{
    return QStringLiteral("Папка «%1» недоступна: её переименовали, удалили, отключили или подменили. "
                          "Команды не выполняются, пока она не вернётся на своё место.")
        .arg(filenames::displayName(filenames::withoutTrailingSlash(m_path)));
}

} // namespace platform
