#include "platform/launch/ProgramTrust.h"

#include "platform/paths/BytePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool changeable(const QByteArray& path, const struct stat& status)
{
    const uid_t account = ::geteuid();
    // Root may write anything, and remount what is mounted read-only.
    if (account == 0)
        return true;
    // The owner may chmod a file or folder of mode 0555 back to writable.
    if (status.st_uid == account)
        return true;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    // Refused for a reason that says "not writable"; anything else (the
    // name went away meanwhile, …) is not a proof, and counts as writable.
    return errno != EACCES && errno != EROFS && errno != EPERM;
}

// The trust of one object of the way: on the root's file system, and out
// of the account's reach.
ProgramTrust objectTrust(const QByteArray& path, dev_t rootDevice)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return ProgramTrust::Unreadable;
    if (status.st_dev != rootDevice)
        return ProgramTrust::OtherFileSystem;
    if (changeable(path, status))
        return ProgramTrust::VisitorWritable;
    return ProgramTrust::Trusted;
}

} // namespace

bool accountMayChange(const QByteArray& path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(path.constData(), &status) != 0)
        return true;
    return changeable(path, status);
}

ProgramTrust programTrust(const QByteArray& root, dev_t rootDevice, const QByteArray& path)
{
    const QByteArray top = bytepath::withoutTrailingSlash(root);
    const QByteArray file = bytepath::withoutTrailingSlash(path);
    if (!top.startsWith('/') || !file.startsWith('/') || file == top || !bytepath::isSameOrInside(file, top)
        || file.contains("/../") || file.endsWith("/..") || file.contains("/./"))
        return ProgramTrust::OutsideRoot;
    if (const ProgramTrust own = objectTrust(file, rootDevice); own != ProgramTrust::Trusted)
        return own;
    // Every folder from the file's up to the root, the root included: one
    // the account may write lets it swap the file for another.
    QByteArray folder = bytepath::parentPath(file);
    for (;;) {
        if (const ProgramTrust way = objectTrust(folder, rootDevice); way != ProgramTrust::Trusted)
            return way;
        if (folder == top || folder == "/")
            break;
        folder = bytepath::parentPath(folder);
    }
    return ProgramTrust::Trusted;
}

} // namespace platform
