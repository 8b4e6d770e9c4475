/*
 * Adds up what lies below a list of folders on a background thread and publishes the running sums
 * through atomics, so another thread can poll them at any time. The thread takes the roots in turn
 * and walks each tree with its own stack of paths instead of recursion. The finished flag is
 * stored with release order after the last sum, so a reader who sees it set also sees the final
 * totals. A cancel noticed on the way ends the walk with the flag unset and the callback not
 * called.
 */
#include "platform/properties/FolderSizeCounter.h"

#include "platform/paths/BytePath.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FolderTotals& FolderTotals::operator+=(const FolderTotals& other)
{
    bytes += other.bytes;
    files += other.files;
    folders += other.folders;
    someUnreadable = someUnreadable || other.someUnreadable;
    return *this;
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Opens a folder for listing; a symbolic link in its place is refused.
DirPtr openFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd and closedir closes it; only a failed call leaves it to be
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return DirPtr(dir);
}

QByteArray childPath(const QByteArray& folder, const char* name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// "/a/b//" → "/a/b": with a trailing '/' the kernel would follow a final link.
using bytepath::withoutTrailingSlash;

} // namespace

FolderSizeCounter::FolderSizeCounter(std::vector<QByteArray> folders, std::function<void()> finished)
    : m_roots(std::move(folders))
    , m_onFinished(std::move(finished))
{
    m_thread = std::thread([this] { run(); });
}

FolderSizeCounter::~FolderSizeCounter()
{
    // Without the cancel, join would wait for the whole tree. The destructor must not run on the
    // counting thread, which cannot join itself.
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

FolderTotals FolderSizeCounter::totals() const
{
    // Four separate loads: during the count the values may belong to slightly different moments.
    FolderTotals totals;
    totals.bytes = m_bytes.load(std::memory_order_relaxed);
    totals.files = m_files.load(std::memory_order_relaxed);
    totals.folders = m_folders.load(std::memory_order_relaxed);
    totals.someUnreadable = m_someUnreadable.load(std::memory_order_relaxed);
    return totals;
}

void FolderSizeCounter::run()
{
    for (const QByteArray& root : m_roots) {
        if (cancelled())
            return;
        countFolder(withoutTrailingSlash(root));
    }
    if (cancelled())
        return;
    // Stored before the callback, so whoever the callback alerts already finds isFinished() true.
    m_finished.store(true, std::memory_order_release);
    if (m_onFinished)
        m_onFinished();
}

void FolderSizeCounter::countFolder(const QByteArray& root)
{
    struct stat rootStatus {};
    if (::lstat(root.constData(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) {
        m_someUnreadable.store(true, std::memory_order_relaxed);
        return;
    }
    // Paths, not open descriptors, wait their turn: a deep tree costs memory,
    // never the process's descriptor limit.
    std::vector<QByteArray> pending {root};
    // The root is not added to m_folders, only what is found below it.
    while (!pending.empty() && !cancelled()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        const DirPtr dir = openFolder(folder);
        if (!dir) {
            m_someUnreadable.store(true, std::memory_order_relaxed);
            continue;
        }
        const int dirFd = ::dirfd(dir.get());
        for (;;) {
            // readdir returns null both at the end and on an error, and fstatat may have left an
            // old errno behind.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0)
                    m_someUnreadable.store(true, std::memory_order_relaxed);
                break;
            }
            if (cancelled())
                return;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) // a folder readable without search permission
                    m_someUnreadable.store(true, std::memory_order_relaxed);
                continue; // ENOENT: gone since it was listed
            }
            if (S_ISDIR(st.st_mode)) {
                m_folders.fetch_add(1, std::memory_order_relaxed);
                if (st.st_dev == rootStatus.st_dev)
                    pending.push_back(childPath(folder, name));
            } else {
                m_files.fetch_add(1, std::memory_order_relaxed);
                // The length of the content, not the disk blocks used; a file with two names in
                // the tree is added twice.
                m_bytes.fetch_add(static_cast<std::uint64_t>(st.st_size), std::memory_order_relaxed);
            }
        }
    }
}

} // namespace platform
