// Trash, restore and empty the Trash, following the freedesktop Trash
// layout: the record (info/NAME.trashinfo) is created first and
// exclusively, which reserves NAME; then the item is renamed into files/.
#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationEngineSteps.h"
#include "platform/fileops/FileSystem.h"
#include "platform/trash/TrashInfo.h"
#include "platform/trash/TrashLocations.h"
#include "platform/paths/PartialNames.h"
#include "platform/volumes/MountTable.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace filenames;
using namespace enginesteps;

namespace {

constexpr qsizetype kInfoSuffixLength = 10; // ".trashinfo"

// "name", then "name.2.ext", "name.3.ext" … short enough that NAME.trashinfo fits.
QByteArray trashName(const QByteArray& name, int n, long maxLength)
{
    const long room = maxLength - kInfoSuffixLength;
    QByteArray stem = name;
    QByteArray extension;
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot does not start an extension, so ".bashrc" stays whole. For "archive.tar.gz"
    // the second name is "archive.tar.2.gz".
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const QByteArray suffix = n > 1 ? "." + QByteArray::number(n) : QByteArray();
    // An extension is cut, to 16 bytes, when the name does not fit, so that a long tail after the
    // last dot cannot take the room of the stem.
    if (stem.size() + suffix.size() + extension.size() > room)
        extension = extension.left(qMax<qsizetype>(0, qMin<qsizetype>(extension.size(), 16)));
    // With a limit of 255, ".2" and ".txt" leave the stem 255 - 10 - 2 - 4 = 239 bytes.
    qsizetype keep = room - suffix.size() - extension.size();
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them moves the cut
    // to the start of that character, which is then dropped whole instead of being split.
    while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem.at(keep)) & 0xC0) == 0x80)
        --keep;
    return stem.left(qMax<qsizetype>(keep, 1)) + suffix + extension;
}

// Reads until the end of the file or until the limit is reached. The last block is kept whole, so
// the content can run slightly past the limit; a size at or above it means the file may have been
// cut short. After a read error the content holds what came before it.
int readSmallFile(FileSystem& fs, const QByteArray& path, QByteArray& content, qsizetype limit = 64 * 1024)
{
    FileHandle handle(fs);
    int error = fs.openForReading(path, *handle.out());
    struct stat info {};
    if (error == 0)
        error = fs.fstat(handle.get(), info);
    // The open does not block on a pipe or device, so the type has to be checked here before
    // reading.
    if (error == 0 && !S_ISREG(info.st_mode))
        error = EINVAL;
    content.clear();
    char buffer[4096];
    while (error == 0 && content.size() < limit) {
        std::size_t done = 0;
        error = fs.read(handle.get(), buffer, sizeof buffer, done);
        if (error != 0 || done == 0)
            break;
        content.append(buffer, qsizetype(done));
    }
    return error;
}

int writeAll(FileSystem& fs, int fd, const QByteArray& content)
{
    for (qsizetype offset = 0; offset < content.size();) {
        std::size_t done = 0;
        const int error = fs.write(fd, content.constData() + offset, std::size_t(content.size() - offset), done);
        if (error != 0)
            return error;
        // A write that makes no progress and reports no error would repeat forever, so it counts
        // as a failure.
        if (done == 0)
            return EIO;
        offset += qsizetype(done);
    }
    return 0;
}

// Disk usage of `path` and everything below it, as `du -B1` counts it.
qint64 diskUsage(FileSystem& fs, const QByteArray& path)
{
    struct stat info {};
    // A link counts for itself, not for its target, and an item that cannot be examined counts as
    // 0.
    if (fs.lstat(path, info) != 0)
        return 0;
    qint64 total = qint64(info.st_blocks) * 512;
    QList<QByteArray> names;
    if (S_ISDIR(info.st_mode) && fs.listDirectory(path, names) == 0) {
        for (const QByteArray& name : names)
            total += diskUsage(fs, join(path, name));
    }
    return total;
}

// Rewrites the trash's directorysizes cache with `change` applied to its
// content, through a new file renamed into place, so that other programs
// reading it see the old or the new one whole. A cache too big to read
// whole is left alone rather than cut.
void rewriteDirectorySizes(FileSystem& fs, const QByteArray& trashRoot,
                           const std::function<QByteArray(const QByteArray&)>& change)
{
    constexpr qsizetype kLimit = 16 * 1024 * 1024;
    const QByteArray path = trashRoot + "/directorysizes";
    QByteArray content;
    const int error = readSmallFile(fs, path, content, kLimit);
    // A missing cache counts as empty, so the first change creates it. Other read errors leave the
    // file untouched.
    if ((error != 0 && error != ENOENT) || content.size() >= kLimit)
        return;
    const QByteArray updated = change(content);
    if (updated == content)
        return;
    // The temporary file lies in the same folder as the cache, so the rename stays within one file
    // system.
    const QByteArray temporary = join(trashRoot, partialname::make(QRandomGenerator::system()->generate64()));
    FileHandle handle(fs);
    if (fs.createExclusive(temporary, 0600, *handle.out()) != 0)
        return;
    // The order matters: the close can still report a late write error, and the new file may
    // replace the cache only after that.
    if (writeAll(fs, handle.get(), updated) != 0 || handle.close() != 0 || fs.rename(temporary, path) != 0)
        fs.unlink(temporary);
}

// Forgets the cached size of the trashed folder `name` (gone from the trash).
void forgetDirectorySize(FileSystem& fs, const QByteArray& trashRoot, const QByteArray& name)
{
    rewriteDirectorySizes(fs, trashRoot, [&](const QByteArray& content) { return withDirectorySize(content, name); });
}

TrashLocations locationsFor(const QByteArray& homeTrash)
{
    // A given home trash is combined with the current mounts and user ID; an empty one selects the
    // current user's own locations.
    if (homeTrash.isEmpty())
        return TrashLocations::forCurrentUser();
    return TrashLocations(homeTrash, MountTable::read(), ::getuid());
}

} // namespace

void FileOperationEngine::trashAll()
{
    const TrashLocations locations = locationsFor(m_services.homeTrash);
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        beginItem(source);
        // A failed or skipped item does not stop the rest; cancellation does, after the item has
        // been closed off with finishItem().
        const Step step = trashOne(withoutTrailingSlash(source), locations);
        finishItem();
        if (step == Step::Cancelled)
            return;
    }
}

FileOperationEngine::Step FileOperationEngine::deleteForGoodInstead(const QByteArray& source, const QString& reason)
{
    // Permanent deletion needs the user's consent; a refusal leaves the item in place and reports
    // it as skipped with the reason.
    if (!m_services.interaction.confirmDeleteForGood(source, reason))
        return skipped(source, QStringLiteral("%1 не перемещён в корзину: %2.").arg(quoted(source), reason));
    struct stat info {};
    // The type is read before the removal, because afterwards nothing is left to tell which event
    // to announce.
    const bool folder = m_fs.lstat(source, info) == 0 && S_ISDIR(info.st_mode);
    const Step step = removeTree(source, QStringLiteral("Не удалось удалить %1").arg(quoted(source)));
    noteWritten(parentPath(source));
    if (step == Step::Ok)
        announce(folder ? SHCNE_RMDIR : SHCNE_DELETE, source);
    return step;
}

FileOperationEngine::Step FileOperationEngine::trashOne(const QByteArray& source, const TrashLocations& locations)
{
    struct stat info {};
    // Describes the item itself, so a link to a folder is later handled as a file. It is read now
    // because the source path is gone after the move.
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step != Step::Ok)
        return step;
    // The recorded path names the item through its folder's real path; the
    // item itself (maybe a link) is not resolved.
    QByteArray realFolder;
    step = attempt([&] { return m_fs.realPath(parentPath(source), realFolder); }, source, verbFor(source));
    if (step != Step::Ok)
        return step;
    // If /a/link leads to /b, the source /a/link/x is recorded as /b/x.
    const QByteArray absolute = join(realFolder, baseName(source));

    QString why;
    const std::optional<TrashDirectory> trash = locations.forPath(absolute, true, &why);
    if (!trash)
        return deleteForGoodInstead(source, why);
    QByteArray realTrash;
    // Checked in both directions: an item already in the trash needs no trashing, and a folder
    // holding the trash cannot be moved into itself.
    if (m_fs.realPath(trash->root, realTrash) == 0
        && (isSameOrInside(realTrash, absolute) || isSameOrInside(absolute, realTrash)))
        return report(source, QStringLiteral("%1: объект уже в корзине или содержит её.").arg(verbFor(source)), false,
                      true);

    long maxLength = 255;
    m_fs.maxNameLength(trash->infoDir(), maxLength);
    // The record depends on the path and time but not on the name found below, so one text serves
    // every attempt.
    const QByteArray record = formatTrashInfo(trash->recordedPath(absolute), QDateTime::currentDateTime());
    QByteArray infoPath;
    QByteArray filePath;
    // Looks for a name free in both info/ and files/: "a.txt", then "a.2.txt" and so on. Creating
    // the record exclusively claims the name, so two programs trashing at once cannot take the
    // same one.
    for (int n = 1;; ++n) {
        if (n > 10000)
            return report(source, QStringLiteral("%1: не удалось подобрать имя в корзине.").arg(verbFor(source)), false,
                          true);
        const QByteArray name = trashName(baseName(absolute), n, maxLength);
        infoPath = trash->infoDir() + '/' + name + ".trashinfo";
        filePath = trash->filesDir() + '/' + name;
        FileHandle handle(m_fs);
        const int error = m_fs.createExclusive(infoPath, 0600, *handle.out());
        if (error == EEXIST)
            continue;
        if (error != 0)
            return deleteForGoodInstead(source, QStringLiteral("не удалось записать в корзину %1 (%2)")
                                                    .arg(displayName(trash->root), describeError(error)));
        struct stat existing {};
        if (m_fs.lstat(filePath, existing) == 0) { // an item without a record: leave it alone
            // The record just created is withdrawn; left there, it would give the stray item a
            // wrong origin.
            handle.reset();
            m_fs.unlink(infoPath);
            continue;
        }
        // The record is written and closed before the item moves. An interruption in between
        // leaves a record without an item, which emptyTrash() clears, rather than an item whose
        // origin is lost.
        int written = writeAll(m_fs, handle.get(), record);
        if (written == 0)
            written = handle.close();
        if (written != 0) {
            handle.reset();
            m_fs.unlink(infoPath);
            return report(source, QStringLiteral("%1: %2.").arg(verbFor(source), describeError(written)), false, true);
        }
        break;
    }

    int error = 0;
    // EXDEV is kept in error and passed to attempt() as success, because it leads to the offer to
    // delete for good instead of the usual error handling. The no-replace rename protects an item
    // that appeared under this name since the check above.
    step = attempt([&] {
        error = m_fs.renameNoReplace(source, filePath);
        return error == EXDEV ? 0 : error;
    }, source, verbFor(source));
    // In both cases the item has not moved, so its record must go.
    if (step != Step::Ok || error == EXDEV) {
        m_fs.unlink(infoPath);
        if (step == Step::Ok)
            return deleteForGoodInstead(source, QStringLiteral("корзина находится на другой файловой системе"));
        return step;
    }
    // Only folders get a cache entry. It uses the name in the trash, which may carry a number, and
    // the record's modification time, by which readers can recognise an outdated entry.
    if (S_ISDIR(info.st_mode)) {
        struct stat record {};
        const qint64 size = diskUsage(m_fs, filePath);
        const qint64 mtime = m_fs.lstat(infoPath, record) == 0 ? qint64(record.st_mtime) : 0;
        rewriteDirectorySizes(m_fs, trash->root, [&](const QByteArray& content) {
            return withDirectorySize(content, baseName(filePath), size, mtime);
        });
    }
    noteWritten(realFolder);
    noteWritten(trash->root);
    announce(S_ISDIR(info.st_mode) ? SHCNE_RMDIR : SHCNE_DELETE, source);
    announce(SHCNE_UPDATEDIR, trash->filesDir());
    // The two lists run in parallel: a result path and its source share an index, so they must be
    // appended together.
    m_result.resultPaths.append(filePath);
    m_result.resultSources.append(source);
    return Step::Ok;
}

// ---------------------------------------------------------------- restore

void FileOperationEngine::restoreAll()
{
    const std::vector<TrashDirectory> trashes = locationsFor(m_services.homeTrash).existing();
    for (const QByteArray& item : m_request.sources) {
        if (cancelled())
            return;
        beginItem(item);
        const Step step = restoreOne(withoutTrailingSlash(item), trashes);
        finishItem();
        if (step == Step::Cancelled)
            return;
    }
}

// Checks the recorded place before anything goes there: its nearest
// existing folder, with every link resolved, must not lie inside the Trash,
// and for a volume's trash it must lie on that same volume. Missing folders
// on the way are made again.
FileOperationEngine::Step FileOperationEngine::checkRestorePlace(const QByteArray& original,
                                                                 const TrashDirectory& trash, QByteArray& realFolder)
{
    const QString refused = QStringLiteral("%1: исходное расположение «%2» недопустимо.")
                                .arg(verbFor(original), displayName(original));
    QByteArray existing = parentPath(original);
    QList<QByteArray> missing;
    struct stat info {};
    // Climbs to the nearest existing ancestor. For /data/a/b/c.txt with only /data present,
    // missing becomes a, b: prepending keeps the outer folder first for the creation below. A
    // dangling link exists for lstat, so it ends the climb and is refused when realPath fails.
    while (m_fs.lstat(existing, info) == ENOENT && existing != "/") {
        missing.prepend(baseName(existing));
        existing = parentPath(existing);
    }
    QByteArray real;
    struct stat realInfo {};
    if (m_fs.realPath(existing, real) != 0 || m_fs.stat(real, realInfo) != 0 || !S_ISDIR(realInfo.st_mode))
        return report(original, refused, false, true);
    QByteArray realTrash;
    // Compared after links are resolved, so a link leading into the trash is refused too.
    if (m_fs.realPath(trash.root, realTrash) == 0 && isSameOrInside(real, realTrash))
        return report(original, refused, false, true);
    // Being below the volume's top folder is not enough, since another volume may be mounted
    // inside it. With topdir /mnt/disk, a place under a separate mount /mnt/disk/usb passes the
    // path test but fails the mount point test.
    if (!trash.isHome()) {
        QByteArray realTop;
        const MountTable mounts = MountTable::read();
        const MountEntry* mount = mounts.mountOf(real);
        if (m_fs.realPath(trash.topdir, realTop) != 0 || !isSameOrInside(real, realTop) || !mount
            || mount->mountPoint != trash.topdir)
            return report(original, refused, false, true);
    }
    for (const QByteArray& name : missing) {
        real = join(real, name);
        const Step step = attempt([&] {
            const int error = m_fs.makeDirectory(real, 0777);
            struct stat made {};
            // Another program may have made the folder meanwhile, which is fine. lstat ensures
            // that a link under that name is not accepted in its place.
            if (error == EEXIST && m_fs.lstat(real, made) == 0 && S_ISDIR(made.st_mode))
                return 0;
            return error;
        }, original, verbFor(original));
        if (step != Step::Ok)
            return step;
        announce(SHCNE_MKDIR, real);
    }
    realFolder = real;
    return Step::Ok;
}

FileOperationEngine::Step FileOperationEngine::restoreOne(const QByteArray& item,
                                                          const std::vector<TrashDirectory>& trashes)
{
    const TrashDirectory* trash = nullptr;
    for (const TrashDirectory& candidate : trashes) {
        // The parent must be the files folder itself, so something deeper inside a trashed folder
        // cannot be restored on its own.
        if (candidate.filesDir() == parentPath(item))
            trash = &candidate;
    }
    if (!trash)
        return report(item, QStringLiteral("%1: объект не находится в корзине.").arg(verbFor(item)), false, true);
    const QByteArray name = baseName(item);
    const QByteArray infoPath = trash->infoDir() + '/' + name + ".trashinfo";
    QByteArray content;
    const int error = readSmallFile(m_fs, infoPath, content);
    // An unreadable record, a malformed one and a path that maps to no original place all end as
    // an empty original, and the item stays in the trash.
    const auto record = error == 0 ? parseTrashInfo(content) : std::nullopt;
    const auto original = record ? trash->originalPath(record->path) : std::nullopt;
    if (!original)
        return report(item, QStringLiteral("%1: нет верной записи о его исходном расположении.").arg(verbFor(item)),
                      false, true);
    QByteArray realFolder;
    Step step = checkRestorePlace(*original, *trash, realFolder);
    if (step != Step::Ok)
        return step;
    QByteArray restored;
    // The item returns under its original name, not its trash name: "a.2.txt" can become "a.txt"
    // again.
    step = moveEntry(item, realFolder, baseName(*original), &restored);
    if (step != Step::Ok)
        return step;
    // The record goes only after the move has succeeded, so an item whose restore failed or was
    // cancelled keeps its origin.
    m_fs.unlink(infoPath);
    forgetDirectorySize(m_fs, trash->root, name);
    noteWritten(trash->root);
    announce(SHCNE_UPDATEDIR, trash->filesDir());
    m_result.resultPaths.append(restored);
    m_result.resultSources.append(item);
    return Step::Ok;
}

// ---------------------------------------------------------------- empty

void FileOperationEngine::emptyTrash()
{
    const std::vector<TrashDirectory> trashes = locationsFor(m_services.homeTrash).existing();
    // Counted over the trashes before anything is removed, so the progress has its total from the
    // start. Top-level items count, not what lies inside them.
    int total = 0;
    for (const TrashDirectory& trash : trashes) {
        QList<QByteArray> names;
        m_fs.listDirectory(trash.filesDir(), names);
        total += int(names.size());
    }
    m_services.progress.update([&](FileOperationProgress& p) { p.itemsTotal = total; });
    for (const TrashDirectory& trash : trashes) {
        QList<QByteArray> names;
        m_fs.listDirectory(trash.filesDir(), names);
        for (const QByteArray& name : names) {
            if (cancelled())
                return;
            const QByteArray item = trash.filesDir() + '/' + name;
            beginItem(item);
            const Step step = removeTree(item, verbFor(item));
            finishItem();
            if (step == Step::Cancelled)
                return;
            // An item that could not be removed keeps its record and with it the way back.
            if (step == Step::Ok)
                m_fs.unlink(trash.infoDir() + '/' + name + ".trashinfo");
        }
        // Records left without their items.
        QList<QByteArray> records;
        m_fs.listDirectory(trash.infoDir(), records);
        for (const QByteArray& record : records) {
            struct stat info {};
            const QByteArray itemName = record.left(record.size() - kInfoSuffixLength);
            // Only ENOENT proves the item gone; after another error the record is kept.
            // "a.txt.trashinfo" minus 10 characters gives "a.txt".
            if (record.endsWith(".trashinfo") && m_fs.lstat(trash.filesDir() + '/' + itemName, info) == ENOENT)
                m_fs.unlink(trash.infoDir() + '/' + record);
        }
        // Sizes of folders no longer there.
        rewriteDirectorySizes(m_fs, trash.root, [&](const QByteArray& content) {
            // The loop reads the original content while the entries are dropped from this copy.
            QByteArray kept = content;
            for (const QByteArray& line : content.split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                struct stat info {};
                // A line holds size, time and encoded name, so the name is decoded before the
                // lookup. Lines with another number of fields are left as they are.
                if (fields.size() == 3
                    && m_fs.lstat(trash.filesDir() + '/' + decodeTrashPath(fields[2]), info) == ENOENT)
                    kept = withDirectorySize(kept, decodeTrashPath(fields[2]));
            }
            return kept;
        });
        noteWritten(trash.root);
        announce(SHCNE_UPDATEDIR, trash.filesDir());
    }
}

// Drops the record and cached size but leaves the item itself alone. An item that is not directly
// in a trash's files folder changes nothing.
void forgetTrashRecord(FileSystem& fs, const QByteArray& item, const QByteArray& homeTrash)
{
    for (const TrashDirectory& trash : locationsFor(homeTrash).existing()) {
        if (trash.filesDir() == parentPath(item)) {
            fs.unlink(trash.infoDir() + '/' + baseName(item) + ".trashinfo");
            forgetDirectorySize(fs, trash.root, baseName(item));
            return;
        }
    }
}

} // namespace platform
