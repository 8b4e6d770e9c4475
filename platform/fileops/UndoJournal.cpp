/*
 * Keeps a bounded stack of finished file operations and works out how to reverse the newest one.
 * Recording notes each resulting object together with its identity as lstat reports it at that
 * moment. Planning compares those notes with the disk and returns either requests for the caller
 * to run or a refusal text, and changes nothing itself. Once the requests have run, stepTakenBack
 * must follow, because it drops the step and refreshes what earlier steps know about the objects
 * that moved back.
 */
#include "platform/fileops/UndoJournal.h"

#include "platform/fileops/FileNames.h"

#include <QMap>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {
namespace {

using filenames::baseName;
using filenames::displayName;
using filenames::join;
using filenames::parentPath;

QString quoted(const QByteArray& path)
{
    return QStringLiteral("«%1»").arg(displayName(baseName(path)));
}

// Fills only the identity fields and leaves before and after alone. On failure the item is not
// touched. lstat describes a symbolic link itself, so a link is tracked apart from its target.
bool identityOf(const QByteArray& path, UndoJournal::Item& item)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    item.device = info.st_dev;
    item.inode = info.st_ino;
    item.folder = S_ISDIR(info.st_mode);
    item.changedSeconds = info.st_ctim.tv_sec;
    item.changedNanoseconds = info.st_ctim.tv_nsec;
    return true;
}

// A file must match in device, inode and change time, so even a permission change after the
// operation makes it count as another object. A folder needs only device and inode, because adding
// an entry to it alters its change time.
bool isStill(const UndoJournal::Item& item)
{
    UndoJournal::Item now;
    return identityOf(item.after, now) && now.device == item.device && now.inode == item.inode
        && (item.folder
            || (now.changedSeconds == item.changedSeconds && now.changedNanoseconds == item.changedNanoseconds));
}

// Only ENOENT counts as free. Any other failure, such as a parent that may not be searched, leaves
// the state of the place unknown and is treated as taken. A dangling symbolic link also occupies
// its name, which lstat sees and stat would not.
bool isFree(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) != 0 && errno == ENOENT;
}

// A folder that cannot be opened is reported as not empty, so the caller refuses rather than
// deletes.
bool isEmptyFolder(const QByteArray& path)
{
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.constData()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            return false;
    }
    return true;
}

FileOperationRequest requestOf(FileOperationKind kind, QList<QByteArray> sources, const QByteArray& destination = {},
                               const QByteArray& newName = {})
{
    FileOperationRequest request;
    request.kind = kind;
    request.sources = std::move(sources);
    request.destination = destination;
    request.newName = newName;
    return request;
}

UndoJournal::Plan refused(const QString& text)
{
    UndoJournal::Plan plan;
    plan.refusal = text;
    return plan;
}

} // namespace

void UndoJournal::record(const FileOperationRequest& request, const FileOperationResult& result)
{
    switch (request.kind) {
    case FileOperationKind::Delete:
    case FileOperationKind::EmptyTrash:
        return; // gone for good: nothing to take back, and earlier steps still hold
    default:
        break;
    }
    Step step;
    step.kind = request.kind;
    for (qsizetype i = 0; i < result.resultPaths.size(); ++i) {
        Item item;
        item.after = result.resultPaths[i];
        // value(i) yields an empty path when there are fewer sources than results, where
        // operator[] would go out of range.
        item.before = result.resultSources.value(i);
        if (request.kind == FileOperationKind::Rename && item.before == item.after)
            continue; // renamed to its own name: nothing happened
        // A result that cannot be examined is left out and the others still form the step. Passing
        // item.after while item is being filled works because identityOf never writes that field.
        if (!identityOf(item.after, item))
            continue;
        step.items.append(item);
    }
    if (!step.items.isEmpty())
        push(std::move(step));
}

// Wraps the rename as a request and result, so record applies the same checks: equal paths or a
// missing target add no step.
void UndoJournal::recordRename(const QByteArray& from, const QByteArray& to)
{
    FileOperationRequest request = requestOf(FileOperationKind::Rename, {from});
    FileOperationResult result;
    result.resultPaths = {to};
    result.resultSources = {from};
    record(request, result);
}

void UndoJournal::recordNewFolder(const QByteArray& path)
{
    FileOperationRequest request = requestOf(FileOperationKind::NewFolder, {});
    FileOperationResult result;
    result.resultPaths = {path};
    result.resultSources = {QByteArray()};
    record(request, result);
}

void UndoJournal::push(Step step)
{
    m_steps.push_back(std::move(step));
    // With 32 steps kept, the 33rd push removes the one at the front, which is the oldest.
    if (m_steps.size() > kMaxSteps)
        m_steps.erase(m_steps.begin());
}

// Call this after the planned requests have run, since it looks for the objects at their old
// places. For example, a copy makes /a/x and a rename turns it into /a/y. Undoing the rename
// brings /a/x back with a new change time, and without the refresh isStill would then refuse to
// undo the copy.
void UndoJournal::stepTakenBack()
{
    if (m_steps.empty())
        return;
    const Step undone = std::move(m_steps.back());
    m_steps.pop_back();
    for (const Item& back : undone.items) {
        Item now;
        if (back.before.isEmpty() || !identityOf(back.before, now))
            continue;
        for (Step& step : m_steps) {
            for (Item& item : step.items) {
                // Path and identity must both match. Otherwise a different object that now sits at
                // the old path would be adopted by an earlier step.
                if (item.after == back.before && item.device == now.device && item.inode == now.inode) {
                    item.changedSeconds = now.changedSeconds;
                    item.changedNanoseconds = now.changedNanoseconds;
                }
            }
        }
    }
}

void UndoJournal::dropLast()
{
    if (!m_steps.empty())
        m_steps.pop_back();
}

UndoJournal::Plan UndoJournal::planUndo() const
{
    const Step* step = last();
    if (!step)
        return refused(QStringLiteral("Отменять нечего."));
    // Every item is checked before any request is built, so one changed object refuses the whole
    // step and no partial plan comes out.
    for (const Item& item : step->items) {
        if (!isStill(item))
            return refused(QStringLiteral("Отменить нельзя: %1 изменился или исчез после операции.").arg(quoted(item.after)));
    }

    Plan plan;
    QList<QByteArray> made;
    for (const Item& item : step->items)
        made.append(item.after);
    switch (step->kind) {
    case FileOperationKind::Copy:
    case FileOperationKind::Link:
    case FileOperationKind::Restore:
        // What the operation made goes to the Trash, from where it can be
        // brought back again.
        plan.requests.append(requestOf(FileOperationKind::Trash, made));
        break;
    case FileOperationKind::Trash:
        // Restoring needs each original place vacant, while the request itself names the items by
        // where they lie now.
        for (const Item& item : step->items) {
            if (!isFree(item.before))
                return refused(QStringLiteral("Отменить нельзя: на месте %1 уже есть другой объект.").arg(quoted(item.before)));
        }
        plan.requests.append(requestOf(FileOperationKind::Restore, made));
        break;
    case FileOperationKind::Rename:
    case FileOperationKind::Move: {
        // Each item goes back to its folder (grouped: one move per folder),
        // then takes back its old name where it got another on the way.
        QMap<QByteArray, QList<QByteArray>> byFolder;
        QList<QPair<QByteArray, QByteArray>> renames;
        // Example: an item went from /a/x to /b/y. Both /a/x and /a/y must be free, since the plan
        // moves /b/y into /a and then renames /a/y to x. A rename within one folder skips the move
        // and its check, as the intermediate path is then the object itself.
        for (const Item& item : step->items) {
            if (!isFree(item.before))
                return refused(QStringLiteral("Отменить нельзя: на месте %1 уже есть другой объект.").arg(quoted(item.before)));
            const QByteArray folder = parentPath(item.before);
            if (parentPath(item.after) != folder) {
                if (!isFree(join(folder, baseName(item.after))))
                    return refused(QStringLiteral("Отменить нельзя: в папке %1 уже есть %2.")
                                       .arg(quoted(folder), quoted(item.after)));
                byFolder[folder].append(item.after);
            }
            if (baseName(item.after) != baseName(item.before))
                renames.append({join(folder, baseName(item.after)), baseName(item.before)});
        }
        // Moves come before renames because the rename paths point into the original folders,
        // where the items arrive only through these moves.
        for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
            plan.requests.append(requestOf(FileOperationKind::Move, it.value(), it.key()));
        for (const auto& [path, name] : renames) {
            FileOperationRequest rename = requestOf(FileOperationKind::Rename, {path}, {}, name);
            rename.restoresName = true; // the name it had, whatever characters it holds
            plan.requests.append(rename);
        }
        break;
    }
    case FileOperationKind::NewFolder:
        // This undo deletes for good, so emptiness is tested separately: isStill accepts a folder
        // whatever has been put into it since.
        for (const Item& item : step->items) {
            if (!isEmptyFolder(item.after))
                return refused(QStringLiteral("Отменить нельзя: в папке %1 уже что-то есть.").arg(quoted(item.after)));
        }
        plan.requests.append(requestOf(FileOperationKind::Delete, made));
        break;
    // record never stores these kinds. The cases keep the switch complete.
    case FileOperationKind::Delete:
    case FileOperationKind::EmptyTrash:
        return refused(QStringLiteral("Отменить нельзя."));
    }
    return plan;
}

QString undoCaption(const UndoJournal::Step& step)
{
    switch (step.kind) {
    case FileOperationKind::Copy: return QStringLiteral("Отменить копирование");
    case FileOperationKind::Move: return QStringLiteral("Отменить перемещение");
    case FileOperationKind::Link: return QStringLiteral("Отменить создание ярлыка");
    case FileOperationKind::Trash: return QStringLiteral("Отменить удаление");
    case FileOperationKind::Restore: return QStringLiteral("Отменить восстановление");
    case FileOperationKind::Rename: return QStringLiteral("Отменить переименование");
    case FileOperationKind::NewFolder: return QStringLiteral("Отменить создание папки");
    case FileOperationKind::Delete:
    case FileOperationKind::EmptyTrash: break;
    }
    return QStringLiteral("Отменить");
}

} // namespace platform
