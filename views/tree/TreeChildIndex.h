#pragma once

#include "shell/ShellGlobals.h"

#include <QByteArray>
#include <QHash>

#include <unordered_map>

namespace platform {
class TreeNode;
}

// The child of a tree node that stands for an item of the node's folder,
// found by the folder's own comparison, one child after the other (a walk
// along one list needs nothing more).
platform::TreeNode* FindChildComparing(const platform::TreeNode& Node, PCItemIDList Item);

// The same question asked many times, as when a burst of changes is
// followed: each node's children are put in a hash of their item bytes the
// first time the node is asked about, so thousands of changes in a folder
// of thousands of children cost no search through the children per change.
// Below the desktop every object has exactly one list, so equal bytes are
// the only way two items are the same; at the desktop, where two roads may
// lead to one folder, the folder's comparison is asked when the bytes find
// nothing. Forget everything (clear) whenever children come or go.
class TreeChildIndex {
public:
    platform::TreeNode* Find(platform::TreeNode& Node, PCItemIDList Item);
    void Clear() { FChildren.clear(); }

private:
    std::unordered_map<const platform::TreeNode*, QHash<QByteArray, platform::TreeNode*>> FChildren;
};
