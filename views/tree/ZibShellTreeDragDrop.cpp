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

void TZibShellTree::ForgetDragNode(const TreeNode& Node)
{
    FDrop.forget(Node);
    if (FDragNode == &Node)
        FDragNode = nullptr;
}

// ---- As a source -----------------------------------------------------------------

void TZibShellTree::beginDrag(Qt::MouseButton Button)
{
    // The pressed node: a press that turns into a drag selects nothing.
    TreeNode* node = dragOrigin() ? dragOrigin() : selected();
    if (OleDragDrop())
        DragNode(node, DragButtonNumber(Button));
}

void TZibShellTree::DragNode(TreeNode* Node, int Button)
{
    FDragNode = Node;
    // Top-level nodes are never dragged: the root stays where it is. A node
    // whose folder went since it was listed is not dragged either.
    if (FDragNode && FDragNode->parent() && SelectObject(*FDragNode)) {
        const unsigned allowed = FBrowser->GetAttributes(7) & 7;
        QByteArray path;
        const IdListPtr object = FBrowser->GetObjectIDList();
        // What the drag moved away leaves the tree with the change registry's refresh.
        if (FBrowser->ShellFolder() && FBrowser->ShellFolder()->contentPathOf(object.get(), path))
            DragObjects({path}, allowed, Button);
    }
    FDragNode = nullptr;
}
