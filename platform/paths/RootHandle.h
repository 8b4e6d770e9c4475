#pragma once

#include "platform/paths/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>

namespace platform {

// Not an errno of the system: the path leads above the root folder (by
// `..`, by a link whose target lies outside, or through a folder replaced
// by such a link). Kept apart from EXDEV, which a rename across file
// systems answers and the file operations take as "copy, then remove".
constexpr int kLeadsOutsideRoot = 0x10000 + 18;

// The administrator's root folder, held open (O_PATH) from the moment it
// was pinned. Every path a visitor's action names is reached beneath this
// one descriptor: each component is resolved inside the folder already
// reached, `..` never climbs above the root, and a link is followed only
// while its target stays inside — an absolute target counts as inside when
// it names the root's own path (as the program writes moved shortcuts) and
// is then resolved from the held folder, never from its path. So a folder
// renamed away, or swapped for a link to another place between a question
// and its answer, cannot carry a later access outside: the access fails
// with kLeadsOutsideRoot, or reaches the very folder held.
//
// The kernel's openat2 (RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS) resolves
// in one call; where it is missing, or refuses an absolute link that names
// the root, a walk of one O_NOFOLLOW open per component does the same.
class RootHandle {
public:
    enum class Resolver {
        Kernel, // openat2 where the kernel has it, the walk otherwise
        Walk,   // the walk only (kernels without openat2; tests)
    };

    // Holds the folder at `path` (links in the path itself followed, as the
    // pin follows them). Null, with `error` set, when no folder is there.
    static std::shared_ptr<const RootHandle> open(const QByteArray& path, Resolver resolver = Resolver::Kernel,
                                                  int* error = nullptr);

    RootHandle(const RootHandle&) = delete;
    RootHandle& operator=(const RootHandle&) = delete;

    int descriptor() const { return m_fd.get(); }
    // The path as the administrator gave it and as it resolved when it was
    // held, without trailing slashes.
    const QByteArray& path() const { return m_path; }
    const QByteArray& resolvedPath() const { return m_resolvedPath; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // The part of the absolute `path` below the root ("" for the root
    // itself), by whole components of the given or the resolved path; none
    // when `path` does not start there. `..` components are left in: the
    // resolution refuses them where they would climb.
    std::optional<QByteArray> relativePath(const QByteArray& path) const;
    bool contains(const QByteArray& path) const { return relativePath(path).has_value(); }

    // Opens the absolute `path` beneath the root with `flags` (O_CLOEXEC is
    // added; O_NOFOLLOW opens a final link itself, O_PATH | O_NOFOLLOW gives
    // a handle on it). Invalid on failure, with `error` the errno value or
    // kLeadsOutsideRoot (also for a path that does not start at the root).
    UniqueFd openBeneath(const QByteArray& path, int flags, int& error, mode_t mode = 0) const;
    // Opens the folder that holds the entry `path` names (O_PATH) beneath
    // the root and gives the entry's own name, for the calls that act on an
    // entry itself (fstatat, renameat2, unlinkat, mkdirat, symlinkat …).
    // The root itself is no entry of a folder below it: kLeadsOutsideRoot.
    UniqueFd openParentBeneath(const QByteArray& path, QByteArray& name, int& error) const;

private:
    RootHandle(UniqueFd fd, QByteArray path, QByteArray resolvedPath, const struct stat& info, Resolver resolver);

    UniqueFd openRelative(const QByteArray& relative, int flags, mode_t mode, int& error) const;
    UniqueFd walk(const QByteArray& relative, int flags, mode_t mode, int& error) const;

    const UniqueFd m_fd;
    const QByteArray m_path;
    const QByteArray m_resolvedPath;
    const dev_t m_device;
    const ino_t m_inode;
    const Resolver m_resolver;
    // Cleared when the kernel answers that it has no openat2.
    mutable std::atomic<bool> m_kernelResolves{true};
};

// The message for kLeadsOutsideRoot, as a clause (no period), the way the
// file operations quote errno texts.
QString leadsOutsideRootReason();

} // namespace platform
