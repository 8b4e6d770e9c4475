#pragma once

#include "platform/dragdrop/DragSource.h"
#include "platform/dragdrop/DragTypes.h"
#include "views/common/ShellViewTypes.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

// What the list and the tree share in drag and drop: the button a drag
// started with, the clock the auto-scroll and auto-expand delays run on,
// the operations a finished drag or drop reports, and Qt's drag events
// handed to a pane's DragEnter/DragOver/Drop in the platform's terms.

// The platform's button flag (MK_*) for a pane's button number
// (0 left, 1 right, 2 middle).
unsigned DragButtonFlag(int Button);
// A pane's button number for a mouse button that starts a drag.
int DragButtonNumber(Qt::MouseButton Button);

// Milliseconds for comparing drag delays.
qint64 DragTickCount();

// First (sopDrag or sopDrop) with sopCopy or sopMove for the effect; a
// moving drag also reports sopRemove, its objects having left.
TZibShellOperations DragDropOperations(TZibShellOperation First, unsigned Effect);

// What the drag allows here: Qt's possible actions, or, for a drag of this
// program (offered to other programs as a copy only under a root), all it
// allows inside.
inline unsigned PossibleEffects(const QDropEvent& Event)
{
    return platform::DragSource::effectsAllowed(static_cast<unsigned>(int(Event.possibleActions())), Event.source());
}

inline unsigned KeyStateOf(const QDropEvent& Event)
{
    return platform::keyStateOf(Event.buttons(), Event.modifiers());
}

// What a drop here would do, in the status bar while the drag hovers:
// "Переместить в «…»", "Копировать в «…»", "Создать ярлык в «…»" (the rule
// — move on the same file system, copy onto another — is then seen before
// the button is let go); nothing for a refused drop. The pointer of this
// program's own drag carries the same effect's badge (ForwardDragEnter and
// ForwardDragMove); ClearDropHint, when the drag leaves a pane or drops,
// gives it back the copy's badge that other programs are offered.
void ShowDropHint(unsigned Effect, const QString& FolderName);
void ClearDropHint();

// Every drag is followed, so that items or nodes under it can still take it.
template <class Pane>
void ForwardDragEnter(Pane& Target, QDragEnterEvent* Event)
{
    const QPoint point = Event->position().toPoint();
    unsigned effect = PossibleEffects(*Event);
    Target.DragEnter(Event->mimeData(), KeyStateOf(*Event), point, effect);
    Event->accept();
    effect = PossibleEffects(*Event);
    Target.DragOver(KeyStateOf(*Event), point, effect);
    Event->setDropAction(Qt::DropAction(int(effect)));
    ShowDropHint(effect, Target.DropTargetName());
    platform::DragSource::showInsideEffect(effect, Event->source());
}

template <class Pane>
void ForwardDragMove(Pane& Target, QDragMoveEvent* Event)
{
    unsigned effect = PossibleEffects(*Event);
    Target.DragOver(KeyStateOf(*Event), Event->position().toPoint(), effect);
    Event->setDropAction(Qt::DropAction(int(effect)));
    Event->setAccepted(effect != platform::DROPEFFECT_NONE);
    ShowDropHint(effect, Target.DropTargetName());
    platform::DragSource::showInsideEffect(effect, Event->source());
}

template <class Pane>
void ForwardDrop(Pane& Target, QDropEvent* Event)
{
    unsigned effect = PossibleEffects(*Event);
    ClearDropHint();
    Target.Drop(Event->mimeData(), KeyStateOf(*Event), Event->position().toPoint(), effect);
    // Qt turns an effect it did not offer into its default; this program's
    // own drag hears the real one.
    platform::DragSource::noteInsideDrop(effect, Event->source());
    Event->setDropAction(Qt::DropAction(int(effect)));
    Event->setAccepted(effect != platform::DROPEFFECT_NONE);
}
