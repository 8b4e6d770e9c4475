#pragma once

#include <QByteArray>

#include <vector>

namespace platform {

// One mounted file system. Paths are raw bytes, as the kernel gives them.
struct MountEntry {
    QByteArray mountPoint; // absolute, no trailing '/' except for "/"
    QByteArray source;     // device or remote ("/dev/sdb1", "server:/export")
    QByteArray fsType;     // "ext4", "vfat", "nfs4", "fuse.sshfs" …
    QByteArray options;    // per-mount options ("rw,nosuid,…")

    bool isReadOnly() const;
};

// The mount table of this process, from /proc/self/mountinfo.
class MountTable {
public:
    static MountTable read();
    static MountTable parse(const QByteArray& mountinfo);

    const std::vector<MountEntry>& entries() const { return m_entries; }

    // The mount that holds `absolutePath` (the longest mount point that is
    // the path itself or one of its ancestors, by whole components), or null.
    const MountEntry* mountOf(const QByteArray& absolutePath) const;

    // The volumes a user sees: the root file system, then real file systems
    // mounted under /media, /run/media and /mnt, in mount order.
    std::vector<MountEntry> userVolumes() const;

    // Mounted network file systems (NFS, SMB/CIFS, sshfs and other FUSE
    // network mounts), in mount order.
    std::vector<MountEntry> networkMounts() const;

    static bool isNetworkType(const QByteArray& fsType);
    // File systems that hold no user files: kernel interfaces, plus tmpfs,
    // overlay and squashfs, which are never offered as volumes.
    static bool isPseudoType(const QByteArray& fsType);
    // Kernel interface file systems only (proc, sysfs, cgroup …).
    static bool isKernelType(const QByteArray& fsType);

private:
    std::vector<MountEntry> m_entries; // later mounts shadow earlier ones
};


} // namespace platform
