// The tree in drag and drop: a drag of one node's folder (never the
// top-level node) to any file manager or pane, and drops onto its nodes,
// each carried out by the drop target of the folder under the cursor.
#include "views/tree/ZibShellTree.h"

#include "platform/dragdrop/DragSource.h"
#include "shell/DroppedFiles.h"
#include "shell/ShellScout.h"
#include "views/common/DragScroll.h"
#include "views/common/PaneDragDrop.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>

using platform::TreeNode;

void TZibShellTree::SetOleDragDrop(bool Value)
{
    FOleDragDrop = Value;
    setDropTarget(Value);
}

void TZibShellTree::ForgetDragNode(const TreeNode& Node)
{
    if (FDropNode == &Node) {
        FDropNode = nullptr;
        if (FNodeTarget)
            FNodeTarget->dragLeave();
        FNodeTarget.reset();
    }
    if (FDragNode == &Node)
        FDragNode = nullptr;
}

// ---- As a source -----------------------------------------------------------------

void TZibShellTree::beginDrag(Qt::MouseButton Button)
{
    // The pressed node: a press that turns into a drag selects nothing.
    TreeNode* node = dragOrigin() ? dragOrigin() : selected();
    if (FOleDragDrop)
        DragNode(node, Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0);
}

void TZibShellTree::DragNode(TreeNode* Node, int Button)
{
    FDragNode = Node;
    // Top-level nodes are never dragged: the root stays where it is.
    if (FDragNode && FDragNode->parent())
        BeginOleDrag(Button);
    FDragNode = nullptr;
}

void TZibShellTree::BeginOleDrag(int Button)
{
    // A node whose folder went since it was listed is not dragged.
    if (!FDragNode || !SelectObject(*FDragNode))
        return;
    const unsigned allowed = FBrowser->GetAttributes(7) & 7;
    QByteArray path;
    const IdListPtr object = FBrowser->GetObjectIDList();
    const bool hasData = FBrowser->ShellFolder() && FBrowser->ShellFolder()->contentPathOf(object.get(), path);
    unsigned effect = platform::DROPEFFECT_NONE;
    FDragButton = DragButtonFlag(Button);
    // With a root, other programs are offered a copy only (moves stay for drops here).
    const bool confined = !TShellScout::VerbEnvironmentFor(this).allowedRoot.isEmpty();
    if (hasData)
        effect = platform::DragSource::exec(this, {path}, allowed, platform::DROPEFFECT_MOVE, confined);
    FDragButton = 0;
    // What the drag moved away leaves the tree with the change registry's refresh.
    if (effect != platform::DROPEFFECT_NONE)
        DoOperation(DragDropOperations(sopDrag, effect), {QFile::decodeName(path)}, QString());
}

// ---- As a target ---------------------------------------------------------------------

platform::HRESULT TZibShellTree::DragEnter(const QMimeData* Data, unsigned, QPoint, unsigned& Effect)
{
    Effect = platform::DROPEFFECT_NONE;
    FDragData = Data;
    FLastEffect = platform::DROPEFFECT_NONE;
    FScrollTick = DragTickCount();
    return platform::S_OK;
}

platform::HRESULT TZibShellTree::DragOver(unsigned KeyState, QPoint Point, unsigned& Effect)
{
    FDragHover.moved(KeyState, Point, Effect);
    if (isReadOnly()) {
        Effect = platform::DROPEFFECT_NONE;
        return platform::S_OK;
    }
    if (CreateLinkOnDrop)
        KeyState |= platform::MK_ALT;
    const unsigned allowed = Effect;
    // The whole row is the node's, beside its text too, as a tree
    // highlights a row on hover and a screen reader reports it.
    TreeNode* node = rowAt(Point);
    if (node != FDropNode) {
        beginUpdate();
        if (FDropNode)
            FDropNode->setDropHighlighted(false);
        if (FNodeTarget)
            FNodeTarget->dragLeave();
        FNodeTarget.reset();
        FDropNode = node;
        if (node && ItemOf(node)) {
            // A node whose folder went since it was listed takes nothing.
            if (SelectObject(*node)) {
                const IdListPtr object = FBrowser->GetObjectIDList();
                FNodeTarget = platform::DropTarget::create(FBrowser->SharedFolder(), object.get(),
                                                           TShellScout::VerbEnvironmentFor(this));
                unsigned entered = allowed;
                if (FNodeTarget && FNodeTarget->dragEnter(FDragData, KeyState, Point, entered) != platform::S_OK)
                    FNodeTarget.reset();
            }
            node->setDropHighlighted(true);
        }
        FExpandTick = DragTickCount();
        endUpdate();
    }
    if (DragTickCount() > FScrollTick + DragScrollInterval) {
        AutoScroll(*this, Point);
        FScrollTick = DragTickCount();
    }
    if (FDropNode && DragTickCount() > FExpandTick + DragExpandDelay && !FDropNode->isExpanded())
        expand(*FDropNode);
    Effect = allowed;
    if (FNodeTarget)
        FNodeTarget->dragOver(KeyState, Point, Effect);
    else
        Effect = platform::DROPEFFECT_NONE;
    FLastEffect = Effect;
    return platform::S_OK;
}

QString TZibShellTree::DropTargetName() const
{
    return FDropNode ? FDropNode->text() : QString();
}

void TZibShellTree::DragLeave()
{
    ClearDropHint();
    FDragHover.stop();
    if (FDropNode)
        FDropNode->setDropHighlighted(false);
    FDragData = nullptr;
    if (FNodeTarget)
        FNodeTarget->dragLeave();
    FNodeTarget.reset();
    FDropNode = nullptr;
}

platform::HRESULT TZibShellTree::Drop(const QMimeData* Data, unsigned KeyState, QPoint Point, unsigned& Effect)
{
    // No replayed drag may change the target while the drop (and its menu) runs.
    FDragHover.stop();
    if (CreateLinkOnDrop)
        KeyState |= platform::MK_ALT;
    const QString destination = FDropNode ? GetNodePath(FDropNode) : QString();
    const platform::HRESULT result = DropOn(FNodeTarget.get(), Data, KeyState, Point, Effect, isReadOnly(), destination);
    DragLeave();
    return result;
}

// ---- Qt's drag events --------------------------------------------------------------------

void TZibShellTree::dragEnterEvent(QDragEnterEvent* Event)
{
    ForwardDragEnter(*this, Event);
}

void TZibShellTree::dragMoveEvent(QDragMoveEvent* Event)
{
    ForwardDragMove(*this, Event);
}

void TZibShellTree::dragLeaveEvent(QDragLeaveEvent*)
{
    DragLeave();
}

void TZibShellTree::dropEvent(QDropEvent* Event)
{
    ForwardDrop(*this, Event);
}
