#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileSystem.h"
#include "platform/fileops/ProgressText.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace platform {

using namespace filenames;

namespace {

constexpr std::size_t kChunk = 4 * 1024 * 1024; // per copy_file_range call: progress and cancel granularity
constexpr std::size_t kBufferSize = 1024 * 1024;     // read/write fallback
constexpr qint64 kBlock = 4096;                      // allocation granularity assumed for the space check

bool isFolder(const struct stat& info) { return S_ISDIR(info.st_mode); }
bool isSpecial(const struct stat& info)
{
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

QString quoted(const QByteArray& path)
{
    return QStringLiteral("«%1»").arg(displayName(baseName(path)));
}

QString specialKind(const struct stat& info)
{
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("именованный канал");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("сокет");
    return QStringLiteral("файл устройства");
}

qint64 roundedSize(qint64 size)
{
    return (size + kBlock - 1) / kBlock * kBlock;
}

// Size and modification time: what changes when a file's contents are written.
bool sameContentsStamp(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
        && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

} // namespace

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
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

FileOperationEngine::FileOperationEngine(FileOperationRequest request, Services services)
    : m_request(std::move(request))
    , m_services(std::move(services))
    , m_fs(m_services.fileSystem)
{
}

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
    if (kind == FileOperationKind::EmptyTrash || kind == FileOperationKind::NewFolder)
        return true;
    qint64 bytes = 0;
    int entries = 0;
    qint64 bytesNeeded = 0;
    int entriesNeeded = 0;
    struct stat dest {};
    const bool copying = kind == FileOperationKind::Copy || kind == FileOperationKind::Move;
    if (copying && m_fs.stat(m_request.destination, dest) != 0) {
        report(m_request.destination, QStringLiteral("Папка назначения %1 недоступна.").arg(quoted(m_request.destination)),
               false, false);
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
        const bool needsSpace = kind == FileOperationKind::Copy
            || (kind == FileOperationKind::Move && info.st_dev != dest.st_dev);
        if (needsSpace) {
            bytesNeeded += itemBytes;
            entriesNeeded += itemEntries;
        }
    }
    m_services.progress.update([&](FileOperationProgress& p) {
        p.bytesTotal = bytes;
        p.itemsTotal = kind == FileOperationKind::Copy || kind == FileOperationKind::Move ? entries
                                                                                           : int(m_request.sources.size());
    });
    if (copying && bytesNeeded > 0)
        return checkFreeSpace(bytesNeeded, entriesNeeded);
    return true;
}

void FileOperationEngine::scan(const QByteArray& path, bool countBytes, qint64& bytes, int& entries)
{
    struct stat info {};
    if (m_fs.lstat(path, info) != 0)
        return;
    ++entries;
    if (S_ISREG(info.st_mode) && countBytes)
        bytes += roundedSize(info.st_size);
    if (!isFolder(info) || !countBytes || m_services.cancel.isCancelled())
        return;
    QList<QByteArray> names;
    if (m_fs.listDirectory(path, names) != 0)
        return;
    for (const QByteArray& name : names)
        scan(join(path, name), countBytes, bytes, entries);
}

bool FileOperationEngine::checkFreeSpace(qint64 bytesNeeded, int entriesNeeded)
{
    for (;;) {
        quint64 freeBytes = 0;
        quint64 freeInodes = 0;
        if (m_fs.freeSpace(m_request.destination, freeBytes, freeInodes) != 0)
            return true; // unknown: let the writes tell
        if (quint64(bytesNeeded) <= freeBytes && quint64(entriesNeeded) <= freeInodes)
            return true;
        const QString message = QStringLiteral("Недостаточно места в %1: нужно %2, свободно %3.")
                                    .arg(quoted(m_request.destination), progresstext::size(bytesNeeded),
                                         progresstext::size(qint64(freeBytes)));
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

void FileOperationEngine::noteWritten(const QByteArray& folder)
{
    struct stat info {};
    if (m_fs.stat(folder, info) == 0 && !m_writtenFileSystems.contains(info.st_dev))
        m_writtenFileSystems.insert(info.st_dev, folder);
}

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
    m_writtenFileSystems.clear();
    m_services.progress.update([](FileOperationProgress& p) { p.phase = FileOperationPhase::Working; });
    return ok;
}

void FileOperationEngine::beginItem(const QByteArray& path)
{
    m_services.progress.update([&](FileOperationProgress& p) { p.currentItem = path; });
}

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

FileOperationEngine::Step FileOperationEngine::report(const QByteArray& path, const QString& message, bool canRetry,
                                                      bool canSkip, bool* retry)
{
    if (retry)
        *retry = false;
    if (m_cancelled)
        return Step::Cancelled;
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
    return join(folder, ".zavel-" + QByteArray::number(random, 16) + ".part");
}

bool FileOperationEngine::isInPlace(const QByteArray& source, const QByteArray& destFolder)
{
    struct stat parent {};
    struct stat dest {};
    return m_fs.stat(parentPath(source), parent) == 0 && m_fs.stat(destFolder, dest) == 0
        && parent.st_dev == dest.st_dev && parent.st_ino == dest.st_ino;
}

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
    long maxLength = 255;
    m_fs.maxNameLength(destFolder, maxLength);
    // A link made beside its source is a shortcut "Ярлык для …"; copies are "… — копия".
    const bool link = m_request.kind == FileOperationKind::Link;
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
        if (answer.applyToAll && choice != ConflictChoice::Cancel)
            m_conflictForAll = choice;
    }
    switch (choice) {
    case ConflictChoice::Replace:
        if (isSameOrInside(source, target.path)) {
            report(source, QStringLiteral("%1: нельзя заменить папку, в которой он находится.").arg(verbFor(source)),
                   false, true);
            return m_cancelled ? Step::Cancelled : Step::Skipped;
        }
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
        return attempt([&] { return m_fs.renameNoReplace(temporary, target.path); }, target.path, what);
    case Placement::Replace:
        return attempt([&] { return m_fs.rename(temporary, target.path); }, target.path, what);
    case Placement::Displace: {
        const QByteArray aside = temporaryPath(parentPath(target.path));
        struct stat old {};
        m_fs.lstat(target.path, old);
        Step step = attempt([&] { return m_fs.renameNoReplace(target.path, aside); }, target.path, what);
        if (step != Step::Ok)
            return step;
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

// ---------------------------------------------------------------- copy and move

void FileOperationEngine::copyOrMoveAll()
{
    const bool move = m_request.kind == FileOperationKind::Move;
    noteWritten(m_request.destination);
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        QByteArray resultPath;
        CopiedSources copied;
        const Step step = move ? moveEntry(source, m_request.destination, baseName(source), &resultPath)
                               : copyEntry(source, m_request.destination, isInPlace(source, m_request.destination),
                                           copied, &resultPath);
        if (step == Step::Ok && !resultPath.isEmpty())
            m_result.resultPaths.append(resultPath);
        if (step == Step::Cancelled)
            return;
    }
}

FileOperationEngine::Step FileOperationEngine::copyEntry(const QByteArray& source, const QByteArray& destFolder,
                                                         bool inPlace, CopiedSources& copied, QByteArray* resultPath)
{
    beginItem(source);
    struct stat info {};
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step != Step::Ok)
        return step;
    if (refuseIntoItself(source, info, destFolder))
        return m_cancelled ? Step::Cancelled : Step::Skipped;
    if (isSpecial(info)) {
        finishItem();
        return skipped(source, QStringLiteral("%1 не скопирован: это %2.").arg(quoted(source), specialKind(info)));
    }
    Target target;
    step = resolveTarget(source, info, destFolder, baseName(source), inPlace, target);
    if (step != Step::Ok) {
        finishItem();
        return step;
    }
    if (target.placement == Placement::Merge) {
        finishItem();
        step = copyChildren(source, target.path, true, copied);
        if (step == Step::Ok)
            copied.append(source);
        if (resultPath && step == Step::Ok)
            *resultPath = target.path;
        return step;
    }
    const QByteArray temporary = temporaryPath(destFolder);
    CopiedSources inside;
    const bool syncFile = target.placement != Placement::New;
    step = buildAt(source, info, temporary, syncFile, inside);
    if (step == Step::Ok)
        step = place(temporary, target, isFolder(info));
    if (step != Step::Ok) {
        removeQuietly(temporary);
        return step;
    }
    copied += inside;
    if (target.placement == Placement::Replace)
        announce(SHCNE_UPDATEITEM, target.path);
    else
        announce(isFolder(info) ? SHCNE_MKDIR : SHCNE_CREATE, target.path);
    if (resultPath)
        *resultPath = target.path;
    return Step::Ok;
}

FileOperationEngine::Step FileOperationEngine::copyChildren(const QByteArray& sourceFolder,
                                                            const QByteArray& destFolder, bool merge,
                                                            CopiedSources& copied)
{
    QList<QByteArray> names;
    Step step = attempt([&] { return m_fs.listDirectory(sourceFolder, names); }, sourceFolder, verbFor(sourceFolder));
    if (step != Step::Ok)
        return step;
    bool complete = true;
    for (const QByteArray& name : names) {
        if (cancelled())
            return Step::Cancelled;
        const QByteArray child = join(sourceFolder, name);
        if (merge) {
            step = copyEntry(child, destFolder, false, copied, nullptr);
        } else {
            beginItem(child);
            struct stat info {};
            step = attempt([&] { return m_fs.lstat(child, info); }, child, verbFor(child));
            if (step == Step::Ok)
                step = buildAt(child, info, join(destFolder, name), false, copied);
            // Built but not whole (a file that changed while read): not listed.
            if (step == Step::Ok && (copied.isEmpty() || copied.last() != child))
                complete = false;
        }
        if (step == Step::Cancelled)
            return step;
        complete = complete && step == Step::Ok;
    }
    return complete ? Step::Ok : Step::Skipped;
}

// Makes a copy of `source` at `path`, which does not exist yet and is
// either a temporary name or lies inside a temporary folder.
FileOperationEngine::Step FileOperationEngine::buildAt(const QByteArray& source, const struct stat& info,
                                                       const QByteArray& path, bool syncFile, CopiedSources& copied)
{
    if (isSpecial(info)) {
        finishItem();
        return skipped(source, QStringLiteral("%1 не скопирован: это %2.").arg(quoted(source), specialKind(info)));
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    Step step = Step::Ok;
    if (S_ISREG(info.st_mode)) {
        bool steady = true;
        step = copyFileData(source, info, path, syncFile, steady);
        // A file that changed while it was read keeps its copy, but it is
        // not "copied": a move leaves its source (and the folders above it).
        if (step == Step::Ok && !steady)
            return step;
    } else if (S_ISLNK(info.st_mode)) {
        QByteArray linkTarget;
        step = attempt([&] { return m_fs.readLink(source, linkTarget); }, source, verbFor(source));
        if (step == Step::Ok) {
            linkTarget = linkTextAt(source, linkTarget, path);
            step = attempt([&] { return m_fs.makeSymlink(linkTarget, path); }, source, verbFor(source));
        }
        if (step == Step::Ok)
            m_fs.setPathTimes(path, times);
        finishItem();
    } else {
        step = attempt([&] { return m_fs.makeDirectory(path, 0700); }, source, verbFor(source));
        finishItem();
        if (step != Step::Ok)
            return step;
        step = copyChildren(source, path, false, copied);
        if (step == Step::Cancelled)
            return step;
        // Mode and times last: writing the children would change the times,
        // and a read-only mode would have stopped them.
        m_fs.setPathMode(path, info.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
        m_fs.setPathTimes(path, times);
        if (step != Step::Ok)
            return Step::Ok; // the folder is placed with what could be copied; its source stays
    }
    if (step == Step::Ok)
        copied.append(source);
    return step;
}

QByteArray FileOperationEngine::linkTextAt(const QByteArray& source, const QByteArray& text,
                                           const QByteArray& path) const
{
    const QByteArray& root = m_request.allowedRoot;
    if (root.isEmpty() || text.isEmpty() || text.startsWith('/'))
        return text;
    if (isSameOrInside(filenames::linkDestination(parentPath(path), text), root))
        return text;
    return filenames::linkDestination(parentPath(source), text);
}

void FileOperationEngine::keepMovedLinkInside(const QByteArray& source, const QByteArray& path)
{
    QByteArray text;
    if (m_fs.readLink(path, text) != 0)
        return;
    const QByteArray kept = linkTextAt(source, text, path);
    if (kept == text)
        return;
    const QByteArray temporary = temporaryPath(parentPath(path));
    if (m_fs.makeSymlink(kept, temporary) != 0 || m_fs.rename(temporary, path) != 0) {
        removeQuietly(temporary);
        // Left as it was moved; opening it is refused when it leads outside.
        report(path, QStringLiteral("Ярлык %1 перемещён, но ведёт теперь в другое место.").arg(quoted(path)), false, false);
    }
}

FileOperationEngine::Step FileOperationEngine::copyFileData(const QByteArray& source, const struct stat& info,
                                                            const QByteArray& path, bool syncFile, bool& steady)
{
    steady = true;
    const QString what = verbFor(source);
    std::vector<char> buffer;
    for (;;) {
        if (cancelled())
            return Step::Cancelled;
        qint64 written = 0;
        int error = 0;
        bool changed = false;
        {
            FileHandle in(m_fs);
            FileHandle out(m_fs);
            struct stat opened {};
            error = m_fs.openForReading(source, *in.out());
            if (error == 0)
                error = m_fs.fstat(in.get(), opened);
            if (error == 0 && (!S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev))
                changed = true;
            if (error == 0 && !changed)
                error = m_fs.createExclusive(path, 0600, *out.out());
            bool useCopyRange = m_copyRangeWorks;
            while (error == 0 && !changed) {
                if (cancelled())
                    break;
                std::size_t done = 0;
                if (useCopyRange) {
                    error = m_fs.copyRange(in.get(), out.get(), kChunk, done);
                    if (error != 0 && written == 0 && copyRangeUnsupported(error)) {
                        useCopyRange = false;
                        m_copyRangeWorks = false;
                        error = 0;
                        continue;
                    }
                } else {
                    if (buffer.empty())
                        buffer.resize(kBufferSize);
                    error = m_fs.read(in.get(), buffer.data(), buffer.size(), done);
                    for (std::size_t offset = 0; error == 0 && offset < done;) {
                        std::size_t chunk = 0;
                        error = m_fs.write(out.get(), buffer.data() + offset, done - offset, chunk);
                        if (error == 0 && chunk == 0)
                            error = EIO;
                        offset += chunk;
                    }
                }
                if (error != 0 || done == 0)
                    break;
                written += qint64(done);
                addBytes(qint64(done));
            }
            if (error == 0 && !changed && !m_cancelled) {
                // Someone wrote to the file while it was read: what was read
                // may mix old and new contents.
                struct stat afterwards {};
                steady = m_fs.fstat(in.get(), afterwards) == 0 && sameContentsStamp(opened, afterwards);
            }
            if (error == 0 && !changed && !m_cancelled) {
                m_fs.setMode(out.get(), info.st_mode & 0777 & ~mode_t(0));
                const struct timespec times[2] = {info.st_atim, info.st_mtim};
                m_fs.setTimes(out.get(), times);
                if (syncFile)
                    error = m_fs.fsync(out.get());
                if (error == 0)
                    error = out.close();
            }
        }
        if (error == 0 && !changed && !m_cancelled) {
            if (written != info.st_size)
                addBytes(roundedSize(info.st_size) - written);
            else
                addBytes(roundedSize(info.st_size) - info.st_size);
            finishItem();
            if (!steady) {
                const QString message = m_request.kind == FileOperationKind::Move
                    ? QStringLiteral("Файл %1 изменялся во время перемещения; копия может быть неполной, "
                                     "исходный файл оставлен на месте.")
                    : QStringLiteral("Файл %1 изменялся во время копирования; копия может быть неполной.");
                m_result.problems.append({source, message.arg(quoted(source))});
            }
            return Step::Ok;
        }
        // No partial file stays behind, whatever went wrong.
        m_fs.unlink(path);
        addBytes(-written);
        if (m_cancelled)
            return Step::Cancelled;
        if (changed) {
            finishItem();
            return report(source, QStringLiteral("%1: объект изменился во время копирования.").arg(what), true, true);
        }
        bool retry = false;
        const Step step = report(source, QStringLiteral("%1: %2.").arg(what, describeError(error)), true, true, &retry);
        if (!retry) {
            finishItem();
            return step;
        }
    }
}

FileOperationEngine::Step FileOperationEngine::moveEntry(const QByteArray& source, const QByteArray& destFolder,
                                                         const QByteArray& name, QByteArray* resultPath)
{
    beginItem(source);
    struct stat info {};
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step != Step::Ok)
        return step;
    if (name == baseName(source) && isInPlace(source, destFolder)) {
        finishItem(); // already there
        if (resultPath)
            *resultPath = source;
        return Step::Ok;
    }
    if (refuseIntoItself(source, info, destFolder))
        return m_cancelled ? Step::Cancelled : Step::Skipped;
    Target target;
    step = resolveTarget(source, info, destFolder, name, false, target);
    if (step != Step::Ok) {
        finishItem();
        return step;
    }
    if (target.placement == Placement::Merge) {
        finishItem();
        QList<QByteArray> names;
        step = attempt([&] { return m_fs.listDirectory(source, names); }, source, verbFor(source));
        if (step != Step::Ok)
            return step;
        bool complete = true;
        for (const QByteArray& child : names) {
            if (cancelled())
                return Step::Cancelled;
            const Step childStep = moveEntry(join(source, child), target.path, child, nullptr);
            if (childStep == Step::Cancelled)
                return childStep;
            complete = complete && childStep == Step::Ok;
        }
        if (!complete)
            return Step::Skipped; // the source folder keeps what stayed behind
        step = attempt([&] { return m_fs.removeDirectory(source); }, source, verbFor(source));
        if (step == Step::Ok) {
            announce(SHCNE_RMDIR, source);
            if (resultPath)
                *resultPath = target.path;
        }
        return step;
    }
    struct stat dest {};
    m_fs.stat(destFolder, dest);
    bool acrossFileSystems = dest.st_dev != info.st_dev;
    if (!acrossFileSystems) {
        if (target.placement == Placement::Displace) {
            // The item itself is the finished "temporary": set the old one aside.
            step = place(source, target, isFolder(info));
        } else {
            int error = 0;
            step = attempt([&] {
                error = target.placement == Placement::Replace ? m_fs.rename(source, target.path)
                                                               : m_fs.renameNoReplace(source, target.path);
                return error == EXDEV ? 0 : error;
            }, source, verbFor(source));
            acrossFileSystems = step == Step::Ok && error == EXDEV;
        }
        if (step == Step::Ok && !acrossFileSystems) {
            if (S_ISLNK(info.st_mode))
                keepMovedLinkInside(source, target.path);
            noteWritten(parentPath(source));
            announce(isFolder(info) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, source, target.path);
            addBytes(0);
            finishItem();
        }
    }
    if (acrossFileSystems)
        step = moveAcrossFileSystems(source, info, target);
    if (step == Step::Ok && resultPath)
        *resultPath = target.path;
    return step;
}

// Copy, then make the copy durable, then remove the source: at no moment
// is the item only partly present in both places.
FileOperationEngine::Step FileOperationEngine::moveAcrossFileSystems(const QByteArray& source,
                                                                     const struct stat& info, const Target& target)
{
    const QByteArray destFolder = parentPath(target.path);
    const QByteArray temporary = temporaryPath(destFolder);
    CopiedSources copied;
    Step step = buildAt(source, info, temporary, false, copied);
    if (step == Step::Ok)
        step = place(temporary, target, isFolder(info));
    if (step != Step::Ok && step != Step::Skipped) {
        removeQuietly(temporary);
        return step;
    }
    if (step == Step::Skipped && !copied.contains(source)) {
        // Nothing was placed when the item itself failed; a folder with
        // skipped children was placed and its copied children may go.
        struct stat placed {};
        if (m_fs.lstat(temporary, placed) == 0) {
            removeQuietly(temporary);
            return step;
        }
    }
    announce(isFolder(info) ? SHCNE_MKDIR : SHCNE_CREATE, target.path);
    noteWritten(destFolder);
    if (!syncWritten()) {
        return report(source, QStringLiteral("%1: копия не записана на устройство, источник оставлен.").arg(verbFor(source)),
                      false, true);
    }
    const Step removed = removeSources(copied);
    if (copied.contains(source) && removed == Step::Ok)
        announce(isFolder(info) ? SHCNE_RMDIR : SHCNE_DELETE, source);
    else if (isFolder(info))
        announce(SHCNE_UPDATEDIR, source);
    noteWritten(parentPath(source));
    if (removed == Step::Cancelled)
        return removed;
    return copied.contains(source) && removed == Step::Ok ? Step::Ok : Step::Skipped;
}

FileOperationEngine::Step FileOperationEngine::removeSources(const CopiedSources& copied)
{
    bool complete = true;
    for (const QByteArray& path : copied) {
        struct stat info {};
        if (m_fs.lstat(path, info) != 0)
            continue;
        // Removing is never cancelled half-way through an item's sources:
        // the copy is complete and durable, so finishing loses nothing and
        // leaves no item in two places.
        const bool wasCancelled = m_cancelled;
        m_cancelled = false;
        const Step step = attempt([&] {
            return isFolder(info) ? m_fs.removeDirectory(path) : m_fs.unlink(path);
        }, path, QStringLiteral("Не удалось удалить исходный объект %1").arg(quoted(path)), true, false);
        m_cancelled = m_cancelled || wasCancelled;
        if (step == Step::Cancelled)
            return step;
        complete = complete && step == Step::Ok;
    }
    return complete ? Step::Ok : Step::Skipped;
}

// ---------------------------------------------------------------- links

void FileOperationEngine::linkAll()
{
    noteWritten(m_request.destination);
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        beginItem(source);
        struct stat info {};
        Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
        if (step == Step::Cancelled)
            return;
        if (step != Step::Ok)
            continue;
        Target target;
        const struct stat asFile {}; // a link is never merged into a folder
        step = resolveTarget(source, asFile, m_request.destination, baseName(source),
                             isInPlace(source, m_request.destination), target);
        if (step == Step::Ok && target.placement == Placement::Merge)
            target.placement = Placement::Displace;
        if (step == Step::Ok) {
            const QByteArray temporary = temporaryPath(m_request.destination);
            step = attempt([&] { return m_fs.makeSymlink(withoutTrailingSlash(source), temporary); }, source,
                           verbFor(source));
            if (step == Step::Ok)
                step = place(temporary, target, false);
            if (step != Step::Ok)
                m_fs.unlink(temporary);
        }
        finishItem();
        if (step == Step::Cancelled)
            return;
        if (step == Step::Ok) {
            announce(SHCNE_CREATE, target.path);
            m_result.resultPaths.append(target.path);
        }
    }
}

// ---------------------------------------------------------------- delete

void FileOperationEngine::removeQuietly(const QByteArray& path)
{
    struct stat info {};
    if (m_fs.lstat(path, info) != 0)
        return;
    if (isFolder(info)) {
        QList<QByteArray> names;
        m_fs.listDirectory(path, names);
        for (const QByteArray& name : names)
            removeQuietly(join(path, name));
        m_fs.removeDirectory(path);
    } else {
        m_fs.unlink(path);
    }
}

FileOperationEngine::Step FileOperationEngine::removeTree(const QByteArray& path, const QString& what)
{
    if (cancelled())
        return Step::Cancelled;
    struct stat info {};
    Step step = attempt([&] {
        const int error = m_fs.lstat(path, info);
        return error;
    }, path, what);
    if (step != Step::Ok)
        return step;
    if (!isFolder(info))
        return attempt([&] { return m_fs.unlink(path); }, path, what);
    QList<QByteArray> names;
    step = attempt([&] { return m_fs.listDirectory(path, names); }, path, what);
    if (step != Step::Ok)
        return step;
    bool complete = true;
    for (const QByteArray& name : names) {
        const QByteArray child = join(path, name);
        step = removeTree(child, QStringLiteral("Не удалось удалить %1").arg(quoted(child)));
        if (step == Step::Cancelled)
            return step;
        complete = complete && step == Step::Ok;
    }
    if (!complete)
        return Step::Skipped;
    return attempt([&] { return m_fs.removeDirectory(path); }, path, what);
}

void forgetTrashRecord(FileSystem& fs, const QByteArray& item, const QByteArray& homeTrash); // TrashOperations.cpp

void FileOperationEngine::deleteAll()
{
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        beginItem(source);
        struct stat info {};
        const bool folder = m_fs.lstat(source, info) == 0 && isFolder(info);
        const Step step = removeTree(source, verbFor(source));
        finishItem();
        noteWritten(parentPath(source));
        if (step == Step::Cancelled)
            return;
        if (step == Step::Ok) {
            if (parentPath(source).endsWith("/files"))
                forgetTrashRecord(m_fs, withoutTrailingSlash(source), m_services.homeTrash);
            announce(folder ? SHCNE_RMDIR : SHCNE_DELETE, source);
        } else if (folder) {
            announce(SHCNE_UPDATEDIR, source);
        }
    }
}

// ---------------------------------------------------------------- rename, new folder

void FileOperationEngine::rename()
{
    if (m_request.sources.size() != 1) {
        m_result.problems.append({{}, QStringLiteral("Переименовать можно только один объект.")});
        return;
    }
    const QByteArray source = withoutTrailingSlash(m_request.sources.first());
    const QByteArray folder = parentPath(source);
    beginItem(source);
    long maxLength = 255;
    m_fs.maxNameLength(folder, maxLength);
    const QString invalid = invalidNameReason(m_request.newName, maxLength);
    if (!invalid.isEmpty()) {
        report(source, QStringLiteral("%1: %2").arg(verbFor(source), invalid), false, false);
        m_cancelled = false;
        return;
    }
    const QByteArray target = join(folder, m_request.newName);
    if (target == source) {
        m_result.resultPaths.append(target);
        return;
    }
    struct stat info {};
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step == Step::Ok)
        step = attempt([&] { return m_fs.renameNoReplace(source, target); }, source, verbFor(source));
    finishItem();
    if (step != Step::Ok)
        return;
    noteWritten(folder);
    announce(isFolder(info) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, source, target);
    m_result.resultPaths.append(target);
}

void FileOperationEngine::newFolder()
{
    const QByteArray folder = m_request.destination;
    long maxLength = 255;
    m_fs.maxNameLength(folder, maxLength);
    const QString invalid = invalidNameReason(m_request.newName, maxLength);
    const QByteArray path = join(folder, m_request.newName);
    beginItem(path);
    if (!invalid.isEmpty()) {
        report(path, QStringLiteral("Не удалось создать папку: %1").arg(invalid), false, false);
        m_cancelled = false;
        return;
    }
    const Step step = attempt([&] { return m_fs.makeDirectory(path, 0777); }, path, verbFor(path));
    finishItem();
    if (step != Step::Ok)
        return;
    noteWritten(folder);
    announce(SHCNE_MKDIR, path);
    m_result.resultPaths.append(path);
}

} // namespace platform
