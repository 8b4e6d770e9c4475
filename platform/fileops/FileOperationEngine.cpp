// The run of a file operation: planning (what to do, whether it fits),
// errors and the questions they raise, and where each item goes (targets
// and placing finished items under their names).
#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationEngineSteps.h"
#include "platform/fileops/FileSystem.h"
#include "platform/fileops/ProgressText.h"
#include "platform/paths/PartialNames.h"
#include "platform/paths/RootHandle.h"
#include "platform/volumes/MountTable.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {

using namespace filenames;
using namespace enginesteps;


// Drives one file operation: run() plans it with prepare(), switches to the routine for the
// requested kind, then flushes the touched file systems and derives the outcome. attempt() repeats
// a system call until it succeeds or report(), which puts the failure to the user, gives up on it;
// the answer travels upwards as a Step. Shared state steers the rest: m_cancelled stops the run,
// m_skipAllErrors and m_conflictForAll keep answers given for all items, and m_writtenFileSystems
// lists what still needs a sync. resolveTarget() chooses an item's name and placement, and place()
// later carries that choice out.
QString describeError(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("недостаточно места на диске");
    case EDQUOT: return QStringLiteral("превышена дисковая квота");
    case EROFS: return QStringLiteral("файловая система доступна только для чтения");
    case EACCES:
    case EPERM: return QStringLiteral("отказано в доступе");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя");
    case ENOENT: return QStringLiteral("объект не найден");
    case EEXIST: return QStringLiteral("объект с таким именем уже существует");
    case ENOTEMPTY: return QStringLiteral("папка не пуста");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EBUSY: return QStringLiteral("объект занят");
    case ELOOP: return QStringLiteral("слишком много уровней символических ссылок");
    case EXDEV: return QStringLiteral("объекты на разных файловых системах");
    // A constant of this program that travels through the same int as the errno values. As a case
    // label it has to differ from each errno listed here, or the switch no longer compiles.
    case kLeadsOutsideRoot: return leadsOutsideRootReason();
    // strerror returns text in the encoding of the current locale, hence fromLocal8Bit; its
    // language follows the locale too.
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// m_fs is bound from m_services, not from the parameter, which has been moved from by then. This
// relies on m_services being declared before m_fs in the class, since members are initialised in
// declaration order.
FileOperationEngine::FileOperationEngine(FileOperationRequest request, Services services)
    : m_request(std::move(request))
    , m_services(std::move(services))
    , m_fs(m_services.fileSystem)
{
}

// A false return from prepare() skips the work but not the sync, the Finished phase or the
// outcome, so a caller gets a complete result either way.
FileOperationResult FileOperationEngine::run()
{
    m_services.progress.update([&](FileOperationProgress& p) { p.kind = m_request.kind; });
    if (prepare()) {
        m_services.progress.update([](FileOperationProgress& p) { p.phase = FileOperationPhase::Working; });
        switch (m_request.kind) {
        case FileOperationKind::Copy:
        case FileOperationKind::Move: copyOrMoveAll(); break;
        case FileOperationKind::Link: linkAll(); break;
        case FileOperationKind::Delete: deleteAll(); break;
        case FileOperationKind::Rename: rename(); break;
        case FileOperationKind::NewFolder: newFolder(); break;
        case FileOperationKind::Trash: trashAll(); break;
        case FileOperationKind::Restore: restoreAll(); break;
        case FileOperationKind::EmptyTrash: emptyTrash(); break;
        }
    }
    // What was written is on the device before anyone hears "done"; a
    // cancelled operation syncs too, so what it did finish is complete.
    syncWritten();
    m_services.progress.update([](FileOperationProgress& p) { p.phase = FileOperationPhase::Finished; });
    // Cancellation outranks problems: a cancelled run with recorded problems is still Cancelled.
    // Code that stops the run without the user wanting it must therefore clear m_cancelled, as
    // prepare() and checkFreeSpace() do, to end up as Incomplete.
    if (m_cancelled)
        m_result.outcome = FileOperationOutcome::Cancelled;
    else if (!m_result.problems.isEmpty())
        m_result.outcome = FileOperationOutcome::Incomplete;
    return m_result;
}

// ---------------------------------------------------------------- planning

bool FileOperationEngine::prepare()
{
    const auto kind = m_request.kind;
    // These two kinds skip the scan, so their progress totals are not set here.
    if (kind == FileOperationKind::EmptyTrash || kind == FileOperationKind::NewFolder)
        return true;
    qint64 bytes = 0;
    int entries = 0;
    qint64 bytesNeeded = 0;
    int entriesNeeded = 0;
    struct stat dest {};
    const bool copying = kind == FileOperationKind::Copy || kind == FileOperationKind::Move;
    // stat follows links, so a destination that is a link to a folder works; its st_dev is needed
    // below to tell which moves cross file systems.
    if (copying && m_fs.stat(m_request.destination, dest) != 0) {
        report(m_request.destination, QStringLiteral("Папка назначения %1 недоступна.").arg(quoted(m_request.destination)),
               false, false);
        // report() was given neither retry nor skip, so it has recorded the problem and set
        // m_cancelled. Clearing the flag makes the outcome Incomplete, as the user cancelled
        // nothing.
        m_cancelled = false;
        return false;
    }
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return false;
        struct stat info {};
        if (m_fs.lstat(source, info) != 0)
            continue; // reported when the item's turn comes
        const bool countBytes = kind == FileOperationKind::Copy || kind == FileOperationKind::Move;
        qint64 itemBytes = 0;
        int itemEntries = 0;
        scan(source, countBytes, itemBytes, itemEntries);
        bytes += itemBytes;
        entries += itemEntries;
        // A move within one file system is a rename and takes no new space. Moving 1 GB from the
        // destination's own device and 2 GB from another gives a progress total of 3 GB but only 2
        // GB to check against the free space.
        const bool needsSpace = kind == FileOperationKind::Copy
            || (kind == FileOperationKind::Move && info.st_dev != dest.st_dev);
        if (needsSpace) {
            bytesNeeded += itemBytes;
            entriesNeeded += itemEntries;
        }
    }
    m_services.progress.update([&](FileOperationProgress& p) {
        p.bytesTotal = bytes;
        // Copies and moves count each scanned entry, folders included; the other kinds count one
        // item per requested source.
        p.itemsTotal = kind == FileOperationKind::Copy || kind == FileOperationKind::Move ? entries
                                                                                           : int(m_request.sources.size());
    });
    // When no bytes are needed, as with empty files or a move within one file system, the free
    // inodes are not checked either.
    if (copying && bytesNeeded > 0)
        return checkFreeSpace(bytesNeeded, entriesNeeded);
    return true;
}

// Adds to the caller's totals instead of setting them, which lets the recursion share them. A
// folder holding two files yields 3 entries. Whatever cannot be examined or listed is left out
// silently, so the totals are an estimate for progress and the space check.
void FileOperationEngine::scan(const QByteArray& path, bool countBytes, qint64& bytes, int& entries)
{
    struct stat info {};
    if (m_fs.lstat(path, info) != 0)
        return;
    ++entries;
    if (S_ISREG(info.st_mode) && countBytes)
        bytes += roundedSize(info.st_size);
    // Without countBytes the walk stops at the item itself, so a folder counts as 1 entry. The
    // cancel flag is read directly here; the caller's next cancelled() turns it into m_cancelled.
    if (!isFolder(info) || !countBytes || m_services.cancel.isCancelled())
        return;
    QList<QByteArray> names;
    if (m_fs.listDirectory(path, names) != 0)
        return;
    for (const QByteArray& name : names)
        scan(join(path, name), countBytes, bytes, entries);
}

// Loops so that Retry measures the free space afresh, for instance after the user has deleted
// something. Returns true when the operation may start, and false once the user gives up, with the
// problem recorded.
bool FileOperationEngine::checkFreeSpace(qint64 bytesNeeded, int entriesNeeded)
{
    for (;;) {
        quint64 freeBytes = 0;
        quint64 freeInodes = 0;
        if (m_fs.freeSpace(m_request.destination, freeBytes, freeInodes) != 0)
            return true; // unknown: let the writes tell
        if (quint64(bytesNeeded) <= freeBytes && quint64(entriesNeeded) <= freeInodes)
            return true;
        // Where it does not fit: the volume a stick or a drive is mounted
        // as, else the destination folder.
        QString where = QStringLiteral("в %1").arg(quoted(m_request.destination));
        const MountTable mounts = MountTable::read();
        // The root mount would tell the user nothing about which volume is full, so in that case
        // the message keeps naming the destination folder.
        if (const MountEntry* mount = mounts.mountOf(m_request.destination); mount && mount->mountPoint != "/")
            where = QStringLiteral("на %1").arg(quoted(mount->mountPoint));
        // Files that cannot all be made for want of inodes are counted as
        // files, not bytes: the bytes may well fit.
        const QString message = quint64(entriesNeeded) > freeInodes
            ? QStringLiteral("Недостаточно места %1: можно записать ещё %2, а нужно %3.")
                  .arg(where, progresstext::objects(qint64(freeInodes)), progresstext::objects(entriesNeeded))
            : QStringLiteral("Недостаточно места %1: нужно %2, свободно %3.")
                  .arg(where, progresstext::size(bytesNeeded), progresstext::size(qint64(freeBytes)));
        bool retry = false;
        report(m_request.destination, message, true, false, &retry);
        if (!retry) {
            // Not a cancellation by the user: the operation could not start.
            if (m_result.problems.isEmpty() || m_result.problems.last().message != message)
                m_result.problems.append({m_request.destination, message});
            m_cancelled = false;
            return false;
        }
    }
}

// Keeps one folder per device, the first one seen. That is enough because the sync covers the
// whole file system the folder lies on. Call it again after syncWritten(), which empties the map,
// when more is written.
void FileOperationEngine::noteWritten(const QByteArray& folder)
{
    struct stat info {};
    if (m_fs.stat(folder, info) == 0 && !m_writtenFileSystems.contains(info.st_dev))
        m_writtenFileSystems.insert(info.st_dev, folder);
}

// Returns false if at least one file system could not be opened or flushed. Failures are recorded
// without a question, and the remaining file systems are still tried. moveAcrossFileSystems()
// depends on the result before it removes sources.
bool FileOperationEngine::syncWritten()
{
    if (m_writtenFileSystems.isEmpty())
        return true;
    m_services.progress.update([](FileOperationProgress& p) { p.phase = FileOperationPhase::Syncing; });
    bool ok = true;
    for (auto it = m_writtenFileSystems.cbegin(); it != m_writtenFileSystems.cend(); ++it) {
        const QByteArray folder = it.value();
        FileHandle handle(m_fs);
        int error = m_fs.openDirectory(folder, *handle.out());
        if (error == 0)
            error = m_fs.syncFileSystem(handle.get());
        if (error != 0) {
            ok = false;
            m_result.problems.append({folder, QStringLiteral("Не удалось завершить запись в %1: %2.")
                                                  .arg(quoted(folder), describeError(error))});
        }
    }
    // Emptied even after a failure, so the final sync in run() does not repeat the same problem
    // unless the device is noted again.
    m_writtenFileSystems.clear();
    // A move across file systems syncs in the middle of a run and then goes on with the next item,
    // so the phase has to return from Syncing.
    m_services.progress.update([](FileOperationProgress& p) { p.phase = FileOperationPhase::Working; });
    return ok;
}

void FileOperationEngine::beginItem(const QByteArray& path)
{
    m_services.progress.update([&](FileOperationProgress& p) { p.currentItem = path; });
}

// The amount may be negative: copyFileData() takes back the bytes of an attempt that failed before
// the file is read again from the start.
void FileOperationEngine::addBytes(qint64 bytes)
{
    m_bytesDone += bytes;
    m_services.progress.update([&](FileOperationProgress& p) { p.bytesDone = m_bytesDone; });
}

void FileOperationEngine::finishItem()
{
    m_services.progress.update([](FileOperationProgress& p) { ++p.itemsDone; });
}

// ---------------------------------------------------------------- errors

bool FileOperationEngine::cancelled()
{
    if (m_services.cancel.isCancelled())
        m_cancelled = true;
    return m_cancelled;
}

// Turns a failure into a Step. With Retry it returns Step::Ok, which says only that the call may
// be made again, so *retry is what tells a caller to loop. An answer that was not on offer, such
// as Skip with canSkip false, counts as cancelling.
FileOperationEngine::Step FileOperationEngine::report(const QByteArray& path, const QString& message, bool canRetry,
                                                      bool canSkip, bool* retry)
{
    if (retry)
        *retry = false;
    // Once the run is being cancelled, no further question is asked and no further problem
    // recorded.
    if (m_cancelled)
        return Step::Cancelled;
    // Skip-for-all covers only errors that may be skipped; the others still reach the user.
    if (canSkip && m_skipAllErrors) {
        m_result.problems.append({path, message});
        return Step::Skipped;
    }
    const ErrorAnswer answer = m_services.interaction.resolveError({path, message, canRetry, canSkip});
    if (answer.choice == ErrorChoice::Retry && canRetry) {
        if (retry)
            *retry = true;
        return Step::Ok;
    }
    m_result.problems.append({path, message});
    if (answer.choice == ErrorChoice::Skip && canSkip) {
        m_skipAllErrors = m_skipAllErrors || answer.applyToAll;
        return Step::Skipped;
    }
    m_cancelled = true;
    return Step::Cancelled;
}

// The call must return 0 or an error number and must bear repeating, as it runs again after each
// Retry. With cancellable false the external flag is not polled, but report() still gives up at
// once when m_cancelled is set.
FileOperationEngine::Step FileOperationEngine::attempt(const Call& call, const QByteArray& path, const QString& what,
                                                       bool canSkip, bool cancellable)
{
    for (;;) {
        if (cancellable && cancelled())
            return Step::Cancelled;
        const int error = call();
        if (error == 0)
            return Step::Ok;
        bool retry = false;
        const Step step = report(path, QStringLiteral("%1: %2.").arg(what, describeError(error)), true, canSkip, &retry);
        if (!retry)
            return step;
    }
}

// For items passed over without a question. The recorded problem makes the outcome Incomplete even
// if everything else succeeds.
FileOperationEngine::Step FileOperationEngine::skipped(const QByteArray& path, const QString& message)
{
    m_result.problems.append({path, message});
    return Step::Skipped;
}

void FileOperationEngine::announce(long event, const QByteArray& path1, const QByteArray& path2)
{
    if (m_services.announce)
        m_services.announce(event, path1, path2);
}

// Returns a sentence without its end; callers append a colon, the reason and a full stop.
QString FileOperationEngine::verbFor(const QByteArray& path) const
{
    switch (m_request.kind) {
    case FileOperationKind::Move: return QStringLiteral("Не удалось переместить %1").arg(quoted(path));
    case FileOperationKind::Link: return QStringLiteral("Не удалось создать ссылку на %1").arg(quoted(path));
    case FileOperationKind::Delete:
    case FileOperationKind::EmptyTrash: return QStringLiteral("Не удалось удалить %1").arg(quoted(path));
    case FileOperationKind::Trash: return QStringLiteral("Не удалось переместить в корзину %1").arg(quoted(path));
    case FileOperationKind::Restore: return QStringLiteral("Не удалось восстановить %1").arg(quoted(path));
    case FileOperationKind::Rename: return QStringLiteral("Не удалось переименовать %1").arg(quoted(path));
    case FileOperationKind::NewFolder: return QStringLiteral("Не удалось создать папку %1").arg(quoted(path));
    case FileOperationKind::Copy: break;
    }
    return QStringLiteral("Не удалось скопировать %1").arg(quoted(path));
}

// ---------------------------------------------------------------- targets

QByteArray FileOperationEngine::temporaryPath(const QByteArray& folder)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return join(folder, partialname::make(random));
}

// Compares device and inode rather than text, so two spellings of one folder, or a path through a
// link, still match. If either folder cannot be examined the answer is false.
bool FileOperationEngine::isInPlace(const QByteArray& source, const QByteArray& destFolder)
{
    struct stat parent {};
    struct stat dest {};
    return m_fs.stat(parentPath(source), parent) == 0 && m_fs.stat(destFolder, dest) == 0
        && parent.st_dev == dest.st_dev && parent.st_ino == dest.st_ino;
}

// Returns true when the item was refused and reported; the caller then reads m_cancelled to tell
// skipping from cancelling. Real paths are compared, so with /l linking to /a/b, copying /a into
// /l is refused just like copying it into /a/b.
bool FileOperationEngine::refuseIntoItself(const QByteArray& source, const struct stat& info,
                                           const QByteArray& destFolder)
{
    if (!isFolder(info))
        return false;
    QByteArray realSource;
    QByteArray realDest;
    if (m_fs.realPath(source, realSource) != 0 || m_fs.realPath(destFolder, realDest) != 0)
        return false;
    if (!isSameOrInside(realDest, realSource))
        return false;
    const QString message = m_request.kind == FileOperationKind::Move
        ? QStringLiteral("Нельзя переместить папку %1 в саму себя или в её вложенную папку.").arg(quoted(source))
        : QStringLiteral("Нельзя скопировать папку %1 в саму себя или в её вложенную папку.").arg(quoted(source));
    report(source, message, false, true);
    return true;
}

FileOperationEngine::Step FileOperationEngine::uniqueCopyPath(const QByteArray& destFolder, const QByteArray& name,
                                                              bool folder, QByteArray& path)
{
    // Stands unless maxNameLength writes another limit for this folder.
    long maxLength = 255;
    m_fs.maxNameLength(destFolder, maxLength);
    // A link made beside its source is a shortcut "Ярлык для …"; copies are "… — копия".
    const bool link = m_request.kind == FileOperationKind::Link;
    // Tries numbers 1 to 9999 and takes the first name for which lstat says ENOENT. The name is
    // not reserved; if someone takes it meanwhile, renameNoReplace in place() fails with EEXIST
    // instead of overwriting.
    for (int n = 1; n < 10000; ++n) {
        path = join(destFolder, link ? linkName(name, n, maxLength) : copyName(name, n, folder, maxLength));
        struct stat info {};
        const int error = m_fs.lstat(path, info);
        if (error == ENOENT)
            return Step::Ok;
        if (error != 0)
            return report(path, QStringLiteral("%1: %2.").arg(verbFor(path), describeError(error)), false, true);
    }
    return report(path, QStringLiteral("%1: не удалось подобрать свободное имя.").arg(verbFor(name)), false, true);
}

// Fills target only as a plan and changes nothing on disk. An item copied into its own folder gets
// a new name without a question, a folder meeting a folder is merged, and any other clash is
// settled by the user or by an earlier answer for all.
FileOperationEngine::Step FileOperationEngine::resolveTarget(const QByteArray& source, const struct stat& info,
                                                             const QByteArray& destFolder, const QByteArray& name,
                                                             bool inPlace, Target& target)
{
    if (inPlace) {
        target.placement = Placement::New;
        return uniqueCopyPath(destFolder, name, isFolder(info), target.path);
    }
    target.path = join(destFolder, name);
    struct stat existing {};
    int error = 0;
    // ENOENT is the good case here, so it is passed to attempt() as success; the outer error keeps
    // the real value for the test below. lstat does not follow links, so a dangling link still
    // counts as an existing item.
    const Step looked = attempt([&] {
        error = m_fs.lstat(target.path, existing);
        return error == ENOENT ? 0 : error;
    }, source, verbFor(source));
    if (looked != Step::Ok)
        return looked;
    if (error == ENOENT) {
        target.placement = Placement::New;
        return Step::Ok;
    }
    if (isFolder(info) && isFolder(existing)) {
        target.placement = Placement::Merge;
        return Step::Ok;
    }
    ConflictChoice choice;
    if (m_conflictForAll) {
        choice = *m_conflictForAll;
    } else {
        FileConflict conflict;
        conflict.source = source;
        conflict.target = target.path;
        conflict.sourceIsFolder = isFolder(info);
        conflict.targetIsFolder = isFolder(existing);
        conflict.sourceSize = info.st_size;
        conflict.targetSize = existing.st_size;
        conflict.sourceModified = info.st_mtim.tv_sec;
        conflict.targetModified = existing.st_mtim.tv_sec;
        const ConflictAnswer answer = m_services.interaction.resolveConflict(conflict);
        choice = answer.choice;
        // Cancel ends the run, so there is nothing to remember it for.
        if (answer.applyToAll && choice != ConflictChoice::Cancel)
            m_conflictForAll = choice;
    }
    switch (choice) {
    case ConflictChoice::Replace:
        // The target contains the source: moving /d/a/a into /d aims at /d/a. Setting that folder
        // aside would take the source away with it.
        if (isSameOrInside(source, target.path)) {
            report(source, QStringLiteral("%1: нельзя заменить папку, в которой он находится.").arg(verbFor(source)),
                   false, true);
            return m_cancelled ? Step::Cancelled : Step::Skipped;
        }
        // rename cannot put a file over a folder or a folder over a file. As folder over folder
        // was merged above, exactly one of the two is a folder here, and the old item has to be
        // set aside.
        target.placement = isFolder(info) || isFolder(existing) ? Placement::Displace : Placement::Replace;
        return Step::Ok;
    case ConflictChoice::KeepBoth:
        target.placement = Placement::New;
        return uniqueCopyPath(destFolder, name, isFolder(info), target.path);
    case ConflictChoice::Skip:
        return skipped(source, QStringLiteral("%1 пропущен: %2 уже существует.")
                                   .arg(quoted(source), QStringLiteral("объект с таким именем")));
    case ConflictChoice::Cancel:
        break;
    }
    m_cancelled = true;
    return Step::Cancelled;
}

// Puts a finished temporary item under its name. An existing item is only
// ever replaced atomically (rename over a file) or set aside first and
// removed once the new one is in place.
FileOperationEngine::Step FileOperationEngine::place(const QByteArray& temporary, const Target& target, bool folder)
{
    const QString what = verbFor(target.path);
    switch (target.placement) {
    case Placement::New:
        // An item that appeared under this name after resolveTarget() looked makes the call fail
        // instead of being overwritten.
        return attempt([&] { return m_fs.renameNoReplace(temporary, target.path); }, target.path, what);
    case Placement::Replace:
        return attempt([&] { return m_fs.rename(temporary, target.path); }, target.path, what);
    case Placement::Displace: {
        // Set aside in the same folder, so both this rename and the one that puts the old item
        // back stay on one file system.
        const QByteArray aside = temporaryPath(parentPath(target.path));
        // Read before the rename, because afterwards the old item's type is needed for the event
        // but its name belongs to the new one.
        struct stat old {};
        m_fs.lstat(target.path, old);
        Step step = attempt([&] { return m_fs.renameNoReplace(target.path, aside); }, target.path, what);
        if (step != Step::Ok)
            return step;
        // Cancelling is possible between the two renames; attempt() then returns Cancelled and the
        // old item goes back under its name.
        step = attempt([&] { return m_fs.renameNoReplace(temporary, target.path); }, target.path, what);
        if (step != Step::Ok) {
            m_fs.renameNoReplace(aside, target.path); // put the old item back
            return step;
        }
        announce(isFolder(old) ? SHCNE_RMDIR : SHCNE_DELETE, target.path);
        removeQuietly(aside);
        (void)folder;
        return Step::Ok;
    }
    case Placement::Merge: break;
    }
    return Step::Ok;
}

} // namespace platform
