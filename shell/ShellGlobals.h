#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/verbs/VerbEnvironment.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>

namespace platform {
class ChangeRegistry;
}

// Identifier lists as the engine and the views pass them. Lists that an
// operation returns are new and belong to the caller (an owning IdListPtr);
// arguments are only read, never kept or freed.
using PItemIDList = platform::IdList*;
using PCItemIDList = const platform::IdList*;
using platform::IdListPtr;

// The special folders the engine knows, in this order.
enum TZibShellFolder {
    SF_FILESYSTEMFOLDER, SF_BITBUCKET, SF_CONTROLS, SF_DESKTOP, SF_DESKTOPDIRECTORY, SF_DRIVES, SF_FONTS,
    SF_NETHOOD, SF_NETWORK, SF_PERSONAL, SF_PRINTERS, SF_PROGRAMS, SF_RECENT, SF_SENDTO, SF_STARTMENU,
    SF_STARTUP, SF_TEMPLATES, SF_FAVORITES, SF_COMMON_STARTMENU, SF_COMMON_STARTUP, SF_COMMON_DESKTOPDIRECTORY,
    SF_APPDATA, SF_PRINTHOOD, SF_COMMON_FAVORITES, SF_INTERNET_CACHE, SF_COOKIES, SF_HISTORY, SF_COMMON_PROGRAMS,
    SF_ALTSTARTUP, SF_COMMON_APPDATA, SF_COMMON_DOCUMENTS, SF_INTERNET, SF_LOCAL_APPDATA, SF_MYPICTURES,
    SF_PROGRAM_FILES, SF_SYSTEM, SF_PROGRAM_FILES_COMMON,
};
constexpr int SpecialFolderCount = SF_PROGRAM_FILES_COMMON + 1;
// The special folder identifier (CSIDL_*) of each kind; SF_FILESYSTEMFOLDER binds to Computer.
extern const int SpecialFolderCSIDLs[SpecialFolderCount];

// ---- Engine-wide state ---------------------------------------------------

// Starts the engine: the namespace and its desktop folder. Made once, first
// thing in main(), and destroyed last; every engine object and view uses the
// state it holds. Tests make their own around a temporary tree (the latest
// one made is the current one until it goes).
class ShellEngine {
public:
    ShellEngine(); // the current user's places
    explicit ShellEngine(platform::NamespacePlaces places);
    // A started namespace seen through a desktop folder of the caller's
    // choosing (one that wraps the namespace's own, say).
    ShellEngine(std::shared_ptr<platform::ShellNamespace> shellNamespace, std::shared_ptr<platform::ShellFolder> desktop);
    ~ShellEngine();
    ShellEngine(const ShellEngine&) = delete;
    ShellEngine& operator=(const ShellEngine&) = delete;

    // False when the namespace could not start ("Cannot find Shell!").
    bool started() const { return m_namespace != nullptr; }
    static QString failureMessage() { return QStringLiteral("Cannot find Shell!"); }

    static ShellEngine* current();
    const std::shared_ptr<platform::ShellNamespace>& shellNamespace() const { return m_namespace; }
    const std::shared_ptr<platform::ShellFolder>& desktop() const { return m_desktop; }
    // The change registry of this engine, made on first use on the
    // application's thread (it watches through that thread's event loop);
    // null when the namespace did not start, and from other threads until
    // the application's thread has made it.
    platform::ChangeRegistry* changeRegistry() const;
    // How verbs open files, show properties and run file operations; the
    // engine objects fill in their owner window and the change registry.
    // Tests replace parts of it.
    platform::VerbEnvironment& verbEnvironment() { return m_verbs; }

private:
    std::shared_ptr<platform::ShellNamespace> m_namespace;
    std::shared_ptr<platform::ShellFolder> m_desktop;
    mutable std::unique_ptr<platform::ChangeRegistry> m_changes;
    mutable std::atomic<platform::ChangeRegistry*> m_changesMade{nullptr};
    ShellEngine* m_previous = nullptr;
    platform::VerbEnvironment m_verbs;
};

// The desktop folder: parses names, compares lists, binds folders.
platform::ShellFolder* ShellDesktop();
// The namespace behind it (special folder locations, paths of lists).
platform::ShellNamespace* ShellSpace();
// The empty list that stands for the desktop; never freed.
PCItemIDList DesktopIDList();
// This platform's answers to the old version questions.
constexpr bool IsWinNT = true;
constexpr bool IsOldShell = false;

// ---- Identifier-list helpers ----------------------------------------------

IdListPtr AllocPidl(std::size_t size); // zero-filled; null on failure
void FreePidl(PItemIDList pidl);       // for lists taken out of their owner; null is ignored
std::size_t GetPidlSize(PCItemIDList pidl);
IdListPtr CopyPidl(PCItemIDList pidl);
IdListPtr ConcatPidls(PCItemIDList pidl1, PCItemIDList pidl2);
unsigned GetPidlItemCount(PCItemIDList pidl);
IdListPtr GetPidlItem(PCItemIDList pidl, unsigned index);

// Asks `folder` (the desktop when null) to parse `name`; null on failure.
IdListPtr PathToPidl(platform::ShellFolder* folder, const QString& name);
// The file-system path of an absolute list, or empty.
QString PidlToPath(PCItemIDList pidl);
// The special folder an absolute list names, or SF_FILESYSTEMFOLDER.
TZibShellFolder GetSpecialFolderKind(PCItemIDList pidl);
// Whether the first item of an absolute list is Network.
bool IsInNetwork(PCItemIDList pidl);
// Whether two absolute lists name the same object, as the desktop decides.
bool SameIDList(PCItemIDList pidl1, PCItemIDList pidl2);
// The location of a special folder through the namespace, or null.
IdListPtr SpecialFolderLocation(int csidl);
