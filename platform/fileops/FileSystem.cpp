/*
 * Wraps POSIX and Linux file calls so that each reports failure through its return value, 0 or an
 * errno code, and hands data back through reference parameters. Callers can thus pass the code on
 * without touching errno themselves. Most methods are a single system call; reading a folder and
 * reading a link go through free functions that work on a folder descriptor. The transfer calls
 * retry when a signal interrupts them but may move fewer bytes than asked, so callers have to
 * loop.
 */
#include "platform/fileops/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

// Pass the system call directly as the argument: errno is read right after it, and another call in
// between could overwrite it.
int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

int FileHandle::close()
{
    if (m_fd < 0)
        return 0;
    const int fd = m_fd;
    // Cleared before closing, so a second close() returns 0 and does nothing. Linux releases the
    // descriptor even when close reports an error, and closing the number again could hit a file
    // opened since.
    m_fd = -1;
    return m_fs.close(fd);
}

int FileSystem::lstat(const QByteArray& path, struct stat& info)
{
    return result(::lstat(path.constData(), &info));
}

int FileSystem::stat(const QByteArray& path, struct stat& info)
{
    return result(::stat(path.constData(), &info));
}

int FileSystem::realPath(const QByteArray& path, QByteArray& resolved)
{
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> buffer(::realpath(path.constData(), nullptr), &std::free);
    if (!buffer)
        return errno;
    resolved = QByteArray(buffer.get());
    return 0;
}

int FileSystem::readLink(const QByteArray& path, QByteArray& target)
{
    return linkTextAt(AT_FDCWD, path, target);
}

int FileSystem::listDirectory(const QByteArray& path, QList<QByteArray>& names)
{
    names.clear();
    // O_DIRECTORY makes a non-folder fail with ENOTDIR. The descriptor then belongs to
    // namesInDirectory, which closes it.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : namesInDirectory(fd, names);
}

int namesInDirectory(int folderFd, QList<QByteArray>& names)
{
    // Takes ownership of folderFd: closedir closes it once fdopendir has succeeded, and the
    // failure branch closes it by hand.
    names.clear();
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folderFd));
    if (!dir) {
        // Saved first because close may change errno.
        const int error = errno;
        ::close(folderFd);
        return error;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again before each further call since the loop body may set it. After an error, names
    // holds the entries read so far.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
        errno = 0;
    }
    return errno;
}

int linkTextAt(int folderFd, const QByteArray& path, QByteArray& target)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(folderFd, path.constData(), buffer.data(), buffer.size());
    if (n < 0)
        return errno;
    // readlinkat cuts long text silently, so a completely filled buffer may be incomplete. With a
    // PATH_MAX of 4096, 4095 bytes are accepted and 4096 are refused.
    if (n >= buffer.size())
        return ENAMETOOLONG;
    target = buffer.left(n);
    return 0;
}

int FileSystem::freeSpace(const QByteArray& path, quint64& bytes, quint64& inodes)
{
    struct statvfs info {};
    if (::statvfs(path.constData(), &info) != 0)
        return errno;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4,096,000 bytes. The cast keeps the product in 64 bits.
    bytes = quint64(info.f_bavail) * info.f_frsize;
    // File systems without an inode limit report zero files in total.
    inodes = info.f_files == 0 ? ~quint64(0) : quint64(info.f_favail);
    return 0;
}

int FileSystem::maxNameLength(const QByteArray& folder, long& length)
{
    // pathconf returns -1 for "no limit" as well as for an error; only an error sets errno. No
    // limit is reported as NAME_MAX.
    errno = 0;
    const long value = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (value < 0 && errno != 0)
        return errno;
    length = value < 0 ? NAME_MAX : value;
    return 0;
}

int FileSystem::openForReading(const QByteArray& path, int& fd)
{
    // A symlink in the last path component is refused with ELOOP. O_NONBLOCK keeps the open of a
    // FIFO from waiting for a writer, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int FileSystem::createExclusive(const QByteArray& path, mode_t mode, int& fd)
{
    // O_EXCL fails with EEXIST for any existing name, even a dangling symlink, so nothing is
    // overwritten. The umask applies to mode.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
}

int FileSystem::openDirectory(const QByteArray& path, int& fd)
{
    fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int FileSystem::close(int fd)
{
    return result(::close(fd));
}

int FileSystem::fstat(int fd, struct stat& info)
{
    return result(::fstat(fd, &info));
}

int FileSystem::read(int fd, char* buffer, std::size_t size, std::size_t& done)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            // Zero bytes with a return of 0 means end of file.
            done = std::size_t(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int FileSystem::write(int fd, const char* buffer, std::size_t size, std::size_t& done)
{
    for (;;) {
        const ssize_t n = ::write(fd, buffer, size);
        if (n >= 0) {
            // May be less than size; the caller has to write the rest.
            done = std::size_t(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int FileSystem::copyRange(int from, int to, std::size_t size, std::size_t& done)
{
    for (;;) {
        // Null offsets make the kernel use and advance the positions of both descriptors, so
        // repeated calls continue where the last one stopped. As with read, done is 0 at the end
        // of the source.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size, 0);
        if (n >= 0) {
            done = std::size_t(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int FileSystem::fsync(int fd)
{
    return result(::fsync(fd));
}

int FileSystem::syncFileSystem(int fd)
{
    // Flushes the whole file system that holds fd, not just that file.
    return result(::syncfs(fd));
}

int FileSystem::setMode(int fd, mode_t mode)
{
    return result(::fchmod(fd, mode));
}

int FileSystem::setTimes(int fd, const struct timespec times[2])
{
    return result(::futimens(fd, times));
}

int FileSystem::setPathMode(const QByteArray& path, mode_t mode)
{
    // chmod follows symlinks, so for a link this changes the mode of its target, unlike
    // setPathTimes.
    return result(::chmod(path.constData(), mode));
}

int FileSystem::setPathTimes(const QByteArray& path, const struct timespec times[2])
{
    // Sets the times of a link itself, not those of its target.
    return result(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW));
}

int FileSystem::rename(const QByteArray& from, const QByteArray& to)
{
    return result(::rename(from.constData(), to.constData()));
}

int FileSystem::renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes lead to the fallback; others, such as EEXIST for a taken name, are
    // final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link refuses an
    // existing name atomically; directories fall back to a checked rename.
    if (::link(from.constData(), to.constData()) == 0)
        return result(::unlink(from.constData()));
    if (errno == EEXIST)
        return EEXIST;
    // Reached when hard linking failed for another reason, for instance because from is a
    // directory. lstat makes a dangling symlink at the target count as taken.
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return result(::rename(from.constData(), to.constData()));
}

int FileSystem::unlink(const QByteArray& path)
{
    return result(::unlink(path.constData()));
}

int FileSystem::removeDirectory(const QByteArray& path)
{
    return result(::rmdir(path.constData()));
}

int FileSystem::makeDirectory(const QByteArray& path, mode_t mode)
{
    return result(::mkdir(path.constData(), mode));
}

int FileSystem::makeSymlink(const QByteArray& target, const QByteArray& path)
{
    return result(::symlink(target.constData(), path.constData()));
}

} // namespace platform
