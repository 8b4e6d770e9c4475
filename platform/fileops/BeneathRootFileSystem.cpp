/*
 * Runs file-system calls while keeping paths beneath an administrator's root. Each path is first
 * sorted by placeOf: beneath the root it is opened through the root handle, in one of the given
 * Trash places it is used as it stands, and otherwise the call ends with kLeadsOutsideRoot. Calls
 * that look at an object go through onOpened and work on its descriptor; calls that act on a name
 * go through entryOf, which opens the parent folder, and then use the *at system calls. Calls that
 * take a descriptor go straight to m_outside.
 */
#include "platform/fileops/BeneathRootFileSystem.h"

#include "platform/paths/BytePath.h"
#include "platform/paths/RootHandle.h"
#include "platform/trash/TrashLocations.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

// The system call is written as the argument, so errno is read directly after it; a call put in
// between could overwrite the code.
int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

} // namespace

// An entry to act on by name: a folder opened beneath the root and the
// entry's name in it, or (in a Trash folder) the whole path.
struct BeneathRootFileSystem::Entry {
    // Owns the descriptor that dirFd repeats, so dirFd is good only while the Entry lives. Stays
    // empty for a Trash path.
    UniqueFd folder;
    // With AT_FDCWD the *at calls resolve `name` as an ordinary path, so callers need no separate
    // branch for the Trash.
    int dirFd = AT_FDCWD;
    QByteArray name;
};

// `root` must not be null, since placeOf uses it unchecked; a null `outside` is replaced by a
// plain FileSystem.
BeneathRootFileSystem::BeneathRootFileSystem(std::shared_ptr<const RootHandle> root, QList<QByteArray> trashPlaces,
                                             std::shared_ptr<FileSystem> outside)
    : m_root(std::move(root))
    , m_trashPlaces(std::move(trashPlaces))
    , m_outside(outside ? std::move(outside) : std::make_shared<FileSystem>())
{
}

BeneathRootFileSystem::Place BeneathRootFileSystem::placeOf(const QByteArray& path) const
{
    // Asked first, so a Trash folder that lies beneath the root is still reached through the root
    // handle.
    if (m_root->contains(path))
        return Place::Beneath;
    // A path such as T/files/../../x starts with the Trash place T yet leads out of it, so a `..`
    // component in the middle or at the end rules the path out. A name such as `a..b` is not
    // affected.
    for (const QByteArray& trash : m_trashPlaces) {
        if (bytepath::isSameOrInside(path, trash) && !path.contains("/../") && !path.endsWith("/.."))
            return Place::Trash;
    }
    return Place::Refused;
}

// `use` gets the descriptor by reference: it is closed when onOpened returns, unless `use`
// releases it to keep it or pass it on. `outside` runs for Trash paths only.
template <typename Use, typename Outside>
int BeneathRootFileSystem::onOpened(const QByteArray& path, int flags, Use use, Outside outside) const
{
    switch (placeOf(path)) {
    case Place::Trash: return outside();
    case Place::Refused: return kLeadsOutsideRoot;
    case Place::Beneath: break;
    }
    int error = 0;
    UniqueFd fd = m_root->openBeneath(path, flags, error);
    return fd ? use(fd) : error;
}

// The descriptor is released to the caller, who must close it; entryOf hands it to Entry::folder.
int BeneathRootFileSystem::openParent(const QByteArray& path, int& fd, QByteArray& name) const
{
    int error = 0;
    fd = m_root->openParentBeneath(path, name, error).release();
    return error;
}

// Only the parent is opened, so the entry itself may be missing (to be created) or be a link;
// whether a link is followed is decided by the flags of the call that uses the entry.
int BeneathRootFileSystem::entryOf(const QByteArray& path, Entry& entry) const
{
    switch (placeOf(path)) {
    case Place::Beneath: {
        int fd = -1;
        const int error = openParent(path, fd, entry.name);
        entry.folder.reset(fd);
        entry.dirFd = fd;
        return error;
    }
    case Place::Trash:
        entry.dirFd = AT_FDCWD;
        entry.name = path;
        return 0;
    case Place::Refused:
        break;
    }
    return kLeadsOutsideRoot;
}

// O_PATH with O_NOFOLLOW yields a descriptor of a link itself, so fstat describes the link and not
// its target. O_PATH needs no read permission on the object.
int BeneathRootFileSystem::lstat(const QByteArray& path, struct stat& info)
{
    return onOpened(
        path, O_PATH | O_NOFOLLOW, [&](UniqueFd& fd) { return result(::fstat(fd.get(), &info)); },
        [&] { return m_outside->lstat(path, info); });
}

int BeneathRootFileSystem::stat(const QByteArray& path, struct stat& info)
{
    return onOpened(
        path, O_PATH, [&](UniqueFd& fd) { return result(::fstat(fd.get(), &info)); },
        [&] { return m_outside->stat(path, info); });
}

// For descriptor 7 the text of /proc/self/fd/7 is read, which must happen while the descriptor is
// still open.
int BeneathRootFileSystem::realPath(const QByteArray& path, QByteArray& resolved)
{
    // The kernel names the object the descriptor holds: where the resolution
    // beneath the root really arrived.
    return onOpened(
        path, O_PATH,
        [&](UniqueFd& fd) { return linkTextAt(AT_FDCWD, "/proc/self/fd/" + QByteArray::number(fd.get()), resolved); },
        [&] { return m_outside->realPath(path, resolved); });
}

int BeneathRootFileSystem::readLink(const QByteArray& path, QByteArray& target)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return linkTextAt(entry.dirFd, entry.name, target);
}

int BeneathRootFileSystem::listDirectory(const QByteArray& path, QList<QByteArray>& names)
{
    // Cleared before the path is sorted, so a refused path leaves no names of an earlier call
    // behind.
    names.clear();
    // Opened with O_RDONLY because an O_PATH descriptor cannot list entries. The release leaves
    // the closing to namesInDirectory.
    return onOpened(
        path, O_RDONLY | O_DIRECTORY, [&](UniqueFd& fd) { return namesInDirectory(fd.release(), names); },
        [&] { return m_outside->listDirectory(path, names); });
}

int BeneathRootFileSystem::freeSpace(const QByteArray& path, quint64& bytes, quint64& inodes)
{
    return onOpened(
        path, O_PATH,
        [&](UniqueFd& fd) {
            struct statvfs info {};
            if (::fstatvfs(fd.get(), &info) != 0)
                return errno;
            // f_bavail counts what unprivileged users may take, in units of f_frsize: 1000 blocks
            // of 4096 give 4096000 bytes.
            bytes = quint64(info.f_bavail) * info.f_frsize;
            // Some file systems report no inode total; the largest number then keeps them from
            // looking full.
            inodes = info.f_files == 0 ? ~quint64(0) : quint64(info.f_favail);
            return 0;
        },
        [&] { return m_outside->freeSpace(path, bytes, inodes); });
}

int BeneathRootFileSystem::maxNameLength(const QByteArray& folder, long& length)
{
    return onOpened(
        folder, O_PATH | O_DIRECTORY,
        [&](UniqueFd& fd) {
            // fpathconf returns -1 both on failure and for "no limit", and sets errno only on
            // failure, so it must be zero beforehand.
            errno = 0;
            const long value = ::fpathconf(fd.get(), _PC_NAME_MAX);
            if (value < 0 && errno != 0)
                return errno;
            length = value < 0 ? NAME_MAX : value;
            return 0;
        },
        [&] { return m_outside->maxNameLength(folder, length); });
}

int BeneathRootFileSystem::openForReading(const QByteArray& path, int& fd)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps the open of a FIFO without a
    // writer from hanging. The caller owns the descriptor.
    fd = ::openat(entry.dirFd, entry.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int BeneathRootFileSystem::createExclusive(const QByteArray& path, mode_t mode, int& fd)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    // O_EXCL gives EEXIST for any existing name, even a dangling link, so nothing present is
    // opened or truncated. The umask still narrows `mode`.
    fd = ::openat(entry.dirFd, entry.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
}

int BeneathRootFileSystem::openDirectory(const QByteArray& path, int& fd)
{
    // Released into `fd`, or onOpened would close it before the caller could use it.
    return onOpened(
        path, O_RDONLY | O_DIRECTORY, [&](UniqueFd& opened) { fd = opened.release(); return 0; },
        [&] { return m_outside->openDirectory(path, fd); });
}

// Descriptors carry no path to sort: the place was decided when they were opened.
int BeneathRootFileSystem::close(int fd) { return m_outside->close(fd); }
int BeneathRootFileSystem::fstat(int fd, struct stat& info) { return m_outside->fstat(fd, info); }

int BeneathRootFileSystem::read(int fd, char* buffer, std::size_t size, std::size_t& done)
{
    return m_outside->read(fd, buffer, size, done);
}

int BeneathRootFileSystem::write(int fd, const char* buffer, std::size_t size, std::size_t& done)
{
    return m_outside->write(fd, buffer, size, done);
}

int BeneathRootFileSystem::copyRange(int from, int to, std::size_t size, std::size_t& done)
{
    return m_outside->copyRange(from, to, size, done);
}

int BeneathRootFileSystem::fsync(int fd) { return m_outside->fsync(fd); }
int BeneathRootFileSystem::syncFileSystem(int fd) { return m_outside->syncFileSystem(fd); }
int BeneathRootFileSystem::setMode(int fd, mode_t mode) { return m_outside->setMode(fd, mode); }

int BeneathRootFileSystem::setTimes(int fd, const struct timespec times[2])
{
    return m_outside->setTimes(fd, times);
}

int BeneathRootFileSystem::setPathMode(const QByteArray& path, mode_t mode)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    // Never the target of a link put in the entry's place.
    return result(::fchmodat(entry.dirFd, entry.name.constData(), mode, AT_SYMLINK_NOFOLLOW));
}

int BeneathRootFileSystem::setPathTimes(const QByteArray& path, const struct timespec times[2])
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return result(::utimensat(entry.dirFd, entry.name.constData(), times, AT_SYMLINK_NOFOLLOW));
}

// Each side has its own folder descriptor, so an entry can go from beneath the root into a Trash
// place and back. Both are resolved before anything changes; an existing target file is replaced.
int BeneathRootFileSystem::rename(const QByteArray& from, const QByteArray& to)
{
    Entry source;
    Entry target;
    if (const int error = entryOf(from, source))
        return error;
    if (const int error = entryOf(to, target))
        return error;
    return result(::renameat(source.dirFd, source.name.constData(), target.dirFd, target.name.constData()));
}

int BeneathRootFileSystem::renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    Entry source;
    Entry target;
    if (const int error = entryOf(from, source))
        return error;
    if (const int error = entryOf(to, target))
        return error;
    const char* fromName = source.name.constData();
    const char* toName = target.name.constData();
    if (::renameat2(source.dirFd, fromName, target.dirFd, toName, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL (the file system lacks the flag) and ENOSYS (the kernel lacks the call) lead to the
    // fallback; any other error, such as EEXIST, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // As FileSystem::renameNoReplace: a hard link refuses an existing name.
    if (::linkat(source.dirFd, fromName, target.dirFd, toName, 0) == 0)
        return result(::unlinkat(source.dirFd, fromName, 0));
    if (errno == EEXIST)
        return EEXIST;
    // Reached when no hard link could be made, as for a folder. The name is looked up because
    // plain renameat would replace an existing file; a link with that name counts as existing too.
    struct stat info {};
    if (::fstatat(target.dirFd, toName, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return result(::renameat(source.dirFd, fromName, target.dirFd, toName));
}

int BeneathRootFileSystem::unlink(const QByteArray& path)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return result(::unlinkat(entry.dirFd, entry.name.constData(), 0));
}

// Takes only an empty folder; AT_REMOVEDIR makes unlinkat act as rmdir.
int BeneathRootFileSystem::removeDirectory(const QByteArray& path)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return result(::unlinkat(entry.dirFd, entry.name.constData(), AT_REMOVEDIR));
}

int BeneathRootFileSystem::makeDirectory(const QByteArray& path, mode_t mode)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return result(::mkdirat(entry.dirFd, entry.name.constData(), mode));
}

// Only the place of the new link is sorted; `target` is stored as the text given, so it may be
// relative or name nothing.
int BeneathRootFileSystem::makeSymlink(const QByteArray& target, const QByteArray& path)
{
    Entry entry;
    if (const int error = entryOf(path, entry))
        return error;
    return result(::symlinkat(target.constData(), entry.dirFd, entry.name.constData()));
}

// A given `homeTrash` replaces the user's own. For user 1000 a mount at /mnt/usb adds
// /mnt/usb/.Trash/1000 and /mnt/usb/.Trash-1000, listed whether or not they exist.
QList<QByteArray> trashPlacesOfCurrentUser(const QByteArray& homeTrash)
{
    const TrashLocations current = TrashLocations::forCurrentUser();
    QList<QByteArray> places{homeTrash.isEmpty() ? current.homeTrash() : homeTrash};
    const QByteArray uid = QByteArray::number(::getuid());
    for (const MountEntry& mount : current.mounts().entries()) {
        places.append(bytepath::join(mount.mountPoint, ".Trash/" + uid));
        places.append(bytepath::join(mount.mountPoint, ".Trash-" + uid));
    }
    return places;
}

} // namespace platform
