/*
 * Keeps the current engine in a file-wide pointer and answers identifier-list, path and
 * special-folder questions through it. Constructing an engine stacks it on the previous one and
 * destroying it puts that one back, so engines must go in the reverse order of their making. The
 * functions that need a desktop or namespace fetch it at the time of the call and give null, false
 * or empty when there is none; the plain list helpers need no engine and hand on to the platform
 * code.
 */
#include "shell/ShellGlobals.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/fileops/UndoJournal.h"
#include "platform/namespace/ItemData.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstring>

namespace {
ShellEngine* g_current = nullptr;
// A zero size field ends a list at once, which makes this the empty list; it has static storage
// and so no owner.
const unsigned char kDesktopIDList[2] = {0, 0};
} // namespace

// Indexed by TZibShellFolder, so the order must follow the enum. CSIDL_DRIVES stands twice, at
// SF_FILESYSTEMFOLDER (0) and at SF_DRIVES (5).
const int SpecialFolderCSIDLs[SpecialFolderCount] = {
    platform::CSIDL_DRIVES, platform::CSIDL_BITBUCKET, platform::CSIDL_CONTROLS, platform::CSIDL_DESKTOP,
    platform::CSIDL_DESKTOPDIRECTORY, platform::CSIDL_DRIVES, platform::CSIDL_FONTS, platform::CSIDL_NETHOOD,
    platform::CSIDL_NETWORK, platform::CSIDL_PERSONAL, platform::CSIDL_PRINTERS, platform::CSIDL_PROGRAMS,
    platform::CSIDL_RECENT, platform::CSIDL_SENDTO, platform::CSIDL_STARTMENU, platform::CSIDL_STARTUP,
    platform::CSIDL_TEMPLATES, platform::CSIDL_FAVORITES, platform::CSIDL_COMMON_STARTMENU,
    platform::CSIDL_COMMON_STARTUP, platform::CSIDL_COMMON_DESKTOPDIRECTORY, platform::CSIDL_APPDATA,
    platform::CSIDL_PRINTHOOD, platform::CSIDL_COMMON_FAVORITES, platform::CSIDL_INTERNET_CACHE,
    platform::CSIDL_COOKIES, platform::CSIDL_HISTORY, platform::CSIDL_COMMON_PROGRAMS, platform::CSIDL_ALTSTARTUP,
    platform::CSIDL_COMMON_APPDATA, platform::CSIDL_COMMON_DOCUMENTS, platform::CSIDL_INTERNET,
    platform::CSIDL_LOCAL_APPDATA, platform::CSIDL_MYPICTURES, platform::CSIDL_PROGRAM_FILES, platform::CSIDL_SYSTEM,
    platform::CSIDL_PROGRAM_FILES_COMMON,
};

ShellEngine::ShellEngine()
    : ShellEngine(platform::NamespacePlaces::fromSystem())
{
}

ShellEngine::ShellEngine(platform::NamespacePlaces places)
    : m_namespace(platform::ShellNamespace::create(std::move(places)))
    , m_previous(g_current)
{
    // A namespace that did not start leaves m_desktop null, yet the engine still becomes the
    // current one; started() tells the difference.
    if (m_namespace)
        m_desktop = m_namespace->desktop();
    m_verbs.undo = std::make_shared<platform::UndoJournal>();
    g_current = this;
}

ShellEngine::ShellEngine(std::shared_ptr<platform::ShellNamespace> shellNamespace,
                         std::shared_ptr<platform::ShellFolder> desktop)
    : m_namespace(std::move(shellNamespace))
    , m_desktop(std::move(desktop))
    , m_previous(g_current)
{
    m_verbs.undo = std::make_shared<platform::UndoJournal>();
    g_current = this;
}

ShellEngine::~ShellEngine()
{
    // Cleared before the registry is destroyed, so that a later load does not return the dying
    // object.
    m_changesMade.store(nullptr);
    m_changes.reset();
    g_current = m_previous;
}

platform::ChangeRegistry* ShellEngine::changeRegistry() const
{
    // The path for all threads once the registry exists: the atomic pointer is read without
    // touching m_changes, which is filled only on the application's thread.
    if (platform::ChangeRegistry* made = m_changesMade.load())
        return made;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!m_namespace || !app || QThread::currentThread() != app->thread())
        return nullptr;
    m_changes = std::make_unique<platform::ChangeRegistry>(m_namespace);
    // Published after construction, so another thread loads either null or a finished registry.
    m_changesMade.store(m_changes.get());
    return m_changes.get();
}

ShellEngine* ShellEngine::current()
{
    return g_current;
}

platform::ShellFolder* ShellDesktop()
{
    return g_current ? g_current->desktop().get() : nullptr;
}

platform::ShellNamespace* ShellSpace()
{
    return g_current ? g_current->shellNamespace().get() : nullptr;
}

PCItemIDList DesktopIDList()
{
    return reinterpret_cast<PCItemIDList>(kDesktopIDList);
}

IdListPtr AllocPidl(std::size_t size)
{
    return IdListPtr(platform::IdListAllocator::allocate(size));
}

void FreePidl(PItemIDList pidl)
{
    platform::IdListAllocator::release(pidl);
}

std::size_t GetPidlSize(PCItemIDList pidl)
{
    return platform::idlist::size(pidl);
}

IdListPtr CopyPidl(PCItemIDList pidl)
{
    return platform::idlist::copy(pidl);
}

IdListPtr ConcatPidls(PCItemIDList pidl1, PCItemIDList pidl2)
{
    return platform::idlist::concat(pidl1, pidl2);
}

unsigned GetPidlItemCount(PCItemIDList pidl)
{
    return static_cast<unsigned>(platform::idlist::itemCount(pidl));
}

IdListPtr GetPidlItem(PCItemIDList pidl, unsigned index)
{
    return platform::idlist::single(pidl, index);
}

IdListPtr PathToPidl(platform::ShellFolder* folder, const QString& name)
{
    if (!folder)
        folder = ShellDesktop();
    if (!folder)
        return nullptr;
    IdListPtr result;
    if (platform::FAILED(folder->parseDisplayName(name, result)))
        return nullptr;
    return result;
}

bool SameIDList(PCItemIDList pidl1, PCItemIDList pidl2)
{
    platform::ShellFolder* desktop = ShellDesktop();
    if (!desktop || !pidl1 || !pidl2)
        return false;
    // Two entries of different names are told apart without mapping both
    // lists to paths (a burst of changes compares each with the last one).
    if (platform::item::endInDifferentEntries(pidl1, pidl2))
        return false;
    // Zero alone counts as equal; a failure code is not zero and so means that the lists differ.
    return desktop->compareIds(0, pidl1, pidl2) == 0;
}

IdListPtr SpecialFolderLocation(int csidl)
{
    platform::ShellNamespace* space = ShellSpace();
    IdListPtr location;
    if (!space || platform::FAILED(space->specialFolderLocation(csidl, location)))
        return nullptr;
    return location;
}

QString PidlToPath(PCItemIDList pidl)
{
    platform::ShellNamespace* space = ShellSpace();
    if (!pidl || !space)
        return {};
    if (GetPidlItemCount(pidl) < 2) {
        // Objects directly on the desktop have a path only when they stand
        // for a file or folder (the home folder, the desktop folder's
        // entries) or are the personal folder.
        QByteArray name;
        // The special-folder search, which resolves one location after another, runs only when the
        // desktop has no file name for the object.
        if (!ShellDesktop()->fileNameOf(pidl, name) && GetSpecialFolderKind(pidl) != SF_PERSONAL)
            return {};
    }
    QByteArray path;
    if (!space->pathFromIdList(pidl, path))
        return {};
    return QFile::decodeName(path);
}

TZibShellFolder GetSpecialFolderKind(PCItemIDList pidl)
{
    if (!pidl)
        return SF_FILESYSTEMFOLDER;
    // Starts at SF_BITBUCKET because entry 0 repeats Computer's identifier. Where two kinds share
    // one location, the earlier in the enum wins; a kind without a location is passed over.
    for (int kind = SF_BITBUCKET; kind < SpecialFolderCount; ++kind) {
        const IdListPtr location = SpecialFolderLocation(SpecialFolderCSIDLs[kind]);
        if (location && SameIDList(pidl, location.get()))
            return static_cast<TZibShellFolder>(kind);
    }
    return SF_FILESYSTEMFOLDER;
}

bool IsInNetwork(PCItemIDList pidl)
{
    if (!pidl)
        return false;
    const IdListPtr network = SpecialFolderLocation(platform::CSIDL_NETWORK);
    if (!network)
        return false;
    // Only the first item is compared, so Network itself and anything below it both count.
    const IdListPtr first = GetPidlItem(pidl, 0);
    return first && SameIDList(first.get(), network.get());
}
