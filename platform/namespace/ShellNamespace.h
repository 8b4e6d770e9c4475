#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/namespace/ShellTypes.h"
#include "platform/trash/TrashLocations.h"

#include <QByteArray>

namespace platform {
class RootHandle;
}

#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <vector>

namespace platform {

// The mount points the namespace shows: Computer's volumes ("/" and the
// user-visible local volumes) and Network's mounted network file systems.
struct VolumeLists {
    std::vector<QByteArray> userVolumes;
    std::vector<QByteArray> networkMounts;
};

// Where the namespace finds the user's places. Built from the system by
// fromSystem(); tests build their own around a temporary tree. The
// functions are called whenever a folder is enumerated or a path parsed,
// from any thread.
struct NamespacePlaces {
    QByteArray home;       // absolute
    QByteArray desktopDir; // XDG desktop folder; its entries appear on the desktop (empty: none)
    std::function<VolumeLists()> volumes;
    std::function<std::vector<TrashDirectory>()> trashDirectories;
    std::map<int, QByteArray> specialFolders; // CSIDL_* of file-system special folders → path

    // The current user's places: $HOME (or the password database), the XDG
    // user directories, the live mount table and the existing trash folders.
    static NamespacePlaces fromSystem();
};

// The namespace: the desktop and everything below it (Computer with its
// volumes, the home folder, Network, the Trash, the desktop folder's
// entries, file-system folders). Immutable once made; shared by every
// engine object and thread.
class ShellNamespace : public std::enable_shared_from_this<ShellNamespace> {
public:
    // Null when the places are unusable (no absolute home folder).
    static std::shared_ptr<ShellNamespace> create(NamespacePlaces places);

    const NamespacePlaces& places() const { return m_places; }
    std::shared_ptr<ShellFolder> desktop() const;

    // The folder an absolute list names.
    HRESULT bind(const IdList* absolute, std::shared_ptr<ShellFolder>& out) const;
    // The canonical list of an absolute path (the deepest place that holds
    // it: a desktop entry, a network mount, the home folder or a volume).
    HRESULT parsePath(const QByteArray& absolutePath, IdListPtr& out) const;
    // What parsePath gives for the entry `name` of the file-system folder at
    // `folderPath`, made from that folder's canonical list with one lstat
    // instead of one per component (a burst of changes in one folder parses
    // the folder once). E_NOTIMPL when the entry's list is not its folder's
    // list plus one item: the entry starts a place of its own (a volume, a
    // network mount, the home folder) or lies directly in the desktop
    // folder; parsePath answers for such paths.
    HRESULT parseEntry(const IdList* folderList, const QByteArray& folderPath, const QByteArray& name,
                       IdListPtr& out) const;

    // parseEntry for many entries of one folder (a burst of changes in it):
    // the volume lists are asked and the folder opened for lookups once, so
    // each entry costs one fstatat beside the folder, with no path built or
    // walked. Gives what parseEntry gives; while the batch lives, the
    // folder it looks in is the one that was at the path when it began.
    class EntryBatch {
    public:
        EntryBatch(const ShellNamespace& ns, IdListPtr folderList, const QByteArray& folderPath);
        ~EntryBatch();
        EntryBatch(const EntryBatch&) = delete;
        EntryBatch& operator=(const EntryBatch&) = delete;

        const IdList* folderList() const { return m_folderList.get(); }
        HRESULT parse(const QByteArray& name, IdListPtr& out) const;

    private:
        const ShellNamespace& m_ns;
        IdListPtr m_folderList;
        QByteArray m_folder; // normalized
        VolumeLists m_volumes;
        int m_folderFd = -1; // O_PATH; -1: looked up by path
    };

    // The location of a special folder (CSIDL_*); E_FAIL when this system has none.
    HRESULT specialFolderLocation(int csidl, IdListPtr& out) const;
    // The file-system path an absolute list names ("/media/stick/" with a
    // '/' for a volume root); false for the desktop and virtual objects.
    bool pathFromIdList(const IdList* absolute, QByteArray& path) const;
    // Whether `path` (with or without a trailing '/') is the mount point of
    // one of the volumes Computer or Network shows.
    bool isVolumeRoot(const QByteArray& path) const;

    // Display names of the virtual objects.
    static QString desktopName();
    static QString computerName();
    static QString homeName();
    static QString networkName();
    static QString trashName();

    // Told of every file-system folder an enumeration starts on, from the
    // enumerating thread (the change registry watches such folders).
    using EnumerationObserver = std::function<void(const QByteArray& folderPath)>;
    void setEnumerationObserver(EnumerationObserver observer) const;
    void folderEnumerated(const QByteArray& folderPath) const;

    // The administrator's root held open (null: none). Folders below it are
    // opened beneath it for listing, so a folder swapped for a link to
    // another place lists nothing rather than that place.
    void setRootHandle(std::shared_ptr<const RootHandle> root) const;
    std::shared_ptr<const RootHandle> rootHandle() const;
    // Opens the folder at `path` with `flags` (O_DIRECTORY and O_CLOEXEC
    // added): beneath the root when it lies below it, by its path otherwise.
    // -1 with errno set on failure (EACCES for a path leading outside).
    int openFolder(const QByteArray& path, int flags) const;

private:
    explicit ShellNamespace(NamespacePlaces places);
    // parseEntry's work for a normalized folder path; the entry is looked up
    // beside `folderFd` when it is open, else by its path.
    HRESULT parseEntryIn(const IdList* folderList, const QByteArray& folder, const QByteArray& name,
                         const VolumeLists& volumes, int folderFd, IdListPtr& out) const;

    NamespacePlaces m_places;
    std::shared_ptr<ShellFolder> m_desktop;
    mutable std::mutex m_observerMutex;
    mutable EnumerationObserver m_enumerationObserver;
    mutable std::mutex m_rootMutex;
    mutable std::shared_ptr<const RootHandle> m_root;
};

} // namespace platform
