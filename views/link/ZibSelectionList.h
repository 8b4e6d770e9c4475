#pragma once

#include "shell/ShellGlobals.h"
#include "views/common/ShellViewTypes.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <set>

// The paths ticked in the views' checkboxes, shared by every view of one
// link. An entry is a file's absolute path, or a folder's path followed by
// "/*" ("/*" for the root), which covers everything inside the folder; no
// entry ends in a bare '/'. Entries stay disjoint: ticking the last
// unticked item of a folder collapses its contents into the folder's
// entry, unticking one item inside a ticked folder splits the folder's
// entry into entries for everything else.
//
// Paths are raw bytes, compared case-sensitively as the file system does;
// a symbolic link is an item of its own (ticked like a file), never
// followed, so a link back to an ancestor cannot make a walk recurse.
// States are computed when asked, from the entries and the file system.
class TZibSelectionList : public QObject {
    Q_OBJECT
public:
    explicit TZibSelectionList(QObject* owner);

    // The entries in the order they were made, decoded for display.
    QStringList Paths() const;
    // The entries as raw bytes, in order.
    const QList<QByteArray>& RawPaths() const { return FPaths; }
    // Ticks each path in order, as that many clicks would; keeps the entries there.
    void SetPaths(const QStringList& Value);

    TZibCheckState GetIDListState(PCItemIDList IDList, bool* Inherited = nullptr) const;
    TZibCheckState GetPathState(const QString& Path, bool* Inherited = nullptr) const;
    TZibCheckState GetPathState(const QByteArray& Path, bool* Inherited = nullptr) const;
    void CheckIDList(PCItemIDList IDList);
    void CheckPath(const QString& Path);
    void CheckPath(QByteArray Path);
    void UncheckIDList(PCItemIDList IDList);
    void UncheckPath(const QString& Path);
    void UncheckPath(const QByteArray& Path);
    // The highest folder that ticking IDList's object completes (the object
    // itself when something beside it is unticked); null when none.
    IdListPtr FindFullyCheckedIDList(PCItemIDList IDList) const;
    QByteArray FindFullyChecked(const QByteArray& Path) const;
    // Whether everything at Path is ticked.
    bool IsPathChecked(const QByteArray& Path) const;

    // Helpers of the walks, public for tests.
    // A file stays as it is, a folder becomes "folder/*"; false for what
    // does not exist (or is empty, "." or "..").
    static bool NormalizePath(QByteArray& Path);
    TZibCheckState GetNormalizedState(const QByteArray& P, bool* Inherited) const;
    bool IsCoveredByAncestor(const QByteArray& P) const;
    QByteArray SplitCheckedAncestor(const QByteArray& Dir, const QByteArray& Item);
    QByteArray FindFullyCheckedAncestor(const QByteArray& Dir, const QByteArray& Item) const;
    void UncheckDescendants(QByteArray Path);

private:
    bool IsEntry(const QByteArray& Entry) const { return FIndex.count(Entry) != 0; }
    void Append(const QByteArray& Entry);
    void Remove(const QByteArray& Entry);

    QList<QByteArray> FPaths;       // the entries, in order
    std::set<QByteArray> FIndex;    // the same, sorted: lookups and prefix searches
};

// The file-system path of an absolute list as raw bytes (no trailing '/'
// but the root's); empty for objects without one.
QByteArray SelectionPathOf(PCItemIDList IDList);
