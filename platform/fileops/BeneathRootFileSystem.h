#pragma once

#include "platform/fileops/FileSystem.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace platform {

class RootHandle;

// The system calls of a file operation under the administrator's root.
// Every path below the root is reached beneath the root's handle: the
// folder that holds an entry is opened beneath it and the entry is then
// acted on by name inside that folder (fstatat, openat, renameat2,
// unlinkat, mkdirat, symlinkat …), so a folder swapped for a link between
// a question and its answer makes the call fail with kLeadsOutsideRoot
// instead of reaching where the link leads. Paths inside the Trash folders
// named at construction (which lie outside the root by their nature) are
// handed to `outside` as they are; every other path is refused.
// Calls on descriptors go to `outside` too.
class BeneathRootFileSystem : public FileSystem {
public:
    BeneathRootFileSystem(std::shared_ptr<const RootHandle> root, QList<QByteArray> trashPlaces,
                          std::shared_ptr<FileSystem> outside = {});

    int lstat(const QByteArray& path, struct stat& info) override;
    int stat(const QByteArray& path, struct stat& info) override;
    int realPath(const QByteArray& path, QByteArray& resolved) override;
    int readLink(const QByteArray& path, QByteArray& target) override;
    int listDirectory(const QByteArray& path, QList<QByteArray>& names) override;
    int freeSpace(const QByteArray& path, quint64& bytes, quint64& inodes) override;
    int maxNameLength(const QByteArray& folder, long& length) override;

    int openForReading(const QByteArray& path, int& fd) override;
    int createExclusive(const QByteArray& path, mode_t mode, int& fd) override;
    int openDirectory(const QByteArray& path, int& fd) override;
    int close(int fd) override;
    int fstat(int fd, struct stat& info) override;
    int read(int fd, char* buffer, std::size_t size, std::size_t& done) override;
    int write(int fd, const char* buffer, std::size_t size, std::size_t& done) override;
    int copyRange(int from, int to, std::size_t size, std::size_t& done) override;
    int fsync(int fd) override;
    int syncFileSystem(int fd) override;
    int setMode(int fd, mode_t mode) override;
    int setTimes(int fd, const struct timespec times[2]) override;

    int setPathMode(const QByteArray& path, mode_t mode) override;
    int setPathTimes(const QByteArray& path, const struct timespec times[2]) override;
    int rename(const QByteArray& from, const QByteArray& to) override;
    int renameNoReplace(const QByteArray& from, const QByteArray& to) override;
    int unlink(const QByteArray& path) override;
    int removeDirectory(const QByteArray& path) override;
    int makeDirectory(const QByteArray& path, mode_t mode) override;
    int makeSymlink(const QByteArray& target, const QByteArray& path) override;

private:
    enum class Place { Beneath, Trash, Refused };
    Place placeOf(const QByteArray& path) const;
    // `use` of `path` itself opened beneath the root with `flags`; a path in
    // a Trash folder goes to `outside` as it is; any other is refused.
    template <typename Use, typename Outside>
    int onOpened(const QByteArray& path, int flags, Use use, Outside outside) const;
    // The folder holding `path`, opened beneath the root, and the entry's name.
    int openParent(const QByteArray& path, int& fd, QByteArray& name) const;
    // A descriptor and a name to act on an entry by, wherever it lies.
    struct Entry;
    int entryOf(const QByteArray& path, Entry& entry) const;

    const std::shared_ptr<const RootHandle> m_root;
    const QList<QByteArray> m_trashPlaces;
    const std::shared_ptr<FileSystem> m_outside;
};

// The Trash folders a file operation of the current user may write in,
// besides the root: the home Trash (`homeTrash`, else $XDG_DATA_HOME/Trash)
// and each mounted volume's .Trash/$uid and .Trash-$uid.
QList<QByteArray> trashPlacesOfCurrentUser(const QByteArray& homeTrash);

} // namespace platform
