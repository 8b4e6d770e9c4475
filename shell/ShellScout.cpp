/*
 * Lets a caller walk a shell folder and ask about one object in it at a time. SetFolder,
 * SetSpecialFolder and SetAbsoluteIDList lead to SetFolderIDList, which binds the folder and drops
 * the enumeration and the current object; takeObject then installs each new object and clears what
 * was cached for the last one. NextObject steps through the folder past the filters, and the
 * questions about name, attributes, icon and details read the pair of folder and object. The Item
 * functions answer such questions for an item passed in, without touching a scout's state.
 */
#include "shell/ShellScout.h"

#include "shell/PathHelpers.h"
#include "shell/ShellChangeNotify.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/UndoJournal.h"
#include "platform/verbs/UndoCommand.h"

#include "platform/core/WaitCursor.h"
#include "platform/icons/SystemImageList.h"
#include "platform/thumbnails/ImageExtractor.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QDateTime>
#include <QWidget>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include <vector>

namespace {

// Folds only a to z, by subtracting 32, so 'b' (98) becomes 'B' (66); other letters, Cyrillic ones
// included, are compared as they are.
QChar upperAscii(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

// The recursive wildcard rules, remembered per position pair so that masks
// with many stars stay linear in practice.
class MaskMatcher {
public:
    // One cell per position pair, ends included: a 3-character name and a 5-character mask take 4
    // * 6 = 24 cells, all -1 for not yet known. Name and mask are kept by reference and must
    // outlive the matcher.
    MaskMatcher(const QString& name, const QString& mask)
        : m_name(name), m_mask(mask), m_memo((name.size() + 1) * (mask.size() + 1), -1)
    {
    }

    // n runs from 0 to the name's length and m from 0 to the mask's. compute() does not step past
    // either end, which keeps the table index in range.
    bool match(qsizetype n, qsizetype m)
    {
        signed char& known = m_memo[n * (m_mask.size() + 1) + m];
        if (known >= 0)
            return known != 0;
        const bool result = compute(n, m);
        known = result ? 1 : 0;
        return result;
    }

private:
    bool compute(qsizetype n, qsizetype m)
    {
        const bool nameEnd = n >= m_name.size();
        const bool maskEnd = m >= m_mask.size();
        // A star at the very end matches whatever is left, even nothing. This has to come before
        // the end tests, which would refuse "a*" for the name "a".
        if (m + 1 == m_mask.size() && m_mask[m] == u'*')
            return true;
        if (nameEnd && !maskEnd)
            return false;
        if (nameEnd && maskEnd)
            return true;
        if (maskEnd)
            return false;
        const QChar c = m_mask[m];
        // A star either ends here (the mask moves on) or takes one more character (the name moves
        // on). For "ab.txt" and "*.txt" the dot fails at positions 0 and 1 and matches at 2.
        if (c == u'*')
            return match(n, m + 1) || match(n + 1, m);
        if (c == u'?')
            return match(n + 1, m + 1);
        return upperAscii(c) == upperAscii(m_name[n]) && match(n + 1, m + 1);
    }

    const QString& m_name;
    const QString& m_mask;
    std::vector<signed char> m_memo;
};

} // namespace

bool MatchesMask(const QString& Name, const QString& Mask)
{
    MaskMatcher matcher(Name, Mask);
    return matcher.match(0, 0);
}

TShellScout::TShellScout(QObject* AOwner)
    : QObject(AOwner)
{
    FFilterMasks << QStringLiteral("*");
    // The empty path binds to Computer. SetFolder throws when that location cannot be had, so
    // making a scout needs a started engine.
    SetFolder(QString());
    ReadOnly = false;
    FShowErrorMessages = true;
    FShowContextMenuOnTop = false;
}

TShellScout::~TShellScout() = default;

void TShellScout::Loaded()
{
    FLoaded = true;
}

QString TShellScout::GetVersion() const
{
    return QStringLiteral("TShellScout V3.11");
}

QWidget* TShellScout::GetOwnerWindow() const
{
    if (!FShowErrorMessages)
        return nullptr;
    if (auto* owner = qobject_cast<QWidget*>(parent()); owner && FLoaded)
        return owner;
    return nullptr; // the application has no main handle of its own here
}

// ---- Binding ----------------------------------------------------------------

void TShellScout::SetFolder(const QString& Path)
{
    // Setting the same path again keeps the current object and enumeration. A stored path ends in
    // '/', so "/home" after "/home/" still binds anew.
    if (!Path.isEmpty() && Path == FFolder) // case-sensitive, as the file system
        return;
    const QString old = FFolder;
    FFolder = Path;
    const IdListPtr pidl = Path.isEmpty() ? SpecialFolderLocation(platform::CSIDL_DRIVES) : PathToPidl(nullptr, Path);
    if (!pidl) {
        // The old path goes back before the throw, so a folder that cannot be found leaves the
        // scout bound as it was.
        FFolder = old;
        throw EShellScoutError(QStringLiteral("Cannot Find Folder: ") + Path);
    }
    FFolder = AddBackslash(FFolder);
    SetFolderIDList(pidl.get());
}

void TShellScout::SetFolderIDList(PCItemIDList Pidl)
{
    // Keep the old list alive while Pidl may point into it.
    const IdListPtr old = std::move(FFolderIDList);
    if (!Pidl)
        return;
    std::shared_ptr<platform::ShellFolder> folder;
    ShellEngine* engine = ShellEngine::current();
    // A list that the desktop judges equal to itself is replaced by the static empty list and
    // served by the engine's own desktop folder instead of a bind.
    if (engine && engine->desktop() && SameIDList(Pidl, DesktopIDList())) {
        folder = engine->desktop();
        Pidl = DesktopIDList();
    } else if (!ShellDesktop() || platform::FAILED(ShellDesktop()->bindToObject(Pidl, folder)) || !folder) {
        throw EShellScoutError(QStringLiteral("ShellScout.SetFolderIDList: Desktop.BindToObject: Could not get Folder"));
    }
    FShellFolder = std::move(folder);
    // The column source came from the previous folder, so it and the note that there is none are
    // reset; HasDetails asks the new folder when needed.
    FShellFolder2 = nullptr;
    FNoDetails = false;
    FEnumList.reset();
    FFolderIDList = CopyPidl(Pidl);
    SetObjectIDList(nullptr);
    QByteArray path;
    // The path is read back from the bound list, so it can differ from the one SetFolder was
    // given; a folder without a path leaves FFolder empty.
    FFolder = ShellSpace()->pathFromIdList(FFolderIDList.get(), path) ? AddBackslash(QFile::decodeName(path)) : QString();
}

bool TShellScout::SetSpecialFolder(TZibShellFolder Value)
{
    if (Value < 0 || Value >= SpecialFolderCount)
        return false;
    const IdListPtr location = SpecialFolderLocation(SpecialFolderCSIDLs[Value]);
    if (!location)
        return false;
    try {
        SetFolderIDList(location.get());
    } catch (const EShellScoutError&) {
        return false;
    }
    return true;
}

IdListPtr TShellScout::GetFolderIDList() const
{
    return CopyPidl(FFolderIDList.get());
}

TZibShellFolder TShellScout::GetFolderSpecialFolder() const
{
    return GetSpecialFolderKind(FFolderIDList.get());
}

// ---- Navigation -------------------------------------------------------------

bool TShellScout::GoUp()
{
    // The folder's own list is taken as an absolute object list, so the scout ends in the parent
    // with the folder it left as current object. At the desktop, a list of no items, it stays
    // there and still returns true.
    const IdListPtr folder = CopyPidl(FFolderIDList.get());
    SetAbsoluteIDList(folder.get());
    return true;
}

void TShellScout::SetAbsoluteIDList(PCItemIDList Pidl)
{
    if (!Pidl)
        return;
    const unsigned count = GetPidlItemCount(Pidl);
    // The desktop has no parent, so it becomes both folder and object, the object as an empty list
    // rather than null.
    if (count == 0) {
        SetFolderIDList(DesktopIDList());
        takeObject(platform::idlist::empty());
        return;
    }
    // Of three items the first two name the folder and the third is the object. Both are cut out
    // before the rebinding, since Pidl may point into a list that the rebinding replaces.
    const IdListPtr parent = platform::idlist::prefix(Pidl, count - 1);
    IdListPtr last = GetPidlItem(Pidl, count - 1);
    SetFolderIDList(parent.get());
    takeObject(std::move(last));
}

bool TShellScout::EnterFolder()
{
    if (!IsFolder())
        return false;
    const IdListPtr target = CopyPidl(GetAbsoluteObjectIDList());
    SetFolderIDList(target.get());
    return FShellFolder != nullptr;
}

// ---- The current object -----------------------------------------------------

void TShellScout::takeObject(IdListPtr object)
{
    // What was remembered about the previous object goes with it: the absolute list, the find data
    // and the subfolder answer, where -1 stands for not asked. Setting FObjectIDList elsewhere
    // would let those answers outlive their object.
    FObjectIDList = std::move(object);
    FAbsoluteIDList.reset();
    FFindData = platform::FindData();
    FHasSubFolders = -1;
}

void TShellScout::SetObjectIDList(PCItemIDList Pidl)
{
    takeObject(CopyPidl(Pidl));
}

IdListPtr TShellScout::GetObjectIDList() const
{
    return CopyPidl(FObjectIDList.get());
}

IdListPtr TShellScout::ShareObjectIDList() const
{
    return platform::idlist::share(FObjectIDList.get());
}

PCItemIDList TShellScout::GetAbsoluteObjectIDList()
{
    // Built on first use and owned by the scout; the pointer holds only until the next object or
    // folder is set. Without an object the folder's own list answers.
    if (!FAbsoluteIDList)
        FAbsoluteIDList = FObjectIDList ? ConcatPidls(FFolderIDList.get(), FObjectIDList.get()) : CopyPidl(FFolderIDList.get());
    return FAbsoluteIDList.get();
}

TZibShellFolder TShellScout::GetObjectSpecialFolder()
{
    return GetSpecialFolderKind(GetAbsoluteObjectIDList());
}

QString TShellScout::GetObjectName()
{
    if (!FFolderIDList || !FObjectIDList || !FShellFolder)
        return {};
    QByteArray fileName;
    if (FShellFolder->fileNameOf(FObjectIDList.get(), fileName) && !fileName.isEmpty())
        return QFile::decodeName(fileName);
    PCItemIDList absolute = GetAbsoluteObjectIDList();
    if (GetPidlItemCount(absolute) < 2)
        return {};
    QByteArray path;
    if (ShellSpace() && ShellSpace()->pathFromIdList(absolute, path) && path.endsWith('/'))
        return QFile::decodeName(path); // a volume root keeps its full form with the '/'
    const QString text = QFile::decodeName(path);
    // "/srv/data" gives "data". Without any path lastIndexOf gives -1, so the cut starts at 0 and
    // the text stays empty.
    const QString last = text.mid(text.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? GetNetResourceName() : last;
}

QString TShellScout::GetNetResourceName() const
{
    return {}; // network places here are mounted file systems, named by their paths
}

void TShellScout::SetObjectName(const QString& Name)
{
    if (Name.isEmpty()) {
        SetObjectIDList(nullptr);
        return;
    }
    QString name = Name;
    // A folder may be written with its closing '/'. A volume root keeps it, since "/" alone would
    // otherwise shrink to nothing.
    if (name.endsWith(u'/') && !IsDrivePath(name))
        name.chop(1);
    if (!name.contains(u'/')) {
        takeObject(PathToPidl(FShellFolder.get(), name));
        if (FObjectIDList)
            return;
        // Not a parsable name: look for it among the objects (display name or file name).
        while (NextObject()) {
            if (GetDisplayName() == name || ObjectName() == name) {
                FEnumList.reset();
                return;
            }
        }
        throw EShellScoutError(QStringLiteral("Error! Cannot find Object \"%1\" in Folder \"%2\"").arg(name, FFolder));
    }
    // A root has no parent path to split off, so it is bound as the folder first and GoUp then
    // makes it the object.
    if (IsDrivePath(name)) {
        SetFolder(name);
        GoUp();
        return;
    }
    // "/srv/data/a.txt" binds "/srv/data/" and calls this method once more with "a.txt", which has
    // no '/' and ends in the branch above.
    const qsizetype slash = name.lastIndexOf(u'/');
    SetFolder(name.left(slash + 1));
    SetObjectName(name.mid(slash + 1));
}

// ---- Enumeration and filter ---------------------------------------------------

bool TShellScout::NextObject()
{
    using namespace platform;
    // The enumeration is opened on the first call and dropped at its end, so the call after a
    // false starts over from the beginning.
    if (!FEnumList) {
        if (!FShellFolder)
            return false;
        if (FAILED(FShellFolder->enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, FEnumList))
            || !FEnumList) {
            FEnumList.reset();
            return false;
        }
    }
    try {
        for (;;) {
            IdListPtr item;
            // Any answer but S_OK ends the walk, errors included. The last object taken stays
            // current, even one that the filters refused.
            if (FEnumList->next(item) != S_OK) {
                FEnumList.reset();
                return false;
            }
            takeObject(std::move(item));
            if (PassesFilters())
                return true;
        }
    } catch (...) {
        FEnumList.reset();
        return false;
    }
}

bool TShellScout::TakeListedObject(PCItemIDList Item)
{
    // The item becomes current whatever the answer is, and an exception from the filters counts as
    // a refusal.
    takeObject(platform::idlist::share(Item));
    try {
        return PassesFilters();
    } catch (...) {
        return false;
    }
}

bool TShellScout::PassesFilters()
{
    using namespace platform;
    // An object with neither file-system attribute still passes when its name begins with RECYCLE
    // in any case, when it is Computer or Network, or when the folder is Network.
    if (FFileSystemOnly && GetAttributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR) == 0) {
        const bool passes = ObjectName().left(7).toUpper() == u"RECYCLE" || GetObjectSpecialFolder() == SF_DRIVES
            || GetObjectSpecialFolder() == SF_NETWORK || GetFolderSpecialFolder() == SF_NETWORK;
        if (!passes)
            return false;
    }
    return MatchesFilter();
}

bool TShellScout::MatchesFilter()
{
    // Masks apply to files only; folders pass unasked, which keeps them in the list under a filter
    // such as "*.txt".
    if (IsFolder())
        return true;
    QString name;
    bool haveName = false;
    for (const QString& mask : std::as_const(FFilterMasks)) {
        if (mask == u"*")
            return true; // matches any name; no need to read it
        if (!haveName) {
            name = ObjectName();
            haveName = true;
        }
        if (MatchesMask(name, mask))
            return true;
    }
    return false;
}

void TShellScout::SetFilter(const QString& Value)
{
    FFilterMasks.clear();
    // The text is closed with ';' so that the loop finds the last mask too: "*.txt;*.ini" becomes
    // "*.txt;*.ini;" and gives two masks. An empty value means "*".
    QString rest = Value.isEmpty() ? QStringLiteral("*;") : Value;
    if (!rest.endsWith(u';'))
        rest += u';';
    qsizetype start = 0;
    for (qsizetype sep; (sep = rest.indexOf(u';', start)) >= 0; start = sep + 1)
        FFilterMasks << rest.mid(start, sep - start);
}

QString TShellScout::GetFilter() const
{
    QString text;
    for (const QString& mask : FFilterMasks)
        text += mask + u';';
    text.chop(1);
    return text;
}

// ---- Questions about the current object -----------------------------------------

unsigned TShellScout::GetAttributes(unsigned Mask)
{
    if (!FShellFolder)
        return 0;
    const platform::IdList* items[] = {FObjectIDList.get()};
    platform::SFGAOF value = Mask;
    // value goes in as the question and comes back as the answer. Any result but S_OK gives 0, so
    // callers cannot tell a refusal from missing attributes.
    return FShellFolder->getAttributesOf(items, value) == platform::S_OK ? value : 0;
}

bool TShellScout::IsFolder()
{
    if (!FShellFolder)
        return true;
    const platform::IdList* items[] = {FObjectIDList.get()};
    platform::SFGAOF value = platform::SFGAO_FOLDER;
    FShellFolder->getAttributesOf(items, value); // a refused question counts as a folder
    return (value & platform::SFGAO_FOLDER) != 0;
}

bool TShellScout::IsHidden()
{
    return (GetAttributes(platform::SFGAO_HIDDEN) & platform::SFGAO_HIDDEN) != 0;
}

bool TShellScout::IsLink()
{
    return (GetAttributes(platform::SFGAO_LINK) & platform::SFGAO_LINK) != 0;
}

QString TShellScout::GetDisplayName()
{
    if (!FObjectIDList || !FShellFolder)
        return {};
    QString name;
    if (platform::FAILED(FShellFolder->getDisplayNameOf(FObjectIDList.get(), platform::SHGDN_NORMAL, name)) || name.isEmpty())
        return ObjectName();
    return name;
}

bool TShellScout::HasSubFolders()
{
    if (!FObjectIDList)
        return false;
    if (FHasSubFolders == -1) {
        const QString name = ObjectName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && name.mid(dot).toUpper() == u".ZIP" && !IsOldShell) {
            FHasSubFolders = 1; // archives open as folders; no need to look inside
        } else {
            const platform::IdList* items[] = {FObjectIDList.get()};
            platform::SFGAOF value = platform::SFGAO_HASSUBFOLDER;
            if (FShellFolder)
                FShellFolder->getAttributesOf(items, value);
            FHasSubFolders = (value & platform::SFGAO_HASSUBFOLDER) ? 1 : 0;
        }
    }
    return FHasSubFolders == 1;
}

bool TShellScout::CanRename()
{
    if (!FShellFolder || !FObjectIDList)
        return false;
    const platform::IdList* items[] = {FObjectIDList.get()};
    platform::SFGAOF value = platform::SFGAO_CANRENAME;
    return platform::SUCCEEDED(FShellFolder->getAttributesOf(items, value)) && (value & platform::SFGAO_CANRENAME);
}

QString TShellScout::GetDesktopName()
{
    QString name;
    if (ShellDesktop())
        ShellDesktop()->getDisplayNameOf(DesktopIDList(), platform::SHGDN_NORMAL, name);
    return name;
}

QString TShellScout::GetLinkedFolder()
{
    if (!IsLink())
        return {};
    QByteArray link;
    // IsLink is true only when a folder is bound, so FShellFolder needs no check of its own here.
    if (!FShellFolder->contentPathOf(FObjectIDList.get(), link))
        return {};
    // The fully resolved target; a dangling link or one to a file leads to no folder.
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    // realpath allocates its result with malloc when given no buffer, hence the deleter that calls
    // free; null means the link could not be resolved.
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(link.constData(), nullptr));
    if (!resolved)
        return {};
    struct stat st {};
    if (::stat(resolved.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return AddBackslash(QFile::decodeName(QByteArray(resolved.get())));
}

namespace {

// Gives the last clause of the message that RenameObject builds, so the texts start in lower case
// and carry no period.
QString renameFailure(platform::HRESULT hr, const QString& newName)
{
    switch (hr) {
    case platform::E_ALREADY_EXISTS:
        return QStringLiteral("объект с именем «%1» уже есть в этой папке")
            .arg(platform::filenames::withControlPictures(newName.trimmed()));
    case platform::E_NAME_TOO_LONG: return QStringLiteral("имя слишком длинное");
    case platform::E_INVALID_NAME: {
        QString reason = platform::filenames::invalidNameReason(QFile::encodeName(newName));
        if (reason.endsWith(u'.'))
            reason.chop(1); // a clause of the message, which ends in its own period
        return reason.isEmpty() ? QStringLiteral("такое имя недопустимо") : reason;
    }
    case platform::E_ACCESS_DENIED: return QStringLiteral("нет прав на переименование");
    case platform::E_FILE_NOT_FOUND: return QStringLiteral("объекта больше нет");
    default: return QStringLiteral("переименование не удалось");
    }
}

} // namespace

bool TShellScout::UndoLastOperation()
{
    return platform::undoLastOperation(VerbEnvironmentFor(GetOwnerWindow()));
}

// Reports through its argument and FRenameError: on return NewName holds the display name the
// object has now, new or old, and FRenameError is empty unless the rename failed.
void TShellScout::RenameObject(QString& NewName)
{
    const platform::WaitCursor hourglass;
    FRenameError.clear();
    if (const platform::RootPin& root = VerbEnvironmentFor(nullptr).rootPin; !root.holds()) {
        FRenameError = root.unavailableMessage();
    } else if (FShellFolder && FObjectIDList) {
        const QString oldName = GetDisplayName();
        QByteArray oldPath;
        FShellFolder->contentPathOf(FObjectIDList.get(), oldPath);
        const bool folder = IsFolder();
        IdListPtr renamed;
        const platform::HRESULT hr = FShellFolder->setNameOf(FObjectIDList.get(), NewName, 0x20, &renamed);
        if (hr == platform::S_OK && renamed) {
            SetObjectIDList(renamed.get());
            QByteArray newPath;
            FShellFolder->contentPathOf(FObjectIDList.get(), newPath);
            // Only a path that really changed is announced and recorded for undo; an object that
            // had no path, or a rename to the same name, is left out.
            if (!oldPath.isEmpty() && newPath != oldPath) { // both panes follow the new name
                SHChangeNotifyRawPaths(folder ? platform::SHCNE_RENAMEFOLDER : platform::SHCNE_RENAMEITEM, oldPath, newPath);
                if (const auto undo = VerbEnvironmentFor(nullptr).undo)
                    undo->recordRename(oldPath, newPath); // Ctrl+Z gives the old name back
            }
        } else {
            // The three texts go in through a single arg() call, so a "%2" inside a file name is
            // not taken for a place marker.
            FRenameError = QStringLiteral("Не удалось переименовать «%1» в «%2»: %3.")
                               .arg(platform::filenames::withControlPictures(oldName),
                                    platform::filenames::withControlPictures(NewName), renameFailure(hr, NewName));
        }
    }
    NewName = GetDisplayName();
}

// ---- Icons --------------------------------------------------------------------

namespace {

// The icon of an object whose own icon cannot be had.
int fallbackIconIndex()
{
    return platform::SystemImageList::instance().indexOf({QStringLiteral("text-x-generic")});
}

int iconIndexOfNames(const QStringList& names)
{
    const int index = platform::SystemImageList::instance().indexOf(names);
    return index >= 0 ? index : fallbackIconIndex();
}

constexpr platform::SHGFIF kSmallIcon = platform::SHGFI_SYSICONINDEX | platform::SHGFI_PIDL | platform::SHGFI_SMALLICON;

int iconIndexIn(const platform::ShellFolder& folder, PCItemIDList item, platform::SHGFIF flags)
{
    platform::ItemFileInfo info;
    const platform::HRESULT hr = folder.getFileInfo(item, flags, info);
    return platform::SUCCEEDED(hr) ? iconIndexOfNames(info.iconNames) : fallbackIconIndex();
}

int overlayOfAttributes(unsigned attributes)
{
    // The namespace has no overlay handlers of its own: the attributes decide.
    if (attributes & platform::SFGAO_LINK)
        return platform::SystemImageList::kShortcutOverlay;
    // Only one overlay can be returned, so an object that is both a link and shared shows the
    // shortcut overlay, tested first.
    if (attributes & platform::SFGAO_SHARE)
        return platform::SystemImageList::kSharedOverlay;
    return -1;
}

} // namespace

int ItemIconIndex(const platform::ShellFolder& Folder, PCItemIDList Item, bool Open)
{
    return iconIndexIn(Folder, Item, Open ? kSmallIcon | platform::SHGFI_OPENICON : kSmallIcon);
}

int ItemOverlayIndex(const platform::ShellFolder& Folder, PCItemIDList Item)
{
    if (!Item)
        return -1;
    const platform::IdList* items[] = {Item};
    platform::SFGAOF value = platform::SFGAO_LINK | platform::SFGAO_SHARE;
    return Folder.getAttributesOf(items, value) == platform::S_OK ? overlayOfAttributes(value) : -1;
}

// Column 0 is the display name in any folder. The others come from the folder's own column source
// when it has one, and only otherwise from the built-in size, type and date.
QString ItemDetailsText(const platform::ShellFolder& Folder, PCItemIDList Item, int Column, platform::FindData* FindData)
{
    if (!Item)
        return {};
    if (Column == 0) {
        QString name;
        Folder.getDisplayNameOf(Item, platform::SHGDN_NORMAL, name);
        return name;
    }
    if (const platform::ShellColumns* columns = Folder.columns()) {
        platform::ShellDetails details;
        return platform::FAILED(columns->getDetailsOf(Item, Column, details)) ? QString() : details.text;
    }
    platform::FindData own;
    platform::FindData& data = FindData ? *FindData : own;
    // Reads the find data on first need and leaves it in the caller's record, so the size and date
    // of one item cost one read. An empty file name marks a record as unread, so one handed in
    // must be blank or belong to Item.
    const auto findData = [&] {
        if (data.fileName.isEmpty() && platform::FAILED(Folder.getFindData(Item, data)))
            data = platform::FindData();
        return !data.fileName.isEmpty();
    };
    switch (Column) {
    case 1: {
        if (!findData() || (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY))
            return {};
        // Sizes from 1 to 1023 bytes show as 1 KB and an empty file as 0 KB. Larger ones are
        // rounded to the nearest: 1536 bytes are 1.5 and show as 2 KB.
        const qint64 size = data.size > 0 && data.size < 1024 ? 1024 : data.size;
        const qint64 kilobytes = static_cast<qint64>(std::llround(static_cast<double>(size) / 1024.0));
        return QStringLiteral("%1 %2").arg(QLocale().toString(kilobytes), QStringLiteral("KB"));
    }
    case 2: {
        platform::ItemFileInfo info;
        if (platform::FAILED(Folder.getFileInfo(Item, platform::SHGFI_TYPENAME | platform::SHGFI_PIDL, info)))
            return {};
        return info.typeName.left(80);
    }
    case 3: {
        QString text;
        if (findData())
            FileTimeToText(data.lastWriteTime, text);
        return text;
    }
    default:
        return {};
    }
}

bool ItemIsHidden(const platform::ShellFolder& Folder, PCItemIDList Item)
{
    if (!Item)
        return false;
    const platform::IdList* items[] = {Item};
    platform::SFGAOF value = platform::SFGAO_HIDDEN;
    return Folder.getAttributesOf(items, value) == platform::S_OK && (value & platform::SFGAO_HIDDEN);
}

unsigned ItemsDragEffects(const platform::ShellFolder& Folder, const std::vector<const platform::IdList*>& Items)
{
    // The capability bits and the drag effects share their values.
    constexpr platform::SFGAOF kEffects = platform::SFGAO_CANCOPY | platform::SFGAO_CANMOVE | platform::SFGAO_CANLINK;
    // Stops the build if the bit values ever change, as the result is used for drag effects
    // without conversion.
    static_assert(platform::SFGAO_CANCOPY == 1 && platform::SFGAO_CANMOVE == 2 && platform::SFGAO_CANLINK == 4);
    platform::SFGAOF allowed = kEffects;
    if (platform::FAILED(Folder.getAttributesOf(Items, allowed)))
        allowed = kEffects;
    return allowed & kEffects;
}

int TShellScout::iconIndexOf(platform::SHGFIF flags)
{
    if (FShellFolder && FObjectIDList)
        return iconIndexIn(*FShellFolder, FObjectIDList.get(), flags);
    // Without an object the bound folder itself is meant, and its absolute list is one the desktop
    // can read.
    if (ShellDesktop())
        return iconIndexIn(*ShellDesktop(), GetAbsoluteObjectIDList(), flags);
    return fallbackIconIndex();
}

int TShellScout::GetIconIndex()
{
    return iconIndexOf(kSmallIcon);
}

int TShellScout::GetOpenIconIndex()
{
    return iconIndexOf(kSmallIcon | platform::SHGFI_OPENICON);
}

int TShellScout::GetDesktopIconIndex()
{
    platform::ItemFileInfo info;
    if (!ShellDesktop()
        || platform::FAILED(ShellDesktop()->getFileInfo(DesktopIDList(),
                                                        platform::SHGFI_SYSICONINDEX | platform::SHGFI_PIDL
                                                            | platform::SHGFI_SMALLICON,
                                                        info)))
        return fallbackIconIndex();
    return iconIndexOfNames(info.iconNames);
}

int GetTempFolderIconIndex()
{
    // Worked out on the first call and kept for the whole run, the fallback included; a later
    // engine does not change it.
    static const int index = [] {
        const IdListPtr temp = PathToPidl(nullptr, QDir::tempPath());
        platform::ItemFileInfo info;
        if (!temp || !ShellDesktop()
            || platform::FAILED(ShellDesktop()->getFileInfo(temp.get(), platform::SHGFI_SYSICONINDEX | platform::SHGFI_SMALLICON, info)))
            return platform::SystemImageList::instance().indexOf({QStringLiteral("folder")});
        return iconIndexOfNames(info.iconNames);
    }();
    return index;
}

int TShellScout::GetOverlayIndex()
{
    return FShellFolder ? ItemOverlayIndex(*FShellFolder, FObjectIDList.get()) : -1;
}

// ---- Details --------------------------------------------------------------------

const TDefaultColumn DefaultColumns[4] = {
    {"Name", taLeftJustify, 150},
    {"Size", taRightJustify, 60},
    {"Type", taLeftJustify, 120},
    {"Changed", taLeftJustify, 100},
};

namespace {

TAlignment alignmentOf(int fmt)
{
    switch (fmt & 0x3) {
    case platform::LVCFMT_RIGHT: return taRightJustify;
    case platform::LVCFMT_CENTER: return taCenter;
    default: return taLeftJustify;
    }
}

} // namespace

// Leaves S empty for a time that is not set or lies outside 1980 to 2107. Otherwise the file time,
// counted in 100-nanosecond steps from 1601, becomes local time in the locale's short format.
void FileTimeToText(const platform::FILETIME& FileTime, QString& S)
{
    S.clear();
    if (FileTime.dwHighDateTime == 0)
        return;
    constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
    const std::uint64_t ticks = platform::fileTimeTicks(FileTime);
    // Guards the unsigned subtraction below, which would wrap round for a time before 1970.
    if (ticks < kTicksTo1970)
        return; // before 1980 anyway
    // Ten thousand ticks make one millisecond, so 25000 ticks past 1970 give 2.
    const qint64 msecs = static_cast<qint64>((ticks - kTicksTo1970) / 10000);
    QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime();
    // The DOS date-time range and its two-second steps.
    if (local.date().year() < 1980 || local.date().year() > 2107)
        return;
    const QTime t = local.time();
    // Clearing the lowest bit turns 12:30:47 into 12:30:46; the milliseconds are dropped as well.
    local.setTime(QTime(t.hour(), t.minute(), t.second() & ~1));
    const QLocale locale;
    S = locale.toString(local, locale.dateFormat(QLocale::ShortFormat) + u' ' + locale.timeFormat(QLocale::ShortFormat));
}

bool TShellScout::HasDetails()
{
    if (!FShellFolder2 && !FNoDetails) {
        FShellFolder2 = FShellFolder ? FShellFolder->columns() : nullptr;
        if (!FShellFolder2)
            FNoDetails = true; // not asked again until the next binding
    }
    return FShellFolder2 != nullptr;
}

QString TShellScout::GetDetailsText(int Column, bool Header)
{
    if (!Header) {
        if (Column == 0)
            return GetDisplayName();
        return FShellFolder && FObjectIDList ? ItemDetailsText(*FShellFolder, FObjectIDList.get(), Column, &FFindData)
                                             : QString();
    }
    // With a null item the column source describes the column itself instead of an object. Without
    // a source the four default captions answer, and any other column gets an empty text.
    if (HasDetails()) {
        platform::ShellDetails details;
        if (platform::FAILED(FShellFolder2->getDetailsOf(nullptr, Column, details)))
            return {};
        return details.text;
    }
    return Column >= 0 && Column < 4 ? QString::fromLatin1(DefaultColumns[Column].Caption) : QString();
}

TAlignment TShellScout::GetColumnInfo(int Column, int& Width)
{
    Width = 120;
    TAlignment alignment = taLeftJustify;
    if (!HasDetails()) {
        if (Column >= 0 && Column < 4) {
            alignment = DefaultColumns[Column].Alignment;
            Width = DefaultColumns[Column].Width;
        }
        return alignment;
    }
    platform::ShellDetails details;
    if (platform::SUCCEEDED(FShellFolder2->getDetailsOf(nullptr, Column, details))) {
        alignment = alignmentOf(details.fmt);
        // cxChar counts characters, taken as 6 pixels each: 20 characters give 120.
        Width = details.cxChar * 6;
        platform::SHCOLSTATEF state = 0;
        if (platform::SUCCEEDED(FShellFolder2->getDefaultColumnState(Column, state))
            && (!(state & platform::SHCOLSTATE_ONBYDEFAULT) || (state & platform::SHCOLSTATE_HIDDEN)))
            Width = 0; // the column exists but starts hidden
    }
    return alignment;
}

// ---- Thumbnails -------------------------------------------------------------------

QImage TShellScout::ExtractThumbnail(int Width, int Height)
{
    if (IsOldShell || !FShellFolder || !FObjectIDList)
        return {};
    QByteArray path;
    if (!FShellFolder->contentPathOf(FObjectIDList.get(), path))
        return {};
    platform::ImageExtractor extractor(path);
    // If either side is zero or negative, both are replaced by 64.
    const QSize size = Width <= 0 || Height <= 0 ? QSize(64, 64) : QSize(Width, Height);
    std::uint32_t flags = platform::IEIFLAG_ASPECT;
    // getLocation hands the size and flags to the extractor, so it has to run before extract.
    if (platform::FAILED(extractor.getLocation(size, flags)))
        return {};
    QImage image;
    if (platform::FAILED(extractor.extract(image)))
        return {};
    return image;
}
