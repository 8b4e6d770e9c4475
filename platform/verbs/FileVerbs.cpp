/*
 * Carries out one verb on a set of objects and records what happened. run resets m_outcome and
 * passes the lower-cased verb to dispatch, which first checks that the root pin still holds and
 * then calls the method for that verb. Verbs that change files check their input, ask the user
 * where needed and meet in perform, the one place that builds a file operation request, runs it
 * with dialogs and reports it to the undo journal. Opening, the clipboard and properties bypass
 * perform. The objects and the environment are held by reference and must outlive the FileVerbs.
 */
#include "platform/verbs/FileVerbs.h"

#include "platform/clipboard/FileMimeData.h"
#include "platform/core/MessageBox.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationDialogs.h"
#include "platform/fileops/UndoJournal.h"
#include "platform/launch/OpenPath.h"
#include "platform/properties/PropertiesDialog.h"
#include "platform/verbs/RootEdge.h"
#include "platform/verbs/UndoCommand.h"

#include <QFile>

namespace platform {
namespace {

using filenames::baseName;
using filenames::displayName;
using filenames::isRealFolder;
using filenames::canonicalPlace;
using filenames::isSameOrInside;
using filenames::parentPath;
using filenames::withoutTrailingSlash;

constexpr int kNamesInMessage = 10;

QString quotedName(const QByteArray& path)
{
    return QStringLiteral("«%1»").arg(displayName(baseName(path)));
}

// Lists at most kNamesInMessage names, one to a line, and counts the rest: 12 names give ten lines
// and a last one saying 2 more.
QString nameList(const QStringList& names)
{
    QStringList shown = names.mid(0, kNamesInMessage);
    QString text = shown.join(u'\n');
    if (names.size() > kNamesInMessage)
        text += QStringLiteral("\n… и ещё %1").arg(names.size() - kNamesInMessage);
    return text;
}

PropertiesSubject subjectOf(const VerbObject& object)
{
    using Kind = PropertiesSubject::Kind;
    PropertiesSubject subject;
    subject.displayName = object.displayName;
    subject.typeName = object.typeName;
    subject.path = object.path;
    subject.location = object.location;
    subject.deletionDate = object.deletionDate;
    switch (object.kind) {
    case VerbObject::Kind::File:
        // The link test comes first because an object can be flagged as both link and folder; such
        // an object is shown as a link.
        subject.kind = object.isLink ? Kind::Link : (object.isFolder ? Kind::Folder : Kind::File);
        break;
    case VerbObject::Kind::TrashItem: subject.kind = Kind::Trashed; break;
    case VerbObject::Kind::Place: subject.kind = object.isVolume ? Kind::Volume : Kind::Folder; break;
    case VerbObject::Kind::Trash:
    case VerbObject::Kind::Virtual: subject.kind = Kind::Virtual; break;
    }
    return subject;
}

// Maps an operation's outcome to the codes run promises. An incomplete operation counts as partly
// done, S_FALSE, only if it produced at least one result path. S_FALSE still passes SUCCEEDED, so
// a caller that needs everything done must compare with S_OK.
HRESULT outcomeResult(const FileOperationResult& result)
{
    switch (result.outcome) {
    case FileOperationOutcome::Done: return S_OK;
    case FileOperationOutcome::Incomplete: return result.resultPaths.isEmpty() ? E_FAIL : S_FALSE;
    case FileOperationOutcome::Cancelled: return E_ABORT;
    }
    return E_FAIL;
}

} // namespace

FileVerbs::FileVerbs(const QList<VerbObject>& objects, const VerbEnvironment& environment)
    : m_objects(objects), m_environment(environment)
{
}

QWidget* FileVerbs::owner() const
{
    return m_environment.owner.data();
}

bool FileVerbs::ask(const QString& title, const QString& text) const
{
    return MessageBox::question(owner(), title, text);
}

void FileVerbs::tell(const QString& title, const QString& text) const
{
    MessageBox::error(owner(), title, text);
}

// Keeps the order of the objects but leaves out those without a path, such as the trash itself, so
// the list can be shorter than m_objects or empty.
QList<QByteArray> FileVerbs::paths() const
{
    QList<QByteArray> result;
    for (const VerbObject& object : m_objects) {
        if (!object.path.isEmpty())
            result.append(object.path);
    }
    return result;
}

HRESULT FileVerbs::run(const QString& verb)
{
    // Starts afresh, so the operation data of an earlier verb does not show up in the outcome of
    // one that runs no operation.
    m_outcome = VerbOutcome{};
    m_outcome.verb = verb.toLower();
    m_outcome.result = dispatch(m_outcome.verb);
    return m_outcome.result;
}

// Compares exactly and relies on run having lower-cased the verb.
HRESULT FileVerbs::dispatch(const QString& v)
{
    // Checked before any verb, "undo" and "properties" included: once the pin no longer holds,
    // nothing is done on these paths.
    if (!m_environment.rootPin.holds()) {
        tell(QStringLiteral("Папка недоступна"), m_environment.rootPin.unavailableMessage());
        return E_FAIL;
    }
    if (v == u"open")
        return open();
    if (v == u"undo")
        return undoLastOperation(m_environment) ? S_OK : E_FAIL;
    if (v == u"cut" || v == u"copy")
        return toClipboard(v == u"cut");
    // Pasting needs a single target, so several objects, or one without a path, fail before the
    // clipboard is read.
    if (v == u"paste")
        return m_objects.size() == 1 && !m_objects.first().path.isEmpty() ? pasteInto(m_objects.first().path) : E_FAIL;
    if (v == u"delete")
        return remove();
    if (v == u"link")
        return link();
    if (v == u"undelete")
        return undelete();
    if (v == u"empty")
        return emptyTrash();
    if (v == u"properties")
        return properties();
    return E_NOTIMPL; // "rename": the views rename in place
}

HRESULT FileVerbs::perform(FileOperationKind kind, const QList<QByteArray>& sources, const QByteArray& destination)
{
    FileOperationRequest request;
    request.kind = kind;
    request.sources = sources;
    request.destination = destination;
    request.allowedRoot = m_environment.allowedRoot;
    request.rootHandle = m_environment.rootHandle;
    DialogRunOptions options;
    options.changes = m_environment.changes;
    options.fileSystem = m_environment.fileSystem;
    options.homeTrash = m_environment.homeTrash;
    options.progressDelayMs = m_environment.progressDelayMs;
    // The request is noted in the outcome before the operation starts, and its result is added
    // when the dialogs return.
    m_outcome.operationRan = true;
    m_outcome.kind = kind;
    m_outcome.sources = sources;
    m_outcome.destination = destination;
    m_outcome.operation = runFileOperationWithDialogs(owner(), request, options);
    // Called whatever the outcome, cancelled and incomplete runs included; the journal receives
    // the result along with the request.
    if (m_environment.undo)
        m_environment.undo->record(request, m_outcome.operation);
    return outcomeResult(m_outcome.operation);
}

HRESULT FileVerbs::open()
{
    // One failure makes the whole call E_FAIL, yet the loop goes on, so the other objects are
    // still opened. With three files of which the second fails, the first and third open and the
    // answer is E_FAIL.
    HRESULT result = S_OK;
    for (const VerbObject& object : m_objects) {
        // Folders are entered by the program itself, never handed to another one.
        if (object.isFolder || object.path.isEmpty()) {
            result = E_FAIL;
            continue;
        }
        if (leadsOutsideRoot(m_environment, object.path)) {
            tell(QStringLiteral("Открытие"), leadsOutsideRootMessage(object.displayName));
            result = E_FAIL;
            continue;
        }
        QString message;
        bool opened = false;
        // The environment's own opener, when set, replaces openPath and its rules entirely.
        if (m_environment.open) {
            opened = m_environment.open(object.path, message);
        } else {
            // This `result` hides the HRESULT of the same name only inside this block; the
            // assignment after a failed opening reaches the outer one.
            const OpenResult result = openPath(object.path, ProcessStarter(startDetached), m_environment.openRules());
            opened = result.started;
            message = result.message;
        }
        if (!opened) {
            if (!message.isEmpty())
                tell(QStringLiteral("Открытие"), message);
            result = E_FAIL;
        }
    }
    return result;
}

HRESULT FileVerbs::toClipboard(bool cut)
{
    const QList<QByteArray> files = paths();
    if (files.isEmpty())
        return E_FAIL;
    fileclipboard::put(files, cut);
    return S_OK;
}

HRESULT FileVerbs::pasteInto(const QByteArray& folder)
{
    const QString title = QStringLiteral("Вставка");
    const filemime::Contents clip = fileclipboard::contents();
    QList<QByteArray> sources;
    // Starts with the clipboard's entries that are not local paths; local paths that no longer
    // exist join them, so the user gets one message for both. The remaining sources are still
    // pasted.
    QStringList notPasted = clip.others;
    for (const QByteArray& path : clip.localPaths) {
        if (filenames::existsAsObject(path))
            sources.append(path);
        else
            notPasted.append(QFile::decodeName(path));
    }
    if (!notPasted.isEmpty()) {
        tell(title, QStringLiteral("Эти объекты не вставлены: их нет на этом компьютере или они больше не существуют.\n%1")
                        .arg(nameList(notPasted)));
    }
    if (sources.isEmpty())
        return E_FAIL;
    // One source outside the root refuses the whole paste, before anything is copied or moved.
    if (const QStringList outside = objectsOutsideRoot(m_environment, sources); !outside.isEmpty()) {
        tell(title, outsideRootMessage(outside));
        return E_FAIL;
    }

    // The resolved path serves the comparisons below, so a folder reached through a link is still
    // recognised; perform receives `folder` as it was given.
    const QByteArray destination = filenames::resolvedPath(folder);
    if (destination.isEmpty() || !isRealFolder(destination))
        return E_FAIL;
    // Checked for every source before the operation starts, so a bad one stops the paste with
    // nothing done. Pasting /a/b into /a/b/c, or into /a/b itself, is refused.
    for (const QByteArray& source : std::as_const(sources)) {
        const QByteArray place = canonicalPlace(source);
        if (isRealFolder(source) && isSameOrInside(destination, place)) {
            tell(title, QStringLiteral("Нельзя вставить папку %1 в саму себя или в её вложенную папку.")
                            .arg(quotedName(source)));
            return E_FAIL;
        }
    }
    // Applies to a move only; copying into the same folder goes on to perform. With /a/x and /b/y
    // cut and pasted into /a, /a/x drops out and /b/y is moved.
    if (clip.cut) {
        // Cut objects pasted where they already are stay where they are.
        sources.removeIf([&destination](const QByteArray& source) {
            return filenames::resolvedPath(parentPath(withoutTrailingSlash(source))) == destination;
        });
        // Nothing left to move counts as success, and the clipboard stays filled, so the files can
        // still be pasted elsewhere.
        if (sources.isEmpty())
            return S_OK;
    }
    const HRESULT result = perform(clip.cut ? FileOperationKind::Move : FileOperationKind::Copy, sources, folder);
    // S_FALSE does not pass this test: after a partial move the clipboard is kept.
    if (clip.cut && result == S_OK)
        fileclipboard::clear(); // the cut files have arrived; they cannot be pasted again
    return result;
}

HRESULT FileVerbs::remove()
{
    const QList<QByteArray> files = paths();
    if (files.isEmpty())
        return E_FAIL;
    // The first object's kind decides for the whole selection, so trashed and ordinary objects
    // must not be mixed here.
    const bool forGood = m_objects.first().kind == VerbObject::Kind::TrashItem;
    const QString what = files.size() == 1 ? QStringLiteral("«%1»").arg(m_objects.first().displayName)
                                           : QStringLiteral("эти объекты (%1)").arg(files.size());
    const QString question = forGood
        ? QStringLiteral("Удалить %1 навсегда? Восстановить удалённое будет нельзя.").arg(what)
        : QStringLiteral("Переместить %1 в корзину?").arg(what);
    // Declining returns before perform, so no operation runs and nothing reaches the undo journal.
    if (!ask(QStringLiteral("Удаление"), question))
        return E_ABORT;
    return perform(forGood ? FileOperationKind::Delete : FileOperationKind::Trash, files);
}

HRESULT FileVerbs::link()
{
    const QList<QByteArray> files = paths();
    if (files.isEmpty())
        return E_FAIL;
    // Shortcuts are made beside their objects, in the objects' own folder.
    return perform(FileOperationKind::Link, files, parentPath(withoutTrailingSlash(files.first())));
}

HRESULT FileVerbs::undelete()
{
    const QList<QByteArray> files = paths();
    return files.isEmpty() ? E_FAIL : perform(FileOperationKind::Restore, files);
}

HRESULT FileVerbs::emptyTrash()
{
    if (!ask(QStringLiteral("Очистить корзину"),
             QStringLiteral("Удалить навсегда все объекты в корзине? Восстановить их будет нельзя.")))
        return E_ABORT;
    // No sources are passed: the operation kind alone says what to do, whatever is selected.
    return perform(FileOperationKind::EmptyTrash, {});
}

HRESULT FileVerbs::properties()
{
    // A handler in the environment takes the place of the built-in dialog and receives the objects
    // as they are, not converted to subjects.
    if (m_environment.properties) {
        m_environment.properties(owner(), m_objects);
        return S_OK;
    }
    QList<PropertiesSubject> subjects;
    for (const VerbObject& object : m_objects)
        subjects.append(subjectOf(object));
    showProperties(owner(), subjects);
    return S_OK;
}

} // namespace platform
