/*
 * Finds a child node by the bytes of its item list, and at the desktop also by the folder's
 * comparison. Find fills a node's table on the first question and answers later ones from it, so
 * child pointers in it hold only until the children change.
 */
#include "views/tree/TreeChildIndex.h"

#include "platform/widgets/TreeNode.h"
#include "views/tree/ZibShellTreeItem.h"

namespace {

const TZibShellTreeItem* RecordOf(const platform::TreeNode* node)
{
    return node ? node->dataAs<TZibShellTreeItem>() : nullptr;
}

// The bytes of a list without copying them (valid while the list lives).
QByteArray BytesOf(PCItemIDList list)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(list), static_cast<qsizetype>(GetPidlSize(list)));
}

} // namespace

platform::TreeNode* FindChildComparing(const platform::TreeNode& Node, PCItemIDList Item)
{
    for (platform::TreeNode* child = Node.firstChild(); child && Item; child = child->nextSibling()) {
        const TZibShellTreeItem* record = RecordOf(child);
        if (!record || !record->ParentFolder)
            continue;
        // A failed comparison counts as no match, so the walk goes on to the next child.
        const platform::HRESULT hr = record->ParentFolder->compareIds(0, Item, record->RelativeIDList.get());
        if (platform::SUCCEEDED(hr) && platform::compareOrder(hr) == 0)
            return child;
    }
    return nullptr;
}

platform::TreeNode* TreeChildIndex::Find(platform::TreeNode& Node, PCItemIDList Item)
{
    if (!Item)
        return nullptr;
    auto known = FChildren.find(&Node);
    if (known == FChildren.end()) {
        QHash<QByteArray, platform::TreeNode*> children;
        children.reserve(Node.childCount());
        for (platform::TreeNode* child = Node.firstChild(); child; child = child->nextSibling()) {
            if (const TZibShellTreeItem* record = RecordOf(child); record && record->RelativeIDList) {
                // These bytes are borrowed and serve only for the lookup; the inserted key is a
                // deep copy, so the table doesn't depend on the record's list staying alive.
                const QByteArray bytes = BytesOf(record->RelativeIDList.get());
                if (!children.contains(bytes)) // the first of equal children, as a walk finds it
                    children.insert(QByteArray(bytes.constData(), bytes.size()), child);
            }
        }
        known = FChildren.emplace(&Node, std::move(children)).first;
    }
    if (platform::TreeNode* hit = known->second.value(BytesOf(Item)))
        return hit;
    const TZibShellTreeItem* record = RecordOf(&Node);
    // The desktop is the node whose record has no parent and whose list has zero items. A tree
    // rooted at another folder has items in its top list, so a miss there costs no walk.
    const bool atTheDesktop = record && !record->Parent && record->RelativeIDList && GetPidlItemCount(record->RelativeIDList.get()) == 0;
    return atTheDesktop ? FindChildComparing(Node, Item) : nullptr;
}
