// Copy and move: items are built under temporary names and placed when
// complete; a move across file systems copies, syncs, then removes the
// sources whose copies are complete.
#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationEngineSteps.h"
#include "platform/fileops/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace platform {

using namespace filenames;
using namespace enginesteps;

namespace {

// Copies and moves the requested sources one by one, with copyOrMoveAll() sending each to
// copyEntry() or moveEntry(). A copy is built by buildAt(), which recurses through copyChildren()
// and reads files with copyFileData(), and then takes its final name through place(). A move tries
// a rename first and falls back to moveAcrossFileSystems(), which builds a copy, syncs it and
// removes sources. CopiedSources carries the bookkeeping: a path enters it once its copy is whole,
// after the paths inside it, so removal can run from front to back.
constexpr std::size_t kChunk = 4 * 1024 * 1024; // per copy_file_range call: progress and cancel granularity
constexpr std::size_t kBufferSize = 1024 * 1024;     // read/write fallback

// Pipes, sockets and devices have no contents to copy; opening a pipe for reading could even wait
// forever for a writer.
bool isSpecial(const struct stat& info)
{
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

// Expects an item for which isSpecial() is true, since whatever is neither pipe nor socket is
// called a device.
QString specialKind(const struct stat& info)
{
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("именованный канал");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("сокет");
    return QStringLiteral("файл устройства");
}

// Size and modification time: what changes when a file's contents are written.
bool sameContentsStamp(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
        && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// Errors that say copy_file_range cannot serve this pair of files, as opposed to a fault in
// reading or writing. They lead to the read/write loop instead of a question to the user.
bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

} // namespace

// ---------------------------------------------------------------- copy and move

void FileOperationEngine::copyOrMoveAll()
{
    const bool move = m_request.kind == FileOperationKind::Move;
    // Noted before anything is written, so the closing sync covers the destination even when the
    // run stops half-way.
    noteWritten(m_request.destination);
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        QByteArray resultPath;
        CopiedSources copied;
        const Step step = move ? moveEntry(source, m_request.destination, baseName(source), &resultPath)
                               : copyEntry(source, m_request.destination, isInPlace(source, m_request.destination),
                                           copied, &resultPath);
        // The two lists grow together: entry i of resultSources is where entry i of resultPaths
        // came from.
        if (step == Step::Ok && !resultPath.isEmpty()) {
            m_result.resultPaths.append(resultPath);
            m_result.resultSources.append(source);
        }
        if (step == Step::Cancelled)
            return;
    }
}

// Copies one item under its own name and reports the final path through resultPath, which may be
// null. On failure the temporary item is removed and copied gains nothing from it. In a merge it
// calls itself for the children by way of copyChildren().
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
    // The folder already exists, so nothing is built or placed for it. Each child goes through
    // copyEntry() and can raise a conflict of its own.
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
    // A file that takes the place of an existing item is flushed before the rename; otherwise a
    // crash could leave the name on a file whose data never reached the disk.
    const bool syncFile = target.placement != Placement::New;
    step = buildAt(source, info, temporary, syncFile, inside);
    if (step == Step::Ok)
        step = place(temporary, target, isFolder(info));
    if (step != Step::Ok) {
        removeQuietly(temporary);
        return step;
    }
    // Handed over only after placing, so the list never names a source whose copy was just thrown
    // away.
    copied += inside;
    // For a displaced item place() has already announced the removal of the old one, so a creation
    // event follows here too.
    if (target.placement == Placement::Replace)
        announce(SHCNE_UPDATEITEM, target.path);
    else
        announce(isFolder(info) ? SHCNE_MKDIR : SHCNE_CREATE, target.path);
    if (resultPath)
        *resultPath = target.path;
    return Step::Ok;
}

// With merge, children go into an existing folder through copyEntry(); without it they are built
// directly under their final names, as the folder around them is still temporary. A skipped child
// does not stop the others but turns the result into Skipped.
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
        // The link itself is copied, not what it points to, and its text may be adapted to the new
        // place.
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
        // Mode 0700 lets the owner fill the folder, whatever the source's mode, and keeps others
        // out until the final mode is set.
        step = attempt([&] { return m_fs.makeDirectory(path, 0700); }, source, verbFor(source));
        // The folder counts as one item of its own, as in scan(); its children add theirs
        // afterwards.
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

// With root /r, a link /r/a/b/l reading ../../x leads to /r/x. Copied to /r/l the same text would
// lead to /x, outside the root, so the copy gets /r/x instead. Without a root, or with an empty or
// absolute text, nothing is changed.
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

// Runs after the rename, so the text is read at the new path while source serves only to work out
// where it used to lead. The new link is made under a temporary name and renamed over the old one,
// so the name is never missing.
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

// Each pass of the outer loop is a whole attempt that opens both files and starts from the first
// byte, so a retry never continues a partial copy. steady is meaningful only when the result is
// Ok.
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
            // This inner scope ends the life of both handles before the outcome is handled and a
            // partial file is unlinked.
            FileHandle in(m_fs);
            FileHandle out(m_fs);
            struct stat opened {};
            error = m_fs.openForReading(source, *in.out());
            if (error == 0)
                error = m_fs.fstat(in.get(), opened);
            // The name may have been given to another item between lstat and open. Type, inode and
            // device of the opened file must match, otherwise no copy is created.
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
                    // Falling back is possible only before the first byte, as the read loop relies
                    // on both files standing at their start. m_copyRangeWorks then spares the
                    // remaining files of this operation the same failed call.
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
                    // A write may take less than it was given. With 1048576 bytes read and 600000
                    // written, the next pass starts at offset 600000 and offers the remaining
                    // 448576.
                    for (std::size_t offset = 0; error == 0 && offset < done;) {
                        std::size_t chunk = 0;
                        error = m_fs.write(out.get(), buffer.data() + offset, done - offset, chunk);
                        // A write that takes nothing and reports no error would keep this loop
                        // running forever, so it is treated as an I/O error.
                        if (error == 0 && chunk == 0)
                            error = EIO;
                        offset += chunk;
                    }
                }
                // Zero bytes mean the end of the file. The loop runs to that point and not to
                // info.st_size, so a file that has grown is read to its new end.
                if (error != 0 || done == 0)
                    break;
                written += qint64(done);
                addBytes(qint64(done));
            }
            // A cancelled loop leaves error at 0, which is why m_cancelled is tested as well
            // before the copy is treated as finished.
            if (error == 0 && !changed && !m_cancelled) {
                // Someone wrote to the file while it was read: what was read
                // may mix old and new contents.
                struct stat afterwards {};
                // Compared with the stamp taken right after opening, not with the earlier lstat.
                // If the second fstat fails, the file counts as changed.
                steady = m_fs.fstat(in.get(), afterwards) == 0 && sameContentsStamp(opened, afterwards);
            }
            if (error == 0 && !changed && !m_cancelled) {
                // Only the permission bits are carried over, so 04755 becomes 0755. The times
                // follow the last write, which would otherwise replace them.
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
            // The plan counted roundedSize of the size seen by lstat, while the loop added the
            // bytes really read. If a file of 100 bytes shrank to 80, roundedSize(100) - 80 is
            // added here, and the progress still matches the total.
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
        // Takes back what this attempt added, so a retry does not count the same bytes twice.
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

// Moves one item to destFolder under name, which may differ from its present name. Tries a rename
// first and copies only when the two places lie on different file systems. For a merge it calls
// itself for each child, passing null as resultPath.
FileOperationEngine::Step FileOperationEngine::moveEntry(const QByteArray& source, const QByteArray& destFolder,
                                                         const QByteArray& name, QByteArray* resultPath)
{
    beginItem(source);
    struct stat info {};
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step != Step::Ok)
        return step;
    // Only the same folder together with the same name leaves nothing to do; the same folder with
    // another name goes on as a rename.
    if (name == baseName(source) && isInPlace(source, destFolder)) {
        finishItem(); // already there
        if (resultPath)
            *resultPath = source;
        return Step::Ok;
    }
    if (refuseIntoItself(source, info, destFolder))
        return m_cancelled ? Step::Cancelled : Step::Skipped;
    Target target;
    // inPlace is false even within one folder, because a move must take the given name and not a
    // free copy name.
    step = resolveTarget(source, info, destFolder, name, false, target);
    if (step != Step::Ok) {
        finishItem();
        return step;
    }
    // The target folder stays and the children move into it one at a time, each with its own
    // conflicts. The source folder goes last, since it can be removed only when empty.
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
    // Compares the device of the destination folder with that of the item itself, which differs
    // from its parent's when the item is a mount point.
    bool acrossFileSystems = dest.st_dev != info.st_dev;
    if (!acrossFileSystems) {
        if (target.placement == Placement::Displace) {
            // The item itself is the finished "temporary": set the old one aside.
            step = place(source, target, isFolder(info));
        } else {
            // EXDEV can still come back when the device numbers agree, for example between two
            // bind mounts of one file system. It is hidden from attempt(), so the user gets no
            // question, and the item is copied instead.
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
            // An earlier move across file systems may have synced and emptied the map, so the
            // device is noted again for the closing sync.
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
    // Single files are not flushed here, since syncWritten() below flushes the whole destination
    // file system before a source is removed.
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
    // The map may be empty by now, because the previous item's sync cleared it; without this note
    // syncWritten() would succeed without flushing anything.
    noteWritten(destFolder);
    // If the flush fails the sources stay, as the copy could still be lost in a crash.
    if (!syncWritten()) {
        return report(source, QStringLiteral("%1: копия не записана на устройство, источник оставлен.").arg(verbFor(source)),
                      false, true);
    }
    const Step removed = removeSources(copied);
    // copied names the source itself only if everything in it was copied. For a folder d with
    // files a and b of which b was skipped, it holds just d/a: that file is removed, d stays with
    // b, and the event reports changed contents instead of a removal.
    if (copied.contains(source) && removed == Step::Ok)
        announce(isFolder(info) ? SHCNE_RMDIR : SHCNE_DELETE, source);
    else if (isFolder(info))
        announce(SHCNE_UPDATEDIR, source);
    // Removing the sources changed their file system after the sync above had emptied the map, so
    // the closing sync has to cover it.
    noteWritten(parentPath(source));
    if (removed == Step::Cancelled)
        return removed;
    return copied.contains(source) && removed == Step::Ok ? Step::Ok : Step::Skipped;
}

// Relies on the order of copied, where the contents come before their folder; removeDirectory
// would otherwise meet folders that are not yet empty. A path that lstat cannot examine is passed
// over and does not make the result incomplete.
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
        // Lowered for the call because report() returns Cancelled without asking while the flag is
        // set, even though attempt() does not poll here. The earlier value is merged back
        // afterwards, so a cancellation still takes effect once the sources are dealt with.
        m_cancelled = false;
        const Step step = attempt([&] {
            return isFolder(info) ? m_fs.removeDirectory(path) : m_fs.unlink(path);
        }, path, QStringLiteral("Не удалось удалить исходный объект %1").arg(quoted(path)), true, false);
        m_cancelled = m_cancelled || wasCancelled;
        // Reached only through the user's answer to a failed removal; the sources not yet visited
        // then stay where they are.
        if (step == Step::Cancelled)
            return step;
        complete = complete && step == Step::Ok;
    }
    return complete ? Step::Ok : Step::Skipped;
}

} // namespace platform
