/*
 * Builds and inspects file trees, mounts small file systems and runs single operations for the
 * tests. Trees are handled through plain system calls on byte paths, except that names come from
 * listDirectory of platform::FileSystem, on which removeAll and leftovers rely for their
 * recursion. TestFolder and ScopedTmpfs tie a folder or a mount to an object's lifetime. OpRun::go
 * puts an engine together from the fields a test has set and stores the outcome and the reported
 * changes back in them.
 */
#include "tests/platform/fileops/FileOpsSupport.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops_test {

// The mode counts only when the file is new, and the umask still applies. A short write is
// reported as false.
bool writeFile(const QByteArray& path, const QByteArray& content, mode_t mode)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), content.size()) == content.size();
    ::close(fd);
    return ok;
}

// The flag tells a file that could not be opened from an empty one; both return empty bytes.
QByteArray readFile(const QByteArray& path, bool* ok)
{
    // Not QFile: names that are not UTF-8 do not survive its QString round trip.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (ok)
        *ok = fd >= 0;
    QByteArray content;
    if (fd < 0)
        return content;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

void removeAll(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return;
    // lstat does not follow links, so a link to a folder is unlinked and its target left alone. A
    // real folder is first made accessible to its owner, as one with mode 0555 could not be
    // emptied.
    if (S_ISDIR(info.st_mode)) {
        ::chmod(path.constData(), 0700);
        for (const QByteArray& name : listing(path))
            removeAll(path + '/' + name);
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

TestFolder::TestFolder()
{
    QByteArray base = QFile::encodeName(QDir::tempPath()) + "/zavel-fileops-XXXXXX";
    // mkdtemp fills in the X characters in place. On failure m_path stays empty, which isValid
    // reports.
    if (::mkdtemp(base.data()))
        m_path = base;
}

TestFolder::~TestFolder()
{
    if (!m_path.isEmpty())
        removeAll(m_path);
}

bool exists(const QByteArray& path)
{
    struct stat info {};
    // A dangling link counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

bool makeFolder(const QByteArray& path, mode_t mode)
{
    return ::mkdir(path.constData(), mode) == 0;
}

QList<QByteArray> listing(const QByteArray& folder)
{
    platform::FileSystem fs;
    QList<QByteArray> names;
    fs.listDirectory(folder, names);
    std::sort(names.begin(), names.end());
    return names;
}

QList<QByteArray> leftovers(const QByteArray& folder)
{
    QList<QByteArray> found;
    for (const QByteArray& name : listing(folder)) {
        const QByteArray path = folder + '/' + name;
        // A folder with such a name is listed and then searched too.
        if (name.startsWith(".zavel-"))
            found.append(path);
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            found += leftovers(path);
    }
    return found;
}

QByteArray pattern(qint64 size, int seed)
{
    // Tests ask for the same pattern again to compare, so each size and seed is computed once.
    static QHash<QPair<qint64, int>, QByteArray> made;
    if (const auto it = made.constFind({size, seed}); it != made.constEnd())
        return *it;
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2166136261u ^ quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        // The arithmetic wraps at 32 bits. The top byte is used because the low bits of such a
        // sequence repeat after short cycles.
        x = x * 16777619u + 1u;
        data[i] = char(x >> 24);
    }
    made.insert({size, seed}, data);
    return data;
}

ScopedTmpfs::ScopedTmpfs(int sizeKiB, const QByteArray& options)
{
    QByteArray base = QFile::encodeName(QDir::tempPath()) + "/zavel-tmpfs-XXXXXX";
    if (!::mkdtemp(base.data())) {
        m_why = QStringLiteral("mkdtemp failed");
        return;
    }
    m_path = base;
    // Gives, for example, "size=4096k,mode=0755,nr_inodes=40".
    QByteArray data = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    if (!options.isEmpty())
        data += "," + options;
    if (::mount("tmpfs", m_path.constData(), "tmpfs", 0, data.constData()) != 0) {
        m_why = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

ScopedTmpfs::~ScopedTmpfs()
{
    // Unmounting comes first, since a mount point cannot be removed.
    if (m_mounted && ::umount(m_path.constData()) != 0)
        ::umount2(m_path.constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        ::rmdir(m_path.constData());
}

bool ScopedTmpfs::remountReadOnly()
{
    return ::mount("tmpfs", m_path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

platform::FileOperationResult OpRun::go()
{
    platform::FileSystem real;
    platform::ProgressState progress;
    // Changes are appended and not cleared, so a second go() on the same object adds to the first
    // list.
    platform::ChangeSink sink = [this](long event, const QByteArray& a, const QByteArray& b) {
        changes.emplace_back(event, a, b);
    };
    platform::FileOperationEngine engine(request, {fileSystem ? *fileSystem : real, policy, progress, *cancel, sink, homeTrash});
    result = engine.run();
    return result;
}

platform::FileOperationRequest request(platform::FileOperationKind kind, QList<QByteArray> sources,
                                       const QByteArray& destination, const QByteArray& newName)
{
    platform::FileOperationRequest r;
    r.kind = kind;
    r.sources = std::move(sources);
    r.destination = destination;
    r.newName = newName;
    return r;
}

} // namespace fileops_test
