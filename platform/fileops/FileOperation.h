#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

class RootHandle;

enum class FileOperationKind {
    Copy,         // sources into destination
    Move,         // sources into destination
    Link,         // a symbolic link to each source in destination
    Trash,        // sources into the freedesktop Trash
    Delete,       // sources removed for good
    Restore,      // Trash entries (their files/ paths) back where they came from
    EmptyTrash,   // every Trash the user has
    Rename,       // the one source gets `newName` in its own folder
    NewFolder,    // a folder `newName` inside destination
};

// What a caller asks for. Paths are absolute, raw bytes.
struct FileOperationRequest {
    FileOperationKind kind = FileOperationKind::Copy;
    QList<QByteArray> sources;
    QByteArray destination;
    QByteArray newName; // Rename, NewFolder
    // Rename: `newName` is a name the object had (an undo puts it back), so
    // a control character in it is no refusal; others still are.
    bool restoresName = false;
    // The administrator's root, resolved; empty: none. A copied or moved
    // shortcut with a relative text that would lead outside it from its
    // new place is written to lead where it led before, by its absolute path.
    QByteArray allowedRoot;
    // The root folder held open; set: every path is reached beneath it, and
    // outside it only the Trash folders (BeneathRootFileSystem).
    std::shared_ptr<const RootHandle> rootHandle;
};

enum class FileOperationOutcome {
    Done,       // everything asked for was done
    Incomplete, // something failed or was skipped
    Cancelled,  // the user or the caller cancelled
};

struct FileOperationProblem {
    QByteArray path;
    QString message;
};

struct FileOperationResult {
    FileOperationOutcome outcome = FileOperationOutcome::Done;
    QList<FileOperationProblem> problems;
    // Where each item that was done now lives (copies, moved items, links,
    // the renamed item, the new folder, restored items), in request order.
    QList<QByteArray> resultPaths;
    // Where each of resultPaths came from, in the same order: the source of
    // a copy, move, link or trash, the item restored, the renamed item's old
    // path; empty for a new folder. What taking the operation back needs.
    QList<QByteArray> resultSources;
};

// A name that exists at the destination.
struct FileConflict {
    QByteArray source;
    QByteArray target;
    bool sourceIsFolder = false;
    bool targetIsFolder = false;
    qint64 sourceSize = 0;
    qint64 targetSize = 0;
    qint64 sourceModified = 0; // seconds since the epoch
    qint64 targetModified = 0;
};

enum class ConflictChoice { Replace, Skip, KeepBoth, Cancel };
struct ConflictAnswer {
    ConflictChoice choice = ConflictChoice::Cancel;
    bool applyToAll = false;
};

struct FileOperationError {
    QByteArray path;
    QString message; // complete Russian sentence
    bool canRetry = true;
    bool canSkip = true;
};

enum class ErrorChoice { Retry, Skip, Cancel };
struct ErrorAnswer {
    ErrorChoice choice = ErrorChoice::Cancel;
    bool applyToAll = false; // for Skip: skip later errors without asking
};

// Decisions an operation needs from the user. Called on the operation's
// own thread; an implementation that shows dialogs hands the question to
// the GUI thread and waits for the answer.
class FileOperationInteraction {
public:
    virtual ~FileOperationInteraction() = default;
    virtual ConflictAnswer resolveConflict(const FileConflict& conflict) = 0;
    virtual ErrorAnswer resolveError(const FileOperationError& error) = 0;
    // Trashing `path` is impossible for `reason`: delete it for good instead?
    virtual bool confirmDeleteForGood(const QByteArray& path, const QString& reason) = 0;
};

// Decisions fixed in advance, for runs without a user to ask.
class PolicyInteraction : public FileOperationInteraction {
public:
    ConflictChoice onConflict = ConflictChoice::Skip;
    ErrorChoice onError = ErrorChoice::Skip; // Retry counts as Skip here
    bool deleteWhenTrashImpossible = false;

    ConflictAnswer resolveConflict(const FileConflict&) override { return {onConflict, true}; }
    ErrorAnswer resolveError(const FileOperationError& error) override
    {
        if (onError == ErrorChoice::Cancel || !error.canSkip)
            return {ErrorChoice::Cancel, false};
        return {ErrorChoice::Skip, true};
    }
    bool confirmDeleteForGood(const QByteArray&, const QString&) override { return deleteWhenTrashImpossible; }
};

enum class FileOperationPhase { Preparing, Working, Syncing, Finished };

// Where a running operation stands; written by the operation, read by
// whoever shows progress.
struct FileOperationProgress {
    FileOperationKind kind = FileOperationKind::Copy;
    FileOperationPhase phase = FileOperationPhase::Preparing;
    QByteArray currentItem;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    int itemsDone = 0;
    int itemsTotal = 0;
};

class ProgressState {
public:
    FileOperationProgress snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    template <typename Change>
    void update(Change&& change)
    {
        std::lock_guard lock(m_mutex);
        change(m_progress);
    }

private:
    mutable std::mutex m_mutex;
    FileOperationProgress m_progress;
};

// Shared between the operation and whoever may cancel it (a button, a signal handler).
class CancelFlag {
public:
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace platform
