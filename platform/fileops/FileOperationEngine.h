#pragma once

#include "platform/fileops/ChangeEvents.h"
#include "platform/fileops/FileOperation.h"

#include <QMap>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

struct stat;

namespace platform {

struct TrashDirectory;
class TrashLocations;

class FileSystem;

// Carries out one file operation, start to end, on the calling thread.
// Everything it needs from outside comes in through `Services`, so tests
// can fail system calls, answer questions and cancel at chosen moments.
// FileOperationRunner puts it on a thread of its own.
class FileOperationEngine {
public:
    struct Services {
        FileSystem& fileSystem;
        FileOperationInteraction& interaction;
        ProgressState& progress;
        const CancelFlag& cancel;
        ChangeSink announce;              // called on this thread; may be empty
        QByteArray homeTrash = {};        // empty: $XDG_DATA_HOME/Trash
    };

    FileOperationEngine(FileOperationRequest request, Services services);

    FileOperationResult run();

private:
    enum class Step { Ok, Skipped, Cancelled };
    enum class Placement { New, Replace, Displace, Merge };
    struct Target {
        QByteArray path;
        Placement placement = Placement::New;
    };
    // Sources whose copy is complete, children before their folder: what a
    // move across file systems removes once the copies are on the device.
    using CopiedSources = QList<QByteArray>;

    // Operations
    void copyOrMoveAll();
    void linkAll();
    void deleteAll();
    void rename();
    void newFolder();
    void trashAll();
    void restoreAll();
    void emptyTrash();

    // Copying and moving
    Step copyEntry(const QByteArray& source, const QByteArray& destFolder, bool inPlace, CopiedSources& copied,
                   QByteArray* resultPath);
    Step moveEntry(const QByteArray& source, const QByteArray& destFolder, const QByteArray& name,
                   QByteArray* resultPath);
    Step moveAcrossFileSystems(const QByteArray& source, const struct stat& info, const Target& target);
    Step buildAt(const QByteArray& source, const struct stat& info, const QByteArray& path, bool syncFile,
                 CopiedSources& copied);
    Step copyChildren(const QByteArray& sourceFolder, const QByteArray& destFolder, bool merge, CopiedSources& copied);
    // `steady` is false when the source's size or modification time changed
    // while it was read; the copy is made all the same.
    Step copyFileData(const QByteArray& source, const struct stat& info, const QByteArray& path, bool syncFile,
                      bool& steady);
    // The text a copy at `path` of the shortcut `source` (whose text is
    // `text`) gets: the same, unless it is relative and would lead outside
    // the request's root from there; then where it led from `source`.
    QByteArray linkTextAt(const QByteArray& source, const QByteArray& text, const QByteArray& path) const;
    // After a shortcut was moved from `source` to `path` on one file system:
    // rewrites its text as linkTextAt says, replacing the link atomically.
    void keepMovedLinkInside(const QByteArray& source, const QByteArray& path);
    Step place(const QByteArray& temporary, const Target& target, bool isFolder);
    Step removeSources(const CopiedSources& copied);
    Step resolveTarget(const QByteArray& source, const struct stat& info, const QByteArray& destFolder,
                       const QByteArray& name, bool inPlace, Target& target);
    Step uniqueCopyPath(const QByteArray& destFolder, const QByteArray& name, bool isFolder, QByteArray& path);
    bool refuseIntoItself(const QByteArray& source, const struct stat& info, const QByteArray& destFolder);
    bool isInPlace(const QByteArray& source, const QByteArray& destFolder);
    QByteArray temporaryPath(const QByteArray& folder);

    // Trash
    Step trashOne(const QByteArray& source, const TrashLocations& locations);
    Step restoreOne(const QByteArray& item, const std::vector<TrashDirectory>& trashes);
    Step checkRestorePlace(const QByteArray& original, const TrashDirectory& trash, QByteArray& realFolder);
    Step deleteForGoodInstead(const QByteArray& source, const QString& reason);

    // Removing
    Step removeTree(const QByteArray& path, const QString& verb);
    void removeQuietly(const QByteArray& path);

    // Planning and finishing
    bool prepare();
    void scan(const QByteArray& path, bool countBytes, qint64& bytes, int& entries);
    bool checkFreeSpace(qint64 bytesNeeded, int entriesNeeded);
    void noteWritten(const QByteArray& folder);
    bool syncWritten();
    void beginItem(const QByteArray& path);
    void addBytes(qint64 bytes);
    void finishItem();

    // Errors and questions
    using Call = std::function<int()>;
    Step attempt(const Call& call, const QByteArray& path, const QString& what, bool canSkip = true,
                 bool cancellable = true);
    Step report(const QByteArray& path, const QString& message, bool canRetry, bool canSkip, bool* retry = nullptr);
    Step skipped(const QByteArray& path, const QString& message);
    bool cancelled();
    void announce(long event, const QByteArray& path1, const QByteArray& path2 = {});
    QString verbFor(const QByteArray& path) const;

    const FileOperationRequest m_request;
    Services m_services;
    FileSystem& m_fs;
    FileOperationResult m_result;
    bool m_cancelled = false;
    bool m_skipAllErrors = false;
    std::optional<ConflictChoice> m_conflictForAll;
    bool m_copyRangeWorks = true;
    QMap<dev_t, QByteArray> m_writtenFileSystems; // device → a folder on it
    qint64 m_bytesDone = 0;
};

// The message for an errno value, in Russian.
QString describeError(int error);

} // namespace platform
