/*
 * Decides which trash folder serves a path, and lists what the trash folders hold. TrashLocations
 * compares mount points: items on the volume of the home trash go there, others to a folder at the
 * top of their own volume, made on request. TrashDirectory translates between absolute paths and
 * those a record stores. listTrash takes directories such as existing returns, pairs each record
 * with its item, and drops pairs whose recorded path does not pass originalPath.
 */
#include "platform/trash/TrashLocations.h"
#include "platform/paths/BytePath.h"

#include "platform/trash/TrashInfo.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// lstat looks at a symbolic link itself, not at its target, so isRealDirectory refuses a link that
// points to a directory.
bool lstatOf(const QByteArray& path, struct stat& st)
{
    return ::lstat(path.constData(), &st) == 0;
}

bool isRealDirectory(const QByteArray& path)
{
    struct stat st {};
    return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

// Refuses "a/../b", but also "a//b", a trailing slash and the empty string, since each of these
// leaves an empty part after splitting.
bool hasOnlyPlainComponents(const QByteArray& relative)
{
    for (const QByteArray& part : relative.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// Makes `path` a directory of this user (mode 0700) unless it already is one.
bool ensureDirectory(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    // An existing entry is accepted only when it is a directory itself; a file or a link of that
    // name fails. Only the last level is made, so the parent must exist already.
    return errno == EEXIST && isRealDirectory(path);
}

// A record's contents (at most 64 KB), opened by its raw bytes: a name that
// is not UTF-8 would not survive a round trip through QString. Only a
// regular file is read, without blocking on whatever else took its name.
QByteArray readFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // is read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        content.resize(64 * 1024);
        qsizetype done = 0;
        // A read may return less than asked for, so it is repeated until the end of the file, an
        // error or the full 64 KB. After an error, what was read so far is still returned.
        while (done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, std::size_t(content.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        content.truncate(done);
    }
    ::close(fd);
    // A file that cannot be opened and an empty one look the same to the caller; parseTrashInfo
    // yields no record for either.
    return content;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

// Turns the path in a record into an absolute one, or nothing when it is not acceptable. Home
// records must be absolute. On a volume, an absolute path must lie below topdir, and a relative
// one is joined to it: with topdir "/mnt/usb", "docs/a.txt" becomes "/mnt/usb/docs/a.txt".
std::optional<QByteArray> TrashDirectory::originalPath(const QByteArray& recorded) const
{
    if (isHome()) {
        if (!recorded.startsWith('/') || !hasOnlyPlainComponents(recorded.mid(1)))
            return std::nullopt;
        return recorded;
    }
    if (recorded.startsWith('/')) {
        if (!hasOnlyPlainComponents(recorded.mid(1)) || !bytepath::isSameOrInside(recorded, topdir) || recorded == topdir)
            return std::nullopt;
        return recorded;
    }
    if (!hasOnlyPlainComponents(recorded))
        return std::nullopt;
    // A topdir of "/" is left out here, as joining it would start the path with two slashes.
    return (topdir == "/" ? QByteArray() : topdir) + '/' + recorded;
}

QByteArray TrashDirectory::recordedPath(const QByteArray& absolutePath) const
{
    if (isHome() || !bytepath::isSameOrInside(absolutePath, topdir))
        return absolutePath;
    // The reverse of originalPath: "/mnt/usb" has 8 characters, so cutting 9 from
    // "/mnt/usb/docs/a.txt" also removes the slash and leaves "docs/a.txt". For "/" the slash is
    // the whole prefix.
    return topdir == "/" ? absolutePath.mid(1) : absolutePath.mid(topdir.size() + 1);
}

TrashLocations::TrashLocations(QByteArray homeTrash, MountTable mounts, uid_t uid)
    : m_homeTrash(std::move(homeTrash))
    , m_mounts(std::move(mounts))
    , m_uid(uid)
{
}

TrashLocations TrashLocations::forCurrentUser()
{
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !dataHome.startsWith('/'))
        dataHome = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return TrashLocations(dataHome + "/Trash", MountTable::read(), ::getuid());
}

std::optional<TrashDirectory> TrashLocations::volumeTrash(const QByteArray& topdir, bool create, QString* why) const
{
    const QByteArray base = topdir == "/" ? QByteArray() : topdir;
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(m_uid));

    // $topdir/.Trash/$uid, only when .Trash is a real folder with the sticky bit.
    const QByteArray shared = base + "/.Trash";
    struct stat st {};
    // The sticky bit keeps users from removing or renaming each other's folders in a shared
    // directory. If .Trash does not qualify, or the user's folder in it is missing and not made,
    // the search goes on to the private folder below.
    if (lstatOf(shared, st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray root = shared + '/' + uid;
        if (isRealDirectory(root) || (create && ensureDirectory(root)))
            return TrashDirectory{root, topdir};
    }

    // $topdir/.Trash-$uid
    const QByteArray own = base + "/.Trash-" + uid;
    if (isRealDirectory(own) || (create && ensureDirectory(own)))
        return TrashDirectory{own, topdir};

    if (why)
        *why = QStringLiteral("на томе %1 нет корзины, и её нельзя создать").arg(QFile::decodeName(topdir));
    return std::nullopt;
}

std::optional<TrashDirectory> TrashLocations::forPath(const QByteArray& absolutePath, bool create, QString* why) const
{
    const MountEntry* itemMount = m_mounts.mountOf(absolutePath);
    const MountEntry* homeMount = m_mounts.mountOf(m_homeTrash);
    // When either mount is unknown the home trash is used. This also guarantees that itemMount is
    // not null further down.
    const bool onHomeVolume = !itemMount || !homeMount || itemMount->mountPoint == homeMount->mountPoint;
    if (onHomeVolume) {
        TrashDirectory home{m_homeTrash, {}};
        // Without create the home trash is returned unchecked and may not exist yet. With it,
        // mkpath makes the missing parents, which ensureDirectory cannot do, and then both
        // subfolders are ensured.
        if (!create || (QDir().mkpath(QFile::decodeName(home.root)) && ensureDirectory(home.filesDir())
                        && ensureDirectory(home.infoDir())))
            return home;
        if (why)
            *why = QStringLiteral("не удалось создать корзину %1").arg(QFile::decodeName(m_homeTrash));
        return std::nullopt;
    }

    auto trash = volumeTrash(itemMount->mountPoint, create, why);
    // volumeTrash ensures only the root folder, so its two subfolders are made here; if either
    // fails, the caller gets no trash rather than a half-made one.
    if (trash && create && !(ensureDirectory(trash->filesDir()) && ensureDirectory(trash->infoDir()))) {
        if (why)
            *why = QStringLiteral("не удалось создать корзину %1").arg(QFile::decodeName(trash->root));
        return std::nullopt;
    }
    return trash;
}

std::vector<TrashDirectory> TrashLocations::existing() const
{
    std::vector<TrashDirectory> found;
    if (isRealDirectory(m_homeTrash))
        found.push_back(TrashDirectory{m_homeTrash, {}});
    const MountEntry* homeMount = m_mounts.mountOf(m_homeTrash);
    std::vector<QByteArray> seen;
    for (const MountEntry& mount : m_mounts.entries()) {
        // The home volume is left out because forPath never uses a volume trash there. A mount
        // point may appear more than once in the table, and without the seen list its trash would
        // be listed twice.
        if (MountTable::isKernelType(mount.fsType) || (homeMount && mount.mountPoint == homeMount->mountPoint)
            || std::find(seen.begin(), seen.end(), mount.mountPoint) != seen.end())
            continue;
        seen.push_back(mount.mountPoint);
        // Looking must not change the volumes, so nothing is created, and a volume without a trash
        // is skipped silently.
        if (auto trash = volumeTrash(mount.mountPoint, false, nullptr))
            found.push_back(*trash);
    }
    return found;
}

std::vector<TrashEntry> listTrash(const std::vector<TrashDirectory>& directories)
{
    std::vector<TrashEntry> entries;
    static const QByteArray kSuffix = ".trashinfo";
    for (const TrashDirectory& dir : directories) {
        // The pointer closes the directory at the end of each round. A trash whose info folder
        // cannot be opened is skipped, and the others are still listed.
        std::unique_ptr<DIR, DirCloser> info(::opendir(dir.infoDir().constData()));
        if (!info)
            continue;
        while (const dirent* e = ::readdir(info.get())) {
            const QByteArray file(e->d_name);
            // A file called just ".trashinfo" would give an empty item name, and the check below
            // would then find the files folder itself.
            if (!file.endsWith(kSuffix) || file.size() == kSuffix.size())
                continue;
            const QByteArray name = file.left(file.size() - kSuffix.size());
            struct stat st {};
            // As lstat does not follow links, a trashed symbolic link is listed even when its
            // target is gone.
            if (!lstatOf(dir.filesDir() + '/' + name, st))
                continue; // a record without its item
            const auto record = parseTrashInfo(readFile(dir.infoDir() + '/' + file));
            if (!record)
                continue;
            const auto original = dir.originalPath(record->path);
            if (!original)
                continue;
            entries.push_back(TrashEntry{dir, name, *original, record->deletionDate});
        }
    }
    return entries;
}

} // namespace platform
