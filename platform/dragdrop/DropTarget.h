#pragma once

#include "platform/dragdrop/DragTypes.h"
#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/verbs/VerbEnvironment.h"
#include "platform/verbs/VerbOutcome.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QStringList>

#include <memory>

class QMimeData;

namespace platform {

// The drop target of one folder object: decides what a drop does and does
// it through the file operations. Only real folders with a path and the
// Trash take drops: files, programs and shortcuts offer none, so a drop
// never writes where a shortcut leads and never runs a program.
//
// The effect is decided as a Linux desktop does: within one file system
// move, across file systems copy; Ctrl copies, Shift moves, Ctrl+Shift or
// Alt links; a right-button drag asks with a menu ("Копировать сюда",
// "Переместить сюда", "Создать ссылку здесь", "Отмена"), which for a drag
// of this program opens once that drag has ended. The Trash takes
// drops as moves into the Trash. Effects the source does not allow are
// never chosen. With an administrator's root in the environment, data
// naming any object outside it is refused.
class DropTarget {
public:
    // Null when `item` (relative to `folder`; null: the folder itself) takes no drops.
    static std::unique_ptr<DropTarget> create(std::shared_ptr<ShellFolder> folder, const IdList* item,
                                              VerbEnvironment environment);
    // The same for a file-system folder given by its path.
    static std::unique_ptr<DropTarget> forFolderPath(const QByteArray& folder, VerbEnvironment environment);

    // `effect` comes in as the effects the source allows and goes out as
    // the effect a drop here would have. S_OK when the data can be dropped here.
    HRESULT dragEnter(const QMimeData* data, unsigned keyState, QPoint point, unsigned& effect);
    HRESULT dragOver(unsigned keyState, QPoint point, unsigned& effect);
    void dragLeave();
    // Does the drop; `effect` goes out as what was done (DROPEFFECT_NONE
    // for nothing) and `outcome`, when given, as the file operation the drop
    // ran with the typed result it got back (what was made, what from) —
    // empty when none ran, or when the drop's menu waits for the end of
    // this program's own drag.
    HRESULT drop(const QMimeData* data, unsigned keyState, QPoint point, unsigned& effect,
                 VerbOutcome* outcome = nullptr);

    const QByteArray& folderPath() const { return m_folder; }
    bool isTrash() const { return m_trash; }

    // The effect of a drop with `keyState` when the source allows `allowed`.
    static unsigned chooseEffect(unsigned keyState, unsigned allowed, bool sameFileSystem);

private:
    DropTarget(QByteArray folder, bool trash, VerbEnvironment environment);
    unsigned effectFor(unsigned keyState, unsigned allowed) const;
    unsigned askEffect(QPoint point, unsigned allowed) const;
    // Carries out a drop of `sources` with the chosen effect; what was done
    // (the operation and its result into `outcome`, when given).
    unsigned run(unsigned chosen, QList<QByteArray> sources, VerbOutcome* outcome) const;
    bool readSources(const QMimeData* data);

    QByteArray m_folder; // empty for the Trash
    bool m_trash = false;
    VerbEnvironment m_environment;
    QList<QByteArray> m_sources; // the local files of the data over this target
    QStringList m_outsideRoot;   // those of them outside the administrator's root: refused
    bool m_writable = false;       // the folder takes new objects (read with the sources)
    bool m_sameFileSystem = false; // the first source is on the folder's file system
    bool m_allHere = false;        // every source lies in the folder already
    unsigned m_allowed = 0;
    unsigned m_lastKeyState = 0;
};

} // namespace platform
