#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace platform {

// Whether a program or launcher inside the administrator's root may be
// started: only when the visitor's account could not have put it there.
// A visitor who can write into some folder of the root (a save from an
// application, a USB stick mounted inside) could otherwise leave a script
// or a launcher of Exec=/bin/sh -c "…" there and double-click it.
enum class ProgramTrust {
    Trusted,         // the file and every folder from the root down to it are beyond the account, on the root's file system
    VisitorWritable, // the account may write (or, as its owner, re-permit) the file or one of those folders
    OtherFileSystem, // the file or one of those folders is on another file system than the root (a stick, a later mount)
    OutsideRoot,     // not below the root
    Unreadable,      // the file or a folder of the way cannot be looked at
};

// Whether the running account could change the object at `path` (raw
// bytes, not followed when it is a link): it may write it
// (faccessat(W_OK, AT_EACCESS): the effective uid, its groups, ACLs, a
// read-only mount), or it owns it and so may give itself the right.
// Everything is changeable for root. A name that cannot be looked at
// counts as changeable.
bool accountMayChange(const QByteArray& path);

// The trust of the file at `path` (absolute, links already resolved) under
// the root `root` (absolute, resolved), whose file system is `rootDevice`
// (st_dev of the root as it was pinned at start). The file itself, then
// every folder from the root down to the file's folder, the root included,
// must be on `rootDevice` and not changeable by the account.
ProgramTrust programTrust(const QByteArray& root, dev_t rootDevice, const QByteArray& path);

} // namespace platform
