/*
 * Keeps the set of ticked paths and works out from it whether a path is ticked, partly ticked or
 * unticked. Paths are first brought to the stored form, then looked up in a sorted index: upward
 * for a covering folder entry, downward by prefix. Ticking drops the entries that a new one makes
 * redundant. Unticking removes an entry, clears a subtree, or splits a covering entry into its
 * siblings. The ordered list and the sorted index hold the same entries and have to change
 * together.
 */
#include "views/link/ZibSelectionList.h"

#include "platform/paths/BytePath.h"

#include "platform/fileops/FileNames.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <memory>

namespace {

const QByteArray kAll = QByteArrayLiteral("/*");

using platform::bytepath::join;
using platform::bytepath::parentPath;
using platform::bytepath::withoutTrailingSlash;

QByteArray addSlash(const QByteArray& path)
{
    // An empty path stays empty; adding a slash would turn it into the root.
    return path.isEmpty() || path.endsWith('/') ? path : path + '/';
}

// The entry of a folder.
QByteArray folderEntry(const QByteArray& folder)
{
    return folder == "/" ? kAll : withoutTrailingSlash(folder) + kAll;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls `visit(name, isFolder)` for each entry of `folder` (links are not
// folders) until it returns false; false when the folder cannot be read.
template <typename Visit>
bool forEachEntry(const QByteArray& folder, Visit&& visit)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report the type with the entry, so the object itself is
        // examined then.
        if (entry->d_type == DT_UNKNOWN)
            isFolder = platform::filenames::isRealFolder(join(folder, name));
        if (!visit(name, isFolder))
            break;
    }
    return true;
}

} // namespace

QByteArray SelectionPathOf(PCItemIDList IDList)
{
    QByteArray path;
    if (!IDList || !ShellSpace() || !ShellSpace()->pathFromIdList(IDList, path))
        return {};
    return withoutTrailingSlash(path);
}

TZibSelectionList::TZibSelectionList(QObject* owner)
    : QObject(owner)
{
}

QStringList TZibSelectionList::Paths() const
{
    QStringList paths;
    for (const QByteArray& entry : FPaths)
        paths.append(QFile::decodeName(entry));
    return paths;
}

void TZibSelectionList::SetPaths(const QStringList& Value)
{
    for (const QString& path : Value)
        CheckPath(path);
}

void TZibSelectionList::Append(const QByteArray& Entry)
{
    // The index decides whether the entry is new, so a duplicate changes neither container and
    // keeps its first position in the list.
    if (FIndex.insert(Entry).second)
        FPaths.append(Entry);
}

void TZibSelectionList::Remove(const QByteArray& Entry)
{
    if (FIndex.erase(Entry) != 0)
        FPaths.removeOne(Entry);
}

// ---- States ------------------------------------------------------------------

bool TZibSelectionList::NormalizePath(QByteArray& Path)
{
    if (Path.isEmpty() || Path == "." || Path == "..")
        return false;
    QByteArray candidate = Path;
    if (candidate.endsWith('*'))
        candidate.chop(1);
    candidate = withoutTrailingSlash(candidate);
    if (candidate.isEmpty() || !platform::filenames::existsAsObject(candidate))
        return false;
    Path = platform::filenames::isRealFolder(candidate) ? folderEntry(candidate) : candidate;
    return true;
}

TZibCheckState TZibSelectionList::GetIDListState(PCItemIDList IDList, bool* Inherited) const
{
    return GetPathState(SelectionPathOf(IDList), Inherited);
}

TZibCheckState TZibSelectionList::GetPathState(const QString& Path, bool* Inherited) const
{
    return GetPathState(QFile::encodeName(Path), Inherited);
}

TZibCheckState TZibSelectionList::GetPathState(const QByteArray& Path, bool* Inherited) const
{
    if (Path.isEmpty())
        return cstNone;
    // A file system that does not answer shows no checkbox.
    QByteArray place = Path.endsWith('*') ? Path.chopped(1) : Path;
    place = withoutTrailingSlash(place);
    struct statvfs fs {};
    if (place.isEmpty() || ::statvfs(place.constData(), &fs) != 0) {
        // A dangling link is an item of its own: its folder's file system answers for it.
        if (place.isEmpty() || !platform::filenames::existsAsObject(place) || ::statvfs(parentPath(place).constData(), &fs) != 0)
            return cstNone;
    }
    QByteArray normalized = Path;
    if (!NormalizePath(normalized))
        return cstNone;
    return GetNormalizedState(normalized, Inherited);
}

TZibCheckState TZibSelectionList::GetNormalizedState(const QByteArray& P, bool* Inherited) const
{
    if (Inherited)
        *Inherited = false;
    // The path's own entry is tested first, so Inherited becomes true only when the tick comes
    // from a folder above. UncheckPath uses that to choose between removing an entry and splitting
    // one.
    if (IsEntry(P))
        return cstChecked;
    if (IsCoveredByAncestor(P)) {
        if (Inherited)
            *Inherited = true;
        return cstChecked;
    }
    // Something below a folder is ticked when an entry starts with the
    // folder's path and its '/'; a file has nothing below it.
    if (!P.endsWith(kAll) && P != kAll)
        return cstUnchecked;
    const QByteArray key = P.chopped(1); // "/a/" (the root: "/")
    // In sorted order, entries sharing a prefix stand together, so the first one not less than the
    // key settles it. For "/a/" an entry "/a/b" matches, while "/ab" does not.
    const auto next = FIndex.lower_bound(key);
    return next != FIndex.end() && next->startsWith(key) ? cstGrayed : cstUnchecked;
}

bool TZibSelectionList::IsCoveredByAncestor(const QByteArray& P) const
{
    QByteArray current = P;
    for (;;) {
        if (IsEntry(current))
            return true;
        const QByteArray item = current.endsWith(kAll) ? current.chopped(2) : current;
        if (item.isEmpty() || item == "/") // the root's entry has no parent
            return false;
        current = folderEntry(parentPath(item));
    }
}

// ---- Ticking and unticking -----------------------------------------------------

void TZibSelectionList::CheckIDList(PCItemIDList IDList)
{
    CheckPath(SelectionPathOf(IDList));
}

void TZibSelectionList::CheckPath(const QString& Path)
{
    CheckPath(QFile::encodeName(Path));
}

void TZibSelectionList::CheckPath(QByteArray Path)
{
    if (!NormalizePath(Path))
        return;
    // A path that is already ticked, by itself or from above, gets no entry of its own; this keeps
    // the entries disjoint.
    const TZibCheckState state = GetPathState(Path);
    if (state == cstChecked)
        return;
    if (state == cstGrayed)
        UncheckDescendants(Path); // the new entry covers them
    Append(Path);
}

void TZibSelectionList::UncheckIDList(PCItemIDList IDList)
{
    UncheckPath(SelectionPathOf(IDList));
}

void TZibSelectionList::UncheckPath(const QString& Path)
{
    UncheckPath(QFile::encodeName(Path));
}

void TZibSelectionList::UncheckPath(const QByteArray& Path)
{
    bool inherited = false;
    const TZibCheckState state = GetPathState(Path, &inherited);
    if (state == cstUnchecked || state == cstNone)
        return;
    // A grayed folder has no entry of its own, so clearing what lies below it is the whole job.
    if (state == cstGrayed) {
        UncheckDescendants(Path);
        return;
    }
    QByteArray entry = withoutTrailingSlash(Path.endsWith('*') ? Path.chopped(1) : Path);
    if (inherited) {
        entry = SplitCheckedAncestor(parentPath(entry), entry);
        if (entry.isEmpty())
            return;
    }
    if (NormalizePath(entry) || IsEntry(entry))
        Remove(entry);
}

QByteArray TZibSelectionList::SplitCheckedAncestor(const QByteArray& Dir, const QByteArray& Item)
{
    // Climbs from the item's folder to the entry that covers it, adding at
    // every level the entries of everything beside the item's branch.
    QByteArray dir = withoutTrailingSlash(Dir);
    QByteArray item = withoutTrailingSlash(Item);
    for (;;) {
        // Equal paths mean there is no higher folder to climb to, so no covering entry was found.
        if (dir == item)
            return {};
        QList<QByteArray> siblings;
        const bool readable = forEachEntry(dir, [&](const QByteArray& name, bool isFolder) {
            const QByteArray full = join(dir, name);
            if (full != item)
                siblings.append(isFolder ? folderEntry(full) : full);
            return true;
        });
        if (!readable)
            return {};
        for (const QByteArray& sibling : std::as_const(siblings))
            Append(sibling);
        const QByteArray key = folderEntry(dir);
        if (IsEntry(key))
            return key; // the covering entry; the caller removes it
        // The branch just split becomes the item left out one level up; otherwise its folder entry
        // would be added and cover the unticked item again.
        item = dir;
        dir = parentPath(dir);
    }
}

void TZibSelectionList::UncheckDescendants(QByteArray Path)
{
    if (Path.isEmpty())
        return;
    if (Path.endsWith('*'))
        Path.chop(1);
    const QByteArray key = addSlash(withoutTrailingSlash(Path));
    // Everything below is one run of the sorted index; one pass over the
    // ordered entries removes them all.
    auto first = FIndex.lower_bound(key);
    auto last = first;
    while (last != FIndex.end() && last->startsWith(key))
        ++last;
    if (first == last)
        return;
    // The list is filtered by the same prefix as the index, which keeps both equal and leaves the
    // order of the remaining entries alone.
    FIndex.erase(first, last);
    FPaths.removeIf([&key](const QByteArray& entry) { return entry.startsWith(key); });
}

// ---- Fully checked folders ---------------------------------------------------------

bool TZibSelectionList::IsPathChecked(const QByteArray& Path) const
{
    if (Path.isEmpty())
        return false;
    const QByteArray path = withoutTrailingSlash(Path);
    if (IsEntry(path) || IsEntry(folderEntry(path)))
        return true;
    // Starts false so that an empty folder counts as unticked. The visitor returns the latest
    // result, so the walk stops at the first unticked entry. Links arrive as non-folders and are
    // never descended into.
    bool all = false;
    const bool readable = forEachEntry(path, [&](const QByteArray& name, bool isFolder) {
        const QByteArray full = join(path, name);
        all = isFolder ? (IsEntry(folderEntry(full)) || IsPathChecked(full)) : IsEntry(full);
        return all;
    });
    // A folder that cannot be read, and an empty folder without its own entry, are not checked.
    return readable && all;
}

QByteArray TZibSelectionList::FindFullyChecked(const QByteArray& Path) const
{
    const QByteArray item = withoutTrailingSlash(Path);
    return FindFullyCheckedAncestor(parentPath(item), item);
}

QByteArray TZibSelectionList::FindFullyCheckedAncestor(const QByteArray& Dir, const QByteArray& Item) const
{
    QByteArray dir = withoutTrailingSlash(Dir);
    QByteArray item = withoutTrailingSlash(Item);
    for (;;) {
        // Starts true, unlike in IsPathChecked: a folder that holds nothing but Item is complete
        // once Item is ticked.
        bool allChecked = true;
        const bool readable = forEachEntry(dir, [&](const QByteArray& name, bool) {
            const QByteArray full = join(dir, name);
            // Item is skipped, as the question is what ticking it would complete; its present
            // state plays no part.
            if (full != item)
                allChecked = IsPathChecked(full);
            return allChecked;
        });
        if (!readable)
            return {};
        // Something beside the item is unticked, so the climb ends here. If all else in "/a" is
        // ticked but "/" holds an unticked entry, starting from "/a/b" returns "/a".
        if (!allChecked)
            return item;
        if (dir == item || dir == "/")
            return addSlash(dir); // the whole file system, from the root down
        item = dir;
        dir = parentPath(dir);
    }
}

IdListPtr TZibSelectionList::FindFullyCheckedIDList(PCItemIDList IDList) const
{
    const QByteArray path = SelectionPathOf(IDList);
    if (path.isEmpty())
        return nullptr;
    const QByteArray found = FindFullyChecked(path);
    IdListPtr list;
    // A path that cannot be turned back into an identifier list gives null, the same answer as
    // finding no folder.
    if (found.isEmpty() || !ShellSpace() || platform::FAILED(ShellSpace()->parsePath(found, list)))
        return nullptr;
    return list;
}
