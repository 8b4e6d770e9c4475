/*
 * Puts a single-selection QTreeView over a TreeModel and turns what the view and the model report
 * into overridable hooks and signals. Opening and closing meet in viewExpanded and viewCollapsed:
 * expand and collapse ask the hook first and mark the node approved, while a click or key arrives
 * there unapproved, is asked about then, and is undone if refused. The selection lives in the
 * selection model; currentMoved ties it to the current node and reports changes. A hook may delete
 * the node it is asked about, so these paths hold a persistent index across the call.
 */
#include "platform/widgets/TreeControl.h"

#include "platform/widgets/ImageList.h"
#include "platform/widgets/ItemDelegate.h"
#include "platform/widgets/ItemViews.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace platform {

// Members are initialised in the order the header declares them, so m_model must stay declared
// before m_selection, which is built on it.
TreeControl::TreeControl(QWidget* parent)
    : ItemControl(parent)
    , m_model(new TreeModel(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_delegate(new ItemDelegate(this))
    , m_view(new HostedTreeView(*this, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_model->fillNode = [this](TreeNode& node) { loadNodeInfo(node); };
    // Both pointers are compared with nodes later. Left dangling, they could match a new node
    // allocated at the same address, which would then skip its selection report or its canExpand
    // question.
    m_model->nodeDeleting = [this](TreeNode& node) {
        if (m_reported == &node)
            m_reported = nullptr;
        if (m_approved == &node)
            m_approved = nullptr;
        deleting(node);
    };
    m_model->nodeChanged = [this](TreeNode& node, ItemChange change) { emit nodeChanged(&node, change); };
    m_model->editFinished = [this](TreeNode& node, QString& text) { return edited(node, text); };
    m_model->buttonChanged = [this](TreeNode&) { m_view->relayout(); };
    // Requests made through the model take the same route as the public calls, so the hooks are
    // asked for these too.
    m_model->expansionRequested = [this](TreeNode& node, bool open) { return open ? expand(node) : collapse(node); };
    m_model->isNodeSelected = [this](const TreeNode& node) { return selected() == &node; };

    attachView(m_view, m_model, m_selection);
    m_view->setItemDelegate(m_delegate);
    m_view->setHeaderHidden(true);
    // The view then measures one row and uses its height for all of them, which keeps big trees
    // fast but requires every row to be equally high.
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAnimated(false);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setTreeClicks(true);
    m_view->setIconSize(QSize(16, 16));
    setFocusProxy(m_view); // one stop of the tab chain: the view

    connect(m_view, &QTreeView::expanded, this, &TreeControl::viewExpanded);
    connect(m_view, &QTreeView::collapsed, this, &TreeControl::viewCollapsed);
    connect(m_selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentMoved(current); });
    // Also needed for its side effect: it switches off the edit triggers a QTreeView has by
    // default.
    setReadOnly(false);
}

// Order matters. The hooks and signals are cut first, so that taking the view down cannot call
// back into a half-destroyed control. The view is then deleted by hand while the model, selection
// model and delegate it uses still exist; as children of this control, those go only in the base
// destructors.
TreeControl::~TreeControl()
{
    m_model->releaseControl();
    disconnect(m_selection, nullptr, this, nullptr);
    disconnect(m_view, nullptr, this, nullptr);
    delete m_view;
}

TreeNode& TreeControl::addNode(TreeNode* parent, const QString& text)
{
    const int end = parent ? parent->childCount() : topLevelCount();
    return m_model->insert(parent, end, text);
}

TreeNode& TreeControl::insertNode(TreeNode* parent, int position, const QString& text)
{
    return m_model->insert(parent, position, text);
}

void TreeControl::sortTopLevel(const TreeNode::Compare& compare, bool recurse)
{
    m_model->sortChildren(nullptr, compare, recurse);
}

// Calls nest, and only the outermost pair touches the viewport: two begins need two ends before
// drawing resumes. Only painting stops; changes to the model still reach the view at once.
void TreeControl::beginUpdate()
{
    if (m_updateDepth++ == 0)
        m_view->viewport()->setUpdatesEnabled(false);
}

void TreeControl::endUpdate()
{
    // An end without a begin is ignored, so the depth never drops below zero.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    m_view->viewport()->setUpdatesEnabled(true);
    m_view->viewport()->update();
}

// Walks the whole tree on each call, so the cost grows with the number of nodes; avoid it inside
// loops.
int TreeControl::nodeCount() const
{
    int count = 0;
    for (const TreeNode* node = nextNode(nullptr); node; node = nextNode(node))
        ++count;
    return count;
}

TreeNode* TreeControl::nextNode(const TreeNode* node) const
{
    if (!node)
        return firstNode();
    if (node->childCount() > 0)
        return node->firstChild();
    // A node without children continues with its own next sibling, else with that of the nearest
    // ancestor having one. With A holding A1 and A2, followed by B, the walk goes A, A1, A2, then
    // up to A and on to B.
    for (const TreeNode* up = node; up; up = up->parent()) {
        if (TreeNode* next = up->nextSibling())
            return next;
    }
    return nullptr;
}

bool TreeControl::expand(TreeNode& node)
{
    if (node.isExpanded())
        return true;
    // Taken before the hook runs: canExpand may insert or delete nodes, and after a deletion only
    // this index can tell that `node` is gone.
    const QPersistentModelIndex index(m_model->indexOf(node));
    if (!canExpand(node))
        return false;
    if (!index.isValid())
        return false; // the hook deleted the node
    // The view emits expanded from within expand(), and viewExpanded sees this mark and does not
    // ask the hook a second time.
    m_approved = &node;
    m_view->expand(index);
    m_approved = nullptr;
    return true;
}

bool TreeControl::collapse(TreeNode& node)
{
    if (!node.isExpanded())
        return true;
    const QPersistentModelIndex index(m_model->indexOf(node));
    if (!canCollapse(node))
        return false;
    if (!index.isValid())
        return false;
    m_approved = &node;
    m_view->collapse(index);
    m_approved = nullptr;
    return true;
}

void TreeControl::viewExpanded(const QModelIndex& index)
{
    TreeNode* node = TreeModel::nodeOf(index);
    if (!node || m_undoing)
        return;
    if (node != m_approved) {
        // Opened by the user (button, keys, double click): ask now; nothing
        // has been drawn open yet, so the children appear with the opening.
        const QPersistentModelIndex kept(index);
        if (!canExpand(*node)) {
            if (kept.isValid()) {
                // Collapsing again makes the view emit collapsed; the flag has viewCollapsed
                // ignore that, so canCollapse is not asked and no signal goes out for a node that
                // never counted as open.
                m_undoing = true;
                m_view->collapse(kept);
                m_undoing = false;
            }
            return;
        }
        if (!kept.isValid())
            return;
    }
    // The record is marked before the signal, so receivers already see the node as expanded.
    TreeModel::markExpanded(*node, true);
    emit expanded(node);
}

// The mirror of viewExpanded: a refused closing is undone by expanding again, with the record
// still marked as expanded throughout.
void TreeControl::viewCollapsed(const QModelIndex& index)
{
    TreeNode* node = TreeModel::nodeOf(index);
    if (!node || m_undoing)
        return;
    if (node != m_approved) {
        const QPersistentModelIndex kept(index);
        if (!canCollapse(*node)) {
            if (kept.isValid()) {
                m_undoing = true;
                m_view->expand(kept);
                m_undoing = false;
            }
            return;
        }
        if (!kept.isValid())
            return;
    }
    TreeModel::markExpanded(*node, false);
    emit collapsed(node);
}

void TreeControl::makeVisible(TreeNode& node)
{
    std::vector<TreeNode*> ancestors;
    for (TreeNode* up = node.parent(); up; up = up->parent())
        ancestors.push_back(up);
    // From the outermost ancestor inwards, so each node is opened inside a parent that has already
    // been asked.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        expand(**it);
    const QModelIndex index = m_model->indexOf(node);
    if (index.isValid())
        m_view->scrollTo(index);
}

TreeNode* TreeControl::selected() const
{
    const QModelIndex current = m_selection->currentIndex();
    // A selection model can have a current index that is not selected, so both are required.
    if (!current.isValid() || !m_selection->isSelected(current))
        return nullptr;
    return TreeModel::nodeOf(current);
}

TreeNode* TreeControl::dragOrigin() const
{
    return TreeModel::nodeOf(m_view->dragOrigin());
}

void TreeControl::setSelected(TreeNode* node)
{
    if (!node) {
        // Clears the current index as well as the selection, so currentMoved runs with an invalid
        // index and reports nullptr.
        m_selection->clear();
        return;
    }
    m_selection->setCurrentIndex(m_model->indexOf(*node), QItemSelectionModel::ClearAndSelect);
}

void TreeControl::currentMoved(const QModelIndex& current)
{
    // Single selection: the selected node is the current one, also when the
    // view moves the current node because the old one was deleted.
    if (current.isValid() && !m_selection->isSelected(current))
        m_selection->select(current, QItemSelectionModel::ClearAndSelect);
    TreeNode* node = TreeModel::nodeOf(current);
    if (node == m_reported)
        return;
    m_reported = node;
    change(node);
}

void TreeControl::setImages(ImageList* images)
{
    followImages(m_images, images, [this] { m_view->viewport()->update(); });
    m_delegate->setImages(images);
    if (images)
        m_view->setIconSize(images->iconSize());
    // Images affect the size of the items, so a repaint alone would leave the old geometry in
    // place.
    m_view->doItemsLayout();
}

void TreeControl::setStateImages(ImageList* images)
{
    followImages(m_stateImages, images, [this] { m_view->viewport()->update(); });
    m_delegate->setStateImages(images);
    m_view->doItemsLayout();
}

void TreeControl::setShowRoot(bool on)
{
    m_view->setRootIsDecorated(on);
}

bool TreeControl::showRoot() const
{
    return m_view->rootIsDecorated();
}

void TreeControl::setIndent(int pixels)
{
    m_view->setIndentation(pixels);
}

int TreeControl::indent() const
{
    return m_view->indentation();
}

void TreeControl::setReadOnly(bool on)
{
    // Read by the default canEdit when an edit is about to start; an editor already open is not
    // closed.
    m_readOnly = on;
    // No click starts an edit in a folder tree, read-only or not: a second,
    // slow click on the selected folder is how a visitor opens it again, and
    // an editor appearing under the mouse renames the folder by accident.
    // editText (F2, the menu's command) starts one; canEdit decides.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool TreeControl::editText(TreeNode& node, EditSelection selection)
{
    const QModelIndex index = m_model->indexOf(node);
    if (!index.isValid())
        return false;
    m_view->scrollTo(index);
    const bool started = m_view->startEdit(index);
    if (started)
        selectInOpenEditor(*m_view, selection);
    return started;
}

bool TreeControl::isEditing() const
{
    return m_view->isEditing();
}

QStyleOptionViewItem TreeControl::optionFor(const QModelIndex& index) const
{
    return m_view->itemOption(index);
}

// Left of the item's rectangle lie the indent and, in the last step of it, the button. With an
// indentation of 20 and an item starting at x = 40, 20 to 39 is the button and 0 to 19 the indent.
// Top-level nodes have a button only while the root is decorated. A point beside the text still
// returns the node, with the part Nowhere.
TreeHit TreeControl::hitTest(QPoint pos) const
{
    const QPoint inViewport = m_view->viewport()->mapFrom(this, pos);
    const QModelIndex index = m_view->indexAt(inViewport);
    TreeNode* node = TreeModel::nodeOf(index);
    if (!node)
        return {};
    const QRect item = m_view->visualRect(index);
    if (inViewport.x() < item.left()) {
        const bool hasButton = m_model->hasChildren(index) && (node->parent() || m_view->rootIsDecorated());
        const bool onButton = inViewport.x() >= item.left() - m_view->indentation();
        return {node, hasButton && onButton ? ItemPart::Button : ItemPart::Indent};
    }
    const QStyleOptionViewItem option = optionFor(index);
    ItemPart part = m_delegate->partAt(option, index, inViewport);
    if (part == ItemPart::Label && inViewport.x() > m_delegate->geometry(option, index).label.right())
        part = ItemPart::Nowhere; // right of the text
    return {node, part};
}

TreeNode* TreeControl::nodeAt(QPoint pos) const
{
    const TreeHit hit = hitTest(pos);
    const bool onNode = hit.part == ItemPart::StateIcon || hit.part == ItemPart::Icon || hit.part == ItemPart::Label;
    return onNode ? hit.node : nullptr;
}

QRect TreeControl::nodeRect(const TreeNode& node, ItemRect kind) const
{
    const QModelIndex index = m_model->indexOf(node);
    if (!index.isValid())
        return {};
    QRect rect;
    if (kind == ItemRect::Bounds) {
        rect = m_view->visualRect(index);
        rect.setLeft(0);
        // QRect's right edge is inclusive: a viewport 200 pixels wide ends at 199.
        rect.setRight(m_view->viewport()->width() - 1);
    } else {
        rect = m_delegate->geometry(optionFor(index), index).part(kind);
    }
    // Back from viewport to control coordinates, the ones hitTest takes.
    return rect.translated(m_view->viewport()->mapTo(this, QPoint(0, 0)));
}

QAbstractItemView* TreeControl::activeView() const
{
    return m_view;
}

// Called by currentMoved; an override that does not call this version suppresses the signal.
void TreeControl::change(TreeNode* node)
{
    emit selectionChanged(node);
}

bool TreeControl::viewMayEdit(const QModelIndex& index)
{
    TreeNode* node = TreeModel::nodeOf(index);
    return node && canEdit(*node);
}

bool TreeControl::viewMousePressed(QMouseEvent& event)
{
    // Without right-click selection a right press leaves the selection alone
    // (the context menu request still follows).
    return event.button() == Qt::RightButton && !m_rightClickSelect;
}

} // namespace platform
