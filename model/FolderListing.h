#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ChangeRegistry;
}

namespace model {

using platform::IdListPtr;

// What one change of a listing did to its rows, as the views apply it:
// `removed` are rows before the change, `inserted` and `changed` rows after
// it, each ascending.
struct ListingDelta {
    QList<int> removed;
    // The items of the removed rows (their bytes, in the order of `removed`):
    // a view that applies the change later finds its own items by them.
    QList<QByteArray> removedItems;
    QList<int> inserted;
    QList<int> changed;
    bool isEmpty() const { return removed.isEmpty() && inserted.isEmpty() && changed.isEmpty(); }
};

class FolderListing;

// While a hold lives, a listing's rows stay as they are: changes are
// collected and applied when the last hold goes. A view that goes through
// the rows in steps, giving the window its turn between them, sees one
// state of them (row numbers it noted still name the same rows).
class ListingHold {
public:
    explicit ListingHold(FolderListing& listing);
    ~ListingHold();
    ListingHold(const ListingHold&) = delete;
    ListingHold& operator=(const ListingHold&) = delete;

private:
    QPointer<FolderListing> m_listing;
};

// The contents of one folder of the namespace, read once and kept in step
// with the folder through one registration with the change registry; every
// view that shows the folder reads it from here instead of enumerating the
// folder itself (FolderListingCache hands out one listing per folder).
//
// Rows hold every object the folder enumerates (folders, non-folders and
// hidden objects, no filter: each view applies its own) as relative
// identifier lists, in the folder's own order (compareIds(0), worked out
// from sort keys). A row is found by its item's bytes, never by its shown
// name: two names that differ only in bytes that are not UTF-8 look alike
// on the screen and are still two rows.
//
// Reading: read() at once, or readFor() a few milliseconds per call, as a
// view that must not hold the window does. Changes the registry delivers
// are collected and applied together once more have had kApplyDelayMs to
// come (or at once when a view asks: catchUp()); creations,
// deletions and renames are applied by identifier list, with sort keys made
// only for what is new. A change the listing cannot read as such (a whole
// folder updated, events lost, an item that is not one of its rows) makes
// it stale: the next read reads the folder again and reports the difference.
class FolderListing : public QObject {
    Q_OBJECT
public:
    // `absolute` is the folder's own absolute list; `registry` may be null
    // (then the listing is never live and every use reads it again).
    FolderListing(std::shared_ptr<platform::ShellFolder> folder, IdListPtr absolute,
                  platform::ChangeRegistry* registry, QObject* parent = nullptr);
    ~FolderListing() override;

    const std::shared_ptr<platform::ShellFolder>& folder() const { return m_folder; }
    const platform::IdList* absoluteIdList() const { return m_absolute.get(); }

    int count() const { return static_cast<int>(m_rows.size()); }
    // The relative list of a row; valid until the row goes.
    const platform::IdList* item(int row) const { return m_rows[static_cast<std::size_t>(row)].get(); }
    // The row whose item has exactly these bytes (a relative single-item
    // list), or -1.
    int find(const platform::IdList* item) const;

    // The folder has been read to its end at least once.
    bool isComplete() const { return m_complete; }
    // Changes are being followed: the rows are the folder's contents as of
    // the last change delivered (see catchUp).
    bool isLive() const { return m_registration != 0; }
    // A change could not be applied by row: the next read reads the folder.
    bool isStale() const { return m_stale; }
    // Whether the rows can be used as they are: read, live and not stale.
    bool isCurrent() const { return m_complete && isLive() && !m_stale && !m_reading; }
    // A read is under way (readFor has more to do).
    bool isReading() const { return m_reading; }
    // The folder could not be enumerated (gone, or never a folder).
    bool failed() const { return m_failed; }
    // How many times the folder was read to its end.
    int fullReads() const { return m_fullReads; }

    // Reads the folder to its end now (also when it is current: an explicit
    // refresh). Starts following changes on the first read. False when the
    // folder cannot be enumerated; its rows are then gone.
    bool read();
    // Makes the rows current: nothing when they are, else reads the folder.
    bool ensureCurrent();
    // Reads the folder for at most `budgetMs` (a read is begun when the
    // rows are not current); true when the rows are current afterwards.
    bool readFor(int budgetMs);
    // Hands the listing every change that has happened so far: the
    // registry reads what the kernel has queued and delivers it now, and
    // the collected changes are applied.
    void catchUp();

    // The longest a step of readFor reads before giving the window its turn.
    static constexpr int kReadStepMs = 25;
    // How long collected changes wait for more (see m_applyTimer).
    static constexpr int kApplyDelayMs = 30;
    // Collected changes beyond this many are dropped, and the listing is
    // read again when next used.
    static constexpr std::size_t kPendingLimit = 100000;

Q_SIGNALS:
    // Rows came, went or changed (after the change; the delta's rows say which).
    void rowsChanged(const model::ListingDelta& delta);
    // The first read has ended: every row is new.
    void populated();
    // The rows no longer follow the folder change by change (a change
    // could not be applied by row, or too many waited): a view that shows
    // them reads them again (the next use reads the folder).
    void staled();

private:
    friend class ListingHold;
    struct Pending {
        long event;
        IdListPtr item1;
        IdListPtr item2;
    };
    // One entry of the identity index: the hash of a row's identity (an
    // entry's file name) and the row's item.
    using IndexEntry = std::pair<std::size_t, const platform::IdList*>;

    // The folder's key of an item without its own bytes (ShellFolder::
    // appendSortKey with no tie-break); empty in a folder without keys.
    QByteArray keyOf(const platform::IdList* item) const;
    // The order of two items with their keys, as compareIds(0), made
    // strict by the items' bytes.
    int compare(const platform::IdList* a, QByteArrayView keyA, const platform::IdList* b, QByteArrayView keyB) const;
    // Sorts rows by keys made once per row and kept only while sorting;
    // false when the folder has no key for some row (compareIds then
    // orders alone, and m_keyed says so).
    void sortRows(std::vector<IdListPtr>& rows);
    // The first row at or after `from` that is not ordered before `item`;
    // rows are keyed when looked at, one step further each time (a batch
    // of items in order walks the rows once).
    std::size_t lowerBound(std::size_t from, const platform::IdList* item, QByteArrayView key) const;
    // The rows whose identity is this one's (at most one, unless a name
    // turned from a file into a folder).
    std::vector<const platform::IdList*> rowsOfIdentity(const QByteArray& identity) const;
    // The index is made when a change or a lookup first needs it, and
    // dropped when the rows are replaced: most listings (the folders a
    // visitor looks into) never see a change, and 16 bytes a row of a
    // folder of 100,000 would be kept for nothing.
    void ensureIndex() const;
    void dropIndex();
    // The relative item of an absolute list when it is one of this folder's
    // objects (its parent is the folder); null otherwise.
    IdListPtr childItem(const platform::IdList* absolute) const;
    bool isSelf(const platform::IdList* absolute) const;

    void beginRead();
    // Reads until the end or the budget (< 0: no limit); true at the end.
    bool continueRead(int budgetMs);
    // The rows read replace the rows held; the difference is reported.
    void finishRead();
    void startFollowing();
    void stopFollowing();
    void changeArrived(long event, const platform::IdList* item1, const platform::IdList* item2);
    void applyPending();
    void becomeStale();
    // Applies one batch of changes; false when one of them could not be
    // read by row (the listing is then stale).
    bool applyChanges(std::vector<Pending>& changes, ListingDelta& delta);
    // Replaces the rows by `rows` (sorted), reporting what differs.
    void replaceRows(std::vector<IdListPtr> rows);

    std::shared_ptr<platform::ShellFolder> m_folder;
    IdListPtr m_absolute;
    QPointer<platform::ChangeRegistry> m_registry;
    unsigned long m_registration = 0;
    // The rows in the folder's order. No sort key is kept with them: a
    // folder of 100,000 objects would keep megabytes of keys for the few
    // comparisons a change needs.
    std::vector<IdListPtr> m_rows;
    mutable std::vector<IndexEntry> m_index; // sorted by hash
    mutable bool m_indexed = false;           // m_index holds every row
    bool m_keyed = true; // every row has a key (else compareIds alone orders)
    bool m_complete = false;
    bool m_stale = false;
    bool m_failed = false;
    int m_fullReads = 0;

    // A read in progress.
    bool m_reading = false;
    std::unique_ptr<platform::IdEnumerator> m_enumerator;
    std::vector<IdListPtr> m_readRows;

    std::vector<Pending> m_pending;
    // Collected changes wait this long for more before they are applied
    // by themselves (a view that asks applies them at once): a burst
    // delivered in many small pieces is merged into the rows a few times,
    // not once per piece.
    QTimer m_applyTimer;
    int m_holds = 0; // ListingHolds alive
};

} // namespace model

Q_DECLARE_METATYPE(model::ListingDelta)
