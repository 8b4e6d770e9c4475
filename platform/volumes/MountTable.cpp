/*
 * Turns the text of mountinfo into entries and answers questions about them by path and by file
 * system type. read() hands the text to parse(), which keeps the entries in the order of the
 * lines. mountOf() and userVolumes() lean on that order, because of two mounts on one point the
 * later is in effect. The volume and network lists are copies, while mountOf() returns a pointer
 * into the table, valid only as long as the table lives.
 */
#include "platform/volumes/MountTable.h"

#include "platform/paths/BytePath.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <array>

namespace platform {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QByteArray unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash; a shorter tail is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            int value = 0;
            for (char d : digits) {
                if (d < '0' || d > '7') {
                    ok = false;
                    break;
                }
                // Builds the number digit by digit: \040 gives 0, then 4, then 32, which is a
                // blank.
                value = value * 8 + (d - '0');
            }
            // Three octal digits reach 511, more than a byte holds, so \400 and above stay literal
            // text.
            if (ok && value < 256) {
                out.append(char(value));
                // Skips the three digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

using bytepath::isSameOrInside;
using bytepath::withoutTrailingSlash;

// The folder itself does not count: a mount at /mnt/disk passes for "/mnt", one at /mnt does not.
bool startsWithFolder(const QByteArray& path, const char* folder)
{
    return isSameOrInside(path, QByteArray(folder)) && path != folder;
}

} // namespace

bool MountEntry::isReadOnly() const
{
    // Whole options are compared, so "errors=remount-ro" is not taken for "ro".
    const QList<QByteArray> opts = options.split(',');
    return opts.contains("ro");
}

MountTable MountTable::read()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // When the file cannot be opened the table is empty: mountOf() then gives null and both lists
    // come out empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

MountTable MountTable::parse(const QByteArray& mountinfo)
{
    MountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional…] - fstype source superoptions
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type and source are found by their distance
        // from the dash. Without optional fields it stands at index 6; the test for less than 6
        // also catches -1, no dash at all. The empty piece after the last newline is dropped here
        // too.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = withoutTrailingSlash(unescapeOctal(fields[4]));
        entry.options = fields[5];
        entry.fsType = unescapeOctal(fields[dash + 1]);
        entry.source = unescapeOctal(fields[dash + 2]);
        if (!entry.mountPoint.startsWith('/'))
            continue;
        table.m_entries.push_back(std::move(entry));
    }
    return table;
}

const MountEntry* MountTable::mountOf(const QByteArray& absolutePath) const
{
    const MountEntry* best = nullptr;
    for (const MountEntry& e : m_entries) {
        if (!isSameOrInside(absolutePath, e.mountPoint))
            continue;
        // Longer mount points win; among equal ones the later mount shadows the earlier.
        if (!best || e.mountPoint.size() >= best->mountPoint.size())
            best = &e;
    }
    return best;
}

bool MountTable::isNetworkType(const QByteArray& fsType)
{
    static const std::array<const char*, 14> kNetwork = {
        "nfs", "nfs4", "cifs", "smbfs", "smb3", "ncpfs", "afs", "9p", "davfs", "fuse.sshfs",
        "fuse.davfs2", "fuse.rclone", "fuse.smbnetfs", "fuse.curlftpfs"};
    return std::any_of(kNetwork.begin(), kNetwork.end(), [&](const char* t) { return fsType == t; });
}

bool MountTable::isKernelType(const QByteArray& fsType)
{
    static const std::array<const char*, 19> kKernel = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "debugfs",
        "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "bpf", "efivarfs", "nsfs"};
    return std::any_of(kKernel.begin(), kKernel.end(), [&](const char* t) { return fsType == t; });
}

bool MountTable::isPseudoType(const QByteArray& fsType)
{
    return isKernelType(fsType) || fsType == "tmpfs" || fsType == "overlay" || fsType == "squashfs";
}

std::vector<MountEntry> MountTable::userVolumes() const
{
    std::vector<MountEntry> volumes;
    // The root file system: the last mount of "/" is the one in effect.
    const auto root = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                   [](const MountEntry& e) { return e.mountPoint == "/"; });
    // The root is listed whatever its type: the filter below, which drops overlay or network
    // types, is not applied to it.
    if (root != m_entries.rend())
        volumes.push_back(*root);
    for (const MountEntry& e : m_entries) {
        const bool userPlace = startsWithFolder(e.mountPoint, "/media") || startsWithFolder(e.mountPoint, "/run/media")
                            || startsWithFolder(e.mountPoint, "/mnt");
        if (!userPlace || isPseudoType(e.fsType) || isNetworkType(e.fsType))
            continue;
        const auto same = std::find_if(volumes.begin(), volumes.end(),
                                       [&](const MountEntry& v) { return v.mountPoint == e.mountPoint; });
        // Assigning in place keeps the position of the earlier mount in the list.
        if (same != volumes.end())
            *same = e; // a later mount on the same point shadows the earlier one
        else
            volumes.push_back(e);
    }
    return volumes;
}

std::vector<MountEntry> MountTable::networkMounts() const
{
    std::vector<MountEntry> mounts;
    // Looks at the type alone, so a network mount counts wherever it is mounted.
    for (const MountEntry& e : m_entries) {
        if (isNetworkType(e.fsType))
            mounts.push_back(e);
    }
    return mounts;
}

} // namespace platform
