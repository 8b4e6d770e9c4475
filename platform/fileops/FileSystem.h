#pragma once

#include <QByteArray>
#include <QList>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace platform {

// The system calls the file operations make, in one replaceable place so
// tests can fail any of them at a chosen moment. Paths are raw bytes.
// Every call returns 0 on success or the errno value of the failure.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int lstat(const QByteArray& path, struct stat& info);
    virtual int stat(const QByteArray& path, struct stat& info);
    virtual int realPath(const QByteArray& path, QByteArray& resolved);
    virtual int readLink(const QByteArray& path, QByteArray& target);
    virtual int listDirectory(const QByteArray& path, QList<QByteArray>& names);
    // Bytes and inodes an unprivileged writer can still use there.
    virtual int freeSpace(const QByteArray& path, quint64& bytes, quint64& inodes);
    virtual int maxNameLength(const QByteArray& folder, long& length);

    // Opens a regular file for reading without following a final link and
    // without blocking; the caller checks the type with fstat.
    virtual int openForReading(const QByteArray& path, int& fd);
    // Creates a new file that must not exist yet (O_EXCL), for writing.
    virtual int createExclusive(const QByteArray& path, mode_t mode, int& fd);
    virtual int openDirectory(const QByteArray& path, int& fd);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat& info);
    virtual int read(int fd, char* buffer, std::size_t size, std::size_t& done);
    virtual int write(int fd, const char* buffer, std::size_t size, std::size_t& done);
    // copy_file_range: EXDEV, EINVAL, ENOSYS, EOPNOTSUPP mean "use read/write".
    virtual int copyRange(int from, int to, std::size_t size, std::size_t& done);
    virtual int fsync(int fd);
    virtual int syncFileSystem(int fd);
    virtual int setMode(int fd, mode_t mode);
    virtual int setTimes(int fd, const struct timespec times[2]);

    virtual int setPathMode(const QByteArray& path, mode_t mode);
    // Sets the times of `path` itself (never of a link's target).
    virtual int setPathTimes(const QByteArray& path, const struct timespec times[2]);
    virtual int rename(const QByteArray& from, const QByteArray& to);
    // Fails with EEXIST when `to` exists.
    virtual int renameNoReplace(const QByteArray& from, const QByteArray& to);
    virtual int unlink(const QByteArray& path);
    virtual int removeDirectory(const QByteArray& path);
    virtual int makeDirectory(const QByteArray& path, mode_t mode);
    virtual int makeSymlink(const QByteArray& target, const QByteArray& path);
};

// The names in the folder open at `folderFd` ("." and ".." left out); the
// descriptor is taken over and closed. 0 or the errno value.
int namesInDirectory(int folderFd, QList<QByteArray>& names);
// The text of the link `path` names relative to `folderFd` (AT_FDCWD: an
// absolute or working-folder path). 0 or the errno value.
int linkTextAt(int folderFd, const QByteArray& path, QByteArray& target);

// Closes a descriptor through its file system when it goes out of scope.
class FileHandle {
public:
    FileHandle(FileSystem& fs, int fd = -1) : m_fs(fs), m_fd(fd) { }
    ~FileHandle() { reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    int* out() { reset(); return &m_fd; }
    // Closes now and reports the result (a late write error shows here).
    int close();
    void reset() { if (m_fd >= 0) m_fs.close(m_fd); m_fd = -1; }

private:
    FileSystem& m_fs;
    int m_fd;
};

} // namespace platform
