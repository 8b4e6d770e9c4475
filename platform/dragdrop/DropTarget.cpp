#include "platform/dragdrop/DropTarget.h"

#include "platform/clipboard/FileMimeData.h"
#include "platform/core/PopupMenu.h"
#include "platform/core/MessageBox.h"
#include "platform/dragdrop/DragSource.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationDialogs.h"
#include "platform/fileops/UndoJournal.h"
#include "platform/namespace/ItemData.h"
#include "platform/verbs/RootEdge.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Whether the last item of `list` is the Trash.
bool isTrashList(const IdList* list)
{
    const std::size_t count = idlist::itemCount(list);
    item::ItemView view;
    return count > 0 && item::decode(idlist::itemAt(list, count - 1), view) && view.kind == item::ItemKind::Trash;
}

// Whether `source` lies directly in the folder whose resolved path is `folder`.
bool isIn(const QByteArray& source, const QByteArray& folder)
{
    return filenames::resolvedPath(filenames::parentPath(filenames::withoutTrailingSlash(source))) == folder;
}

} // namespace

std::unique_ptr<DropTarget> DropTarget::create(std::shared_ptr<ShellFolder> folder, const IdList* item,
                                               VerbEnvironment environment)
{
    if (!folder)
        return nullptr;
    if (!item || idlist::itemCount(item) == 0) {
        if (isTrashList(folder->absoluteIdList()))
            return std::unique_ptr<DropTarget>(new DropTarget({}, true, std::move(environment)));
        return forFolderPath(folder->fileSystemPath(), std::move(environment));
    }
    item::ItemView view;
    if (idlist::itemCount(item) != 1 || !item::decode(idlist::itemAt(item, 0), view))
        return nullptr;
    switch (view.kind) {
    case item::ItemKind::Trash: return std::unique_ptr<DropTarget>(new DropTarget({}, true, std::move(environment)));
    case item::ItemKind::Entry:
        if (!view.isDirectory() || view.isLink())
            return nullptr; // files, programs and shortcuts take no drops
        [[fallthrough]];
    case item::ItemKind::Home:
    case item::ItemKind::Volume:
    case item::ItemKind::NetworkMount: {
        QByteArray path;
        return folder->contentPathOf(item, path) ? forFolderPath(path, std::move(environment)) : nullptr;
    }
    default: return nullptr; // Computer, Network, trashed items
    }
}

std::unique_ptr<DropTarget> DropTarget::forFolderPath(const QByteArray& folder, VerbEnvironment environment)
{
    const QByteArray bare = filenames::withoutTrailingSlash(folder);
    if (bare.isEmpty() || !filenames::isRealFolder(bare))
        return nullptr;
    return std::unique_ptr<DropTarget>(new DropTarget(bare, false, std::move(environment)));
}

DropTarget::DropTarget(QByteArray folder, bool trash, VerbEnvironment environment)
    : m_folder(std::move(folder)), m_trash(trash), m_environment(std::move(environment))
{
}

unsigned DropTarget::chooseEffect(unsigned keyState, unsigned allowed, bool sameFileSystem)
{
    const bool ctrl = keyState & MK_CONTROL;
    const bool shift = keyState & MK_SHIFT;
    if ((ctrl && shift) || (keyState & MK_ALT))
        return allowed & DROPEFFECT_LINK;
    if (ctrl)
        return allowed & DROPEFFECT_COPY;
    if (shift)
        return allowed & DROPEFFECT_MOVE;
    // No key asks: what the source allows, the file systems deciding first.
    const unsigned preferred = sameFileSystem ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    const unsigned other = sameFileSystem ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (allowed & preferred)
        return preferred;
    return allowed & other;
}

bool DropTarget::readSources(const QMimeData* data)
{
    m_sources = filemime::read(data).localPaths;
    if (m_sources.isEmpty())
        return false;
    // Nothing from outside the administrator's root (any program can start a drag).
    m_outsideRoot = objectsOutsideRoot(m_environment, m_sources);
    if (!m_outsideRoot.isEmpty())
        return false;
    if (m_trash)
        return true;
    // Never into a dragged folder or below it.
    const QByteArray target = filenames::resolvedPath(m_folder);
    for (const QByteArray& source : std::as_const(m_sources)) {
        if (filenames::isRealFolder(source) && filenames::isSameOrInside(target, filenames::resolvedPath(source)))
            return false;
    }
    // A move of objects that are all in this folder already would do nothing.
    // The walk stops at the first one elsewhere; one folder's objects resolve
    // their folder once.
    QByteArray sharedParent;
    m_allHere = std::all_of(m_sources.cbegin(), m_sources.cend(), [&](const QByteArray& source) {
        const QByteArray parent = filenames::parentPath(filenames::withoutTrailingSlash(source));
        if (!sharedParent.isNull() && parent == sharedParent)
            return true;
        sharedParent = parent;
        return filenames::resolvedPath(parent) == target;
    });
    // Asked once per entry, not on every move of the cursor.
    m_writable = ::access(m_folder.constData(), W_OK | X_OK) == 0;
    struct stat source {};
    struct stat folder {};
    m_sameFileSystem = ::lstat(m_sources.first().constData(), &source) == 0
        && ::stat(m_folder.constData(), &folder) == 0 && source.st_dev == folder.st_dev;
    return true;
}

unsigned DropTarget::effectFor(unsigned keyState, unsigned allowed) const
{
    if (m_sources.isEmpty())
        return DROPEFFECT_NONE;
    if (m_trash)
        return allowed & DROPEFFECT_MOVE;
    if (!m_writable)
        return DROPEFFECT_NONE; // a place the user cannot write takes nothing
    const unsigned effect = chooseEffect(keyState, allowed, m_sameFileSystem);
    // Refused rather than accepted and done as nothing, so that the pointer
    // says so over the folder the objects came from (a folder dragged from
    // the tree over the list's background). A right-button drag still gets
    // its menu there, which may copy.
    if (effect == DROPEFFECT_MOVE && m_allHere && !(keyState & MK_RBUTTON))
        return DROPEFFECT_NONE;
    return effect;
}

HRESULT DropTarget::dragEnter(const QMimeData* data, unsigned keyState, QPoint point, unsigned& effect)
{
    m_allowed = effect;
    if (!readSources(data)) {
        m_sources.clear();
        effect = DROPEFFECT_NONE;
        return S_FALSE;
    }
    return dragOver(keyState, point, effect);
}

HRESULT DropTarget::dragOver(unsigned keyState, QPoint, unsigned& effect)
{
    m_lastKeyState = keyState;
    effect = effectFor(keyState, m_allowed);
    return S_OK;
}

void DropTarget::dragLeave()
{
    m_sources.clear();
    m_lastKeyState = 0;
}

unsigned DropTarget::askEffect(QPoint point, unsigned allowed) const
{
    QMenu menu(m_environment.owner.data());
    struct Choice {
        const char16_t* caption;
        unsigned effect;
    };
    const Choice choices[] = {{u"Копировать сюда", DROPEFFECT_COPY},
                              {u"Переместить сюда", DROPEFFECT_MOVE},
                              {u"Создать ссылку здесь", DROPEFFECT_LINK}};
    for (const Choice& choice : choices) {
        QAction* action = menu.addAction(QString::fromUtf16(choice.caption));
        action->setData(choice.effect);
        action->setEnabled(allowed & choice.effect);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Отмена"))->setData(DROPEFFECT_NONE);
    QAction* chosen = PopupMenu::exec(menu, point);
    return chosen ? chosen->data().toUInt() : DROPEFFECT_NONE;
}

HRESULT DropTarget::drop(const QMimeData* data, unsigned keyState, QPoint point, unsigned& effect,
                         VerbOutcome* outcome)
{
    if (outcome)
        *outcome = VerbOutcome{};
    const unsigned allowed = effect;
    m_allowed = allowed;
    const unsigned buttons = m_lastKeyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (!m_environment.rootPin.holds()) {
        MessageBox::error(m_environment.owner.data(), QStringLiteral("Перетаскивание"),
                          m_environment.rootPin.unavailableMessage());
        dragLeave();
        effect = DROPEFFECT_NONE;
        return S_OK;
    }
    if (!readSources(data)) {
        if (!m_outsideRoot.isEmpty())
            MessageBox::error(m_environment.owner.data(), QStringLiteral("Перетаскивание"), outsideRootMessage(m_outsideRoot));
        dragLeave();
        effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // A right-button drag asks what to do.
    const bool ask = ((keyState | buttons) & MK_RBUTTON) && !m_trash;
    const unsigned offered = effectFor(MK_RBUTTON, allowed) ? allowed : 0;
    const unsigned chosenByKeys = effectFor(keyState, allowed);
    QList<QByteArray> sources = m_sources;
    dragLeave();
    if (ask && DragSource::isRunning()) {
        // A drop of this program's own drag runs inside that drag, which
        // still holds the pointer: a menu opened now would get no input.
        // It opens when the drag has ended, and the drag reports nothing
        // (the change registry tells both panes what the chosen command did).
        DragSource::whenDone([target = std::make_shared<DropTarget>(*this), point, offered, sources] {
            target->run(target->askEffect(point, offered), sources, nullptr);
        });
        effect = DROPEFFECT_NONE;
        return S_OK;
    }
    effect = run(ask ? askEffect(point, offered) : chosenByKeys, sources, outcome);
    return S_OK;
}

unsigned DropTarget::run(unsigned chosen, QList<QByteArray> sources, VerbOutcome* outcome) const
{
    if (chosen == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    FileOperationRequest request;
    request.destination = m_folder;
    if (m_trash) {
        request.kind = FileOperationKind::Trash;
    } else if (chosen == DROPEFFECT_LINK) {
        request.kind = FileOperationKind::Link;
    } else if (chosen == DROPEFFECT_MOVE) {
        request.kind = FileOperationKind::Move;
        // Objects moved where they already are stay.
        const QByteArray target = filenames::resolvedPath(m_folder);
        sources.removeIf([&target](const QByteArray& source) { return isIn(source, target); });
    } else {
        request.kind = FileOperationKind::Copy;
    }
    request.sources = sources;
    request.allowedRoot = m_environment.allowedRoot;
    request.rootHandle = m_environment.rootHandle;
    if (sources.isEmpty())
        return DROPEFFECT_NONE;
    DialogRunOptions options;
    options.changes = m_environment.changes;
    options.fileSystem = m_environment.fileSystem;
    options.homeTrash = m_environment.homeTrash;
    options.progressDelayMs = m_environment.progressDelayMs;
    const FileOperationResult result = runFileOperationWithDialogs(m_environment.owner.data(), request, options);
    if (m_environment.undo)
        m_environment.undo->record(request, result);
    const bool didSomething = result.outcome == FileOperationOutcome::Done || !result.resultPaths.isEmpty();
    if (outcome) {
        outcome->result = didSomething ? S_OK : E_FAIL;
        outcome->operationRan = true;
        outcome->kind = request.kind;
        outcome->sources = request.sources;
        outcome->destination = request.destination;
        outcome->operation = result;
    }
    return didSomething ? chosen : DROPEFFECT_NONE;
}

} // namespace platform
