/*
 * Opens files and folders below one root directory, held as an O_PATH descriptor, and refuses
 * paths whose `..` or links lead out of it. A path is first made relative to the root by its text,
 * then handed to openat2; where that call is unavailable or its answer is not final, walk()
 * resolves the path one component at a time. Failures come back as an empty descriptor with the
 * reason in `error`. The handle is shared as const, and the only state that changes after opening
 * is the flag remembering that the kernel lacks openat2.
 */
#include "platform/paths/RootHandle.h"

#include "platform/paths/BytePath.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <vector>

namespace platform {
namespace {

// The most links one resolution follows, as the kernel allows (ELOOP after).
constexpr int kMaxLinks = 40;

// Made as a raw system call; like the library's own calls it returns -1 and sets errno on failure.
int openat2Call(int dirFd, const char* path, int flags, mode_t mode)
{
    open_how how{};
    how.flags = static_cast<quint64>(flags);
    // The kernel refuses a mode without O_CREAT or O_TMPFILE.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    // Beneath makes the kernel refuse any step out of `dirFd`, by `..` or by link; magic links,
    // such as those in /proc, jump without a path and are refused as well.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how));
}

// Keeps `..`, which walk() has to interpret itself: "a//./b/../c" gives a, b, .., c.
QList<QByteArray> componentsOf(const QByteArray& relative)
{
    QList<QByteArray> parts;
    for (const QByteArray& part : relative.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    return parts;
}

bool readLinkAt(int linkFd, QByteArray& target)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    // An empty path reads the link the O_PATH descriptor holds.
    const ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
    // readlinkat cuts a long target without saying so, so a completely filled buffer counts as
    // failure.
    if (n < 0 || n >= buffer.size())
        return false;
    target = buffer.left(n);
    return true;
}

} // namespace

// Returns null on failure, with errno in `error` when the caller passed one. Links in the root's
// own path are followed; the limits apply only below it.
std::shared_ptr<const RootHandle> RootHandle::open(const QByteArray& path, Resolver resolver, int* error)
{
    const QByteArray given = bytepath::withoutTrailingSlash(path);
    UniqueFd fd(::open(given.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        if (error)
            *error = errno;
        return {};
    }
    // realpath allocates the result with malloc, hence the free deleter. If it fails the given
    // spelling serves for both, as the descriptor is already open.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.constData(), nullptr), &std::free);
    QByteArray resolvedPath = resolved ? QByteArray(resolved.get()) : given;
    if (error)
        *error = 0;
    return std::shared_ptr<const RootHandle>(
        new RootHandle(std::move(fd), given, std::move(resolvedPath), info, resolver));
}

// Device and inode come from the held descriptor, so they identify that folder even if its path
// later names another.
RootHandle::RootHandle(UniqueFd fd, QByteArray path, QByteArray resolvedPath, const struct stat& info,
                       Resolver resolver)
    : m_fd(std::move(fd))
    , m_path(std::move(path))
    , m_resolvedPath(std::move(resolvedPath))
    , m_device(info.st_dev)
    , m_inode(info.st_ino)
    , m_resolver(resolver)
{
}

// Compares text only: nullopt means outside, an empty result means the root itself. Both the given
// and the resolved spelling are accepted, since a link's target may use either. With the root
// "/srv/games", "/srv/games/a/" gives "a" and "/srv/gamesx" gives nullopt. A `..` passes through
// here and is judged when the path is opened.
std::optional<QByteArray> RootHandle::relativePath(const QByteArray& path) const
{
    if (!path.startsWith('/'))
        return std::nullopt;
    const QByteArray plain = bytepath::withoutTrailingSlash(path);
    for (const QByteArray* root : {&m_path, &m_resolvedPath}) {
        if (*root == "/")
            return plain.mid(1);
        if (plain == *root)
            return QByteArray();
        // Equality was handled above, so a matching prefix means `plain` is longer and at() stays
        // in range.
        if (plain.startsWith(*root) && plain.at(root->size()) == '/')
            return plain.mid(root->size() + 1);
    }
    return std::nullopt;
}

UniqueFd RootHandle::openBeneath(const QByteArray& path, int flags, int& error, mode_t mode) const
{
    const std::optional<QByteArray> relative = relativePath(path);
    if (!relative) {
        error = kLeadsOutsideRoot;
        return {};
    }
    return openRelative(*relative, flags, mode, error);
}

// Opens the folder that holds the last component and leaves that component unresolved in `name`,
// for a call relative to the descriptor. "a/b/c" opens "a/b" with the name "c"; a lone "c" opens
// the root. The root itself is refused, because its parent lies outside.
UniqueFd RootHandle::openParentBeneath(const QByteArray& path, QByteArray& name, int& error) const
{
    const std::optional<QByteArray> relative = relativePath(path);
    if (!relative || relative->isEmpty()) {
        error = kLeadsOutsideRoot;
        return {};
    }
    name = bytepath::baseName(*relative);
    // Such a last component names no entry of the folder before it.
    if (name == "." || name == "..") {
        error = EINVAL;
        return {};
    }
    const qsizetype slash = relative->lastIndexOf('/');
    return openRelative(slash < 0 ? QByteArray() : relative->left(slash), O_PATH | O_DIRECTORY, 0, error);
}

UniqueFd RootHandle::openRelative(const QByteArray& relative, int flags, mode_t mode, int& error) const
{
    flags |= O_CLOEXEC;
    if (m_resolver == Resolver::Kernel && m_kernelResolves.load(std::memory_order_relaxed)) {
        // openat2 rejects an empty path; "." stands for the root.
        const QByteArray where = relative.isEmpty() ? QByteArray(".") : relative;
        UniqueFd fd(openat2Call(m_fd.get(), where.constData(), flags, mode));
        if (fd) {
            error = 0;
            return fd;
        }
        error = errno;
        // ENOSYS: an old kernel; EPERM: a sandbox filtering the call.
        if (error == ENOSYS)
            m_kernelResolves.store(false, std::memory_order_relaxed);
        // EXDEV is the kernel's "leaves the folder", which it also answers
        // for every absolute link; the walk tells one that names the root
        // from one that leads away. EAGAIN: a rename raced the lookup.
        else if (error != EXDEV && error != EAGAIN && error != EPERM)
            return {};
    }
    return walk(relative, flags, mode, error);
}

// Each component is opened without following links and then examined, so every link's target
// passes through this loop. Targets are put back into `pending` and are checked like the rest of
// the path.
UniqueFd RootHandle::walk(const QByteArray& relative, int flags, mode_t mode, int& error) const
{
    const bool followFinal = !(flags & O_NOFOLLOW);
    std::deque<QByteArray> pending;
    for (const QByteArray& part : componentsOf(relative))
        pending.push_back(part);
    // The folders reached below the root, deepest last; `..` pops one.
    std::vector<UniqueFd> reached;
    const auto current = [&] { return reached.empty() ? m_fd.get() : reached.back().get(); };
    int links = 0;

    while (!pending.empty()) {
        const QByteArray part = pending.front();
        pending.pop_front();
        // Answered from the list of folders passed through, never by asking the kernel for "..",
        // so the climb ends at the root.
        if (part == "..") {
            if (reached.empty()) {
                error = kLeadsOutsideRoot;
                return {};
            }
            reached.pop_back();
            continue;
        }
        const bool last = pending.empty();
        // With O_NOFOLLOW the last component needs no inspection; the open itself does not follow
        // it.
        if (last && !followFinal) {
            UniqueFd fd(::openat(current(), part.constData(), flags, mode));
            error = fd ? 0 : errno;
            return fd;
        }
        UniqueFd step(::openat(current(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!step) {
            error = errno;
            // Reached only when nothing bears the name. A dangling link does open above and goes
            // through the link branch, so its target is created only where the walk allows it.
            if (last && error == ENOENT && (flags & O_CREAT)) {
                UniqueFd fd(::openat(current(), part.constData(), flags | O_NOFOLLOW, mode));
                error = fd ? 0 : errno;
                return fd;
            }
            return {};
        }
        struct stat info {};
        if (::fstat(step.get(), &info) != 0) {
            error = errno;
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            QByteArray target;
            // The count covers the whole walk, so links that point at each other end here: 40 are
            // followed, the 41st fails.
            if (++links > kMaxLinks) {
                error = ELOOP;
                return {};
            }
            if (!readLinkAt(step.get(), target)) {
                error = errno ? errno : ENAMETOOLONG;
                return {};
            }
            if (target.startsWith('/')) {
                const std::optional<QByteArray> inside = relativePath(target);
                if (!inside) {
                    error = kLeadsOutsideRoot;
                    return {};
                }
                // An absolute target starts again from the root: under "/srv/games", a link to
                // "/srv/games/a" continues with "a" alone.
                reached.clear();
                target = *inside;
            }
            const QList<QByteArray> parts = componentsOf(target);
            // Pushed in reverse to keep their order in front of the rest: target "x/y" with "c"
            // pending gives x, y, c.
            for (auto it = parts.crbegin(); it != parts.crend(); ++it)
                pending.push_front(*it);
            continue;
        }
        if (last) {
            // The descriptor from the check is already an O_PATH one, so it is returned itself;
            // only O_DIRECTORY is left to enforce.
            if (flags & O_PATH) {
                if ((flags & O_DIRECTORY) && !S_ISDIR(info.st_mode)) {
                    error = ENOTDIR;
                    return {};
                }
                error = 0;
                return step;
            }
            // Opened again by name, never following: a link put there since
            // the check fails instead of being followed.
            UniqueFd fd(::openat(current(), part.constData(), flags | O_NOFOLLOW, mode));
            error = fd ? 0 : errno;
            return fd;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = ENOTDIR;
            return {};
        }
        // Kept open so that the next component is looked up in this very folder, and a later `..`
        // can return to it.
        reached.push_back(std::move(step));
    }
    // Nothing left: the folder reached is what was asked for.
    UniqueFd fd(::openat(current(), ".", flags, mode));
    error = fd ? 0 : errno;
    return fd;
}

// Wording for display, in Russian: the path leads outside the permitted folder.
QString leadsOutsideRootReason()
{
    return QStringLiteral("путь ведёт за пределы разрешённой папки");
}

} // namespace platform
