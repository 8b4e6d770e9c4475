// Links, delete for good, rename and new folder.
#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationEngineSteps.h"
#include "platform/fileops/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

using namespace filenames;
using namespace enginesteps;

// ---------------------------------------------------------------- links

void FileOperationEngine::linkAll()
{
    // Each link is built under a temporary name and only then put in place. A source that fails or
    // is skipped doesn't stop the ones after it, while a cancel ends the loop and keeps the
    // results collected so far.
    noteWritten(m_request.destination);
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        beginItem(source);
        struct stat info {};
        // lstat looks at the source itself, so a symlink whose target is gone can still be linked
        // to; only a source that is itself missing or unreachable fails here.
        Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
        if (step == Step::Cancelled)
            return;
        if (step != Step::Ok)
            continue;
        Target target;
        // All fields are zero, so isFolder() is false for it even when the source is a folder.
        const struct stat asFile {}; // a link is never merged into a folder
        step = resolveTarget(source, asFile, m_request.destination, baseName(source),
                             isInPlace(source, m_request.destination), target);
        // A symlink has no children to combine with an existing folder, so a Merge decision
        // becomes Displace before place() sees it.
        if (step == Step::Ok && target.placement == Placement::Merge)
            target.placement = Placement::Displace;
        if (step == Step::Ok) {
            // The temporary name lies in the destination folder. If creating the symlink fails,
            // nothing has happened yet to whatever holds the target name.
            const QByteArray temporary = temporaryPath(m_request.destination);
            step = attempt([&] { return m_fs.makeSymlink(withoutTrailingSlash(source), temporary); }, source,
                           verbFor(source));
            if (step == Step::Ok)
                step = place(temporary, target, false);
            // The temporary link may or may not exist at this point, so the result of unlink is
            // ignored.
            if (step != Step::Ok)
                m_fs.unlink(temporary);
        }
        finishItem();
        if (step == Step::Cancelled)
            return;
        if (step == Step::Ok) {
            announce(SHCNE_CREATE, target.path);
            // Both lists grow together: entry i of resultSources is the source of entry i of
            // resultPaths.
            m_result.resultPaths.append(target.path);
            m_result.resultSources.append(source);
        }
    }
}

// ---------------------------------------------------------------- delete

void FileOperationEngine::removeQuietly(const QByteArray& path)
{
    // Best-effort removal: errors are dropped and the cancel flag isn't looked at. Because lstat
    // doesn't follow links, a symlink to a folder is unlinked and the folder behind it is left
    // alone.
    struct stat info {};
    if (m_fs.lstat(path, info) != 0)
        return;
    if (isFolder(info)) {
        QList<QByteArray> names;
        m_fs.listDirectory(path, names);
        for (const QByteArray& name : names)
            removeQuietly(join(path, name));
        // rmdir refuses a folder that isn't empty, so a child that couldn't be removed also keeps
        // its parents.
        m_fs.removeDirectory(path);
    } else {
        m_fs.unlink(path);
    }
}

FileOperationEngine::Step FileOperationEngine::removeTree(const QByteArray& path, const QString& what)
{
    // Removes children before their folder, depth first. The flag is tested on each recursive
    // call, so a cancel takes effect between entries; what was removed before it stays removed.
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
    // The whole list is read before the first removal, so the folder isn't changed while it is
    // being listed.
    QList<QByteArray> names;
    step = attempt([&] { return m_fs.listDirectory(path, names); }, path, what);
    if (step != Step::Ok)
        return step;
    bool complete = true;
    for (const QByteArray& name : names) {
        const QByteArray child = join(path, name);
        // Messages for a nested failure name the child, not the folder the deletion started from.
        step = removeTree(child, QStringLiteral("Не удалось удалить %1").arg(quoted(child)));
        if (step == Step::Cancelled)
            return step;
        complete = complete && step == Step::Ok;
    }
    // With children b and c where b is skipped, c is still deleted, but the folder returns Skipped
    // without trying rmdir, which would only fail as not empty. Each folder above then does the
    // same.
    if (!complete)
        return Step::Skipped;
    return attempt([&] { return m_fs.removeDirectory(path); }, path, what);
}

void FileOperationEngine::deleteAll()
{
    for (const QByteArray& source : m_request.sources) {
        if (cancelled())
            return;
        beginItem(source);
        struct stat info {};
        // The kind has to be read before the removal, as afterwards there is nothing to ask. A
        // failing lstat just gives false here; removeTree repeats the call and handles the error.
        const bool folder = m_fs.lstat(source, info) == 0 && isFolder(info);
        const Step step = removeTree(source, verbFor(source));
        finishItem();
        // Noted for cancelled and skipped items too, since part of the tree may already be gone.
        noteWritten(parentPath(source));
        if (step == Step::Cancelled)
            return;
        if (step == Step::Ok) {
            // Only direct children of a folder named "files" qualify: /t/files/a does,
            // /t/files/a/b does not, because its parent is /t/files/a.
            if (parentPath(source).endsWith("/files"))
                forgetTrashRecord(m_fs, withoutTrailingSlash(source), m_services.homeTrash);
            announce(folder ? SHCNE_RMDIR : SHCNE_DELETE, source);
        } else if (folder) {
            // The folder is still there but may have lost some of its contents, so it is announced
            // as updated rather than removed.
            announce(SHCNE_UPDATEDIR, source);
        }
    }
}

// ---------------------------------------------------------------- rename, new folder

void FileOperationEngine::rename()
{
    // An empty list is refused the same way as one with several sources; first() below relies on
    // this.
    if (m_request.sources.size() != 1) {
        m_result.problems.append({{}, QStringLiteral("Переименовать можно только один объект.")});
        return;
    }
    const QByteArray source = withoutTrailingSlash(m_request.sources.first());
    const QByteArray folder = parentPath(source);
    beginItem(source);
    // The name it has already renames nothing and is never refused (an
    // object whose name holds a control character is still there to use).
    if (m_request.newName == baseName(source)) {
        m_result.resultPaths.append(source);
        m_result.resultSources.append(source);
        return;
    }
    // maxNameLength writes its output only on success, so 255 remains the limit when the query
    // fails.
    long maxLength = 255;
    m_fs.maxNameLength(folder, maxLength);
    const QString invalid = invalidNameReason(m_request.newName, maxLength, m_request.restoresName);
    if (!invalid.isEmpty()) {
        report(source, QStringLiteral("%1: %2").arg(verbFor(source), invalid), false, false);
        // A refused name ends as a reported problem, not as a cancelled run.
        m_cancelled = false;
        return;
    }
    const QByteArray target = join(folder, m_request.newName);
    struct stat info {};
    // The kind is read while the old name still exists, because the choice of event after the
    // rename depends on it.
    Step step = attempt([&] { return m_fs.lstat(source, info); }, source, verbFor(source));
    if (step == Step::Ok)
        step = attempt([&] { return m_fs.renameNoReplace(source, target); }, source, verbFor(source));
    finishItem();
    if (step != Step::Ok)
        return;
    // Reached only after a successful rename, so a failure announces nothing and adds no result.
    noteWritten(folder);
    announce(isFolder(info) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, source, target);
    m_result.resultPaths.append(target);
    m_result.resultSources.append(source);
}

void FileOperationEngine::newFolder()
{
    const QByteArray folder = m_request.destination;
    long maxLength = 255;
    m_fs.maxNameLength(folder, maxLength);
    const QString invalid = invalidNameReason(m_request.newName, maxLength);
    // Built before the name is checked so that the refusal can be reported against the full path.
    const QByteArray path = join(folder, m_request.newName);
    beginItem(path);
    if (!invalid.isEmpty()) {
        report(path, QStringLiteral("Не удалось создать папку: %1").arg(invalid), false, false);
        m_cancelled = false;
        return;
    }
    // The process umask narrows 0777. An existing entry of that name makes the call fail instead
    // of being reused.
    const Step step = attempt([&] { return m_fs.makeDirectory(path, 0777); }, path, verbFor(path));
    finishItem();
    if (step != Step::Ok)
        return;
    noteWritten(folder);
    announce(SHCNE_MKDIR, path);
    m_result.resultPaths.append(path);
    // A new folder has no source; the empty entry keeps both result lists the same length.
    m_result.resultSources.append(QByteArray());
}

} // namespace platform
