/*
 * Drives a tree widget through its public calls, its owner hooks and synthetic mouse and key
 * events, then compares what the node objects, the Qt model and view, and hit testing report.
 * Tests that need a ready tree build a Fixture, show it so that rows have geometry, install the
 * hooks, act, and read the outcome. Positions come from nodeRect in control coordinates and are
 * converted with inViewport before events go to the viewport. Hooks that return bool can refuse an
 * action, and several tests count their calls to prove that one gesture asks once. Rendering to an
 * image and the accessibility interface cover what a user sees or hears.
 */
#include "platform/widgets/ListControl.h"
#include "platform/widgets/TreeControl.h"
#include "tests/platform/widgets/HookedControls.h"
#include "tests/platform/widgets/WidgetTestHelpers.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using platform::ImageList;
using platform::ItemPart;
using platform::ItemRect;
using platform::TreeControl;
using platform::TreeNode;

namespace {

// The cast is unchecked, so it holds only while the tree's active view really is a QTreeView. It
// is needed for isExpanded, which QAbstractItemView does not offer.
QTreeView* viewOf(TreeControl& tree)
{
    return static_cast<QTreeView*>(tree.activeView());
}

// Translates a node into its model index by recording its row at each level up to the top, then
// descending from the invalid root index. For the fixture's "b" the rows are {0, 1}: row 0 at top
// level, then row 1 below it. The result is a plain QModelIndex, so ask again after rows are
// inserted, removed or sorted.
QModelIndex indexOf(TreeControl& tree, const TreeNode& node)
{
    QModelIndex index;
    std::vector<int> rows;
    // Walking upwards meets the innermost row first; inserting at the front leaves the outermost
    // row first, which is the order the descent needs.
    for (const TreeNode* up = &node; up; up = up->parent())
        rows.insert(rows.begin(), up->index());
    for (int row : rows)
        index = tree.activeView()->model()->index(row, 0, index);
    return index;
}

// Root "root" with folders "a" (button, no children yet) and "b".
struct Fixture {
    HookedTree tree;
    ImageList images{QSize(16, 16)};
    // The tree owns the nodes and these are plain pointers into it, so a test that deletes a node
    // must not use its pointer afterwards.
    TreeNode* root;
    TreeNode* a;
    TreeNode* b;

    Fixture()
    {
        // Two images make 0 and 1 usable as the normal and selected image index.
        fillImages(images, 2);
        tree.setImages(&images);
        tree.setShowRoot(true);
        root = &tree.addNode(nullptr, QStringLiteral("root"));
        a = &tree.addNode(root, QStringLiteral("a"));
        b = &tree.addNode(root, QStringLiteral("b"));
        // Declares children that do not exist yet: childCount() stays 0, but the node gets a
        // button and can be asked to expand.
        a->setHasChildren(true);
        // Runs before a test installs onExpanding, so opening the root does not appear in the call
        // counts, and "a" and "b" are already on screen once the tree is shown.
        root->expand();
    }
};

// Ways a user opens a node.
enum class Opening { Button, RightKey, DoubleClick, Method };

// The mouse ways need the node laid out on screen, so show the tree first. A failing ASSERT in
// here leaves only this helper; the calling test goes on and fails on its own checks.
void open(TreeControl& tree, TreeNode& node, Opening how)
{
    QWidget* viewport = tree.viewport();
    switch (how) {
    case Opening::Button: {
        const QRect row = tree.nodeRect(node, ItemRect::SelectBounds);
        // The button lies in the indent just left of the selectable part of the row. With a left
        // edge of 40 and an indent of 20, x is 40 - 10 - 2 = 28.
        const QPoint button(row.left() - tree.indent() / 2 - 2, row.center().y());
        // Checks the computed point first, so a changed layout is reported here and not as a click
        // that mysteriously did nothing.
        ASSERT_EQ(tree.hitTest(button).part, ItemPart::Button);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, inViewport(viewport, tree, button));
        break;
    }
    case Opening::RightKey:
        // The key acts on the view's current node, so the node has to be selected before Right can
        // open it.
        tree.setSelected(&node);
        QTest::keyClick(tree.activeView(), Qt::Key_Right);
        break;
    case Opening::DoubleClick: {
        // A real double click: press and release, then the double-click event.
        const QPoint onText = inViewport(viewport, tree, tree.nodeRect(node, ItemRect::Label).center());
        // The callers expect exactly one onExpanding call, so the single click must not open the
        // node by itself and the pair must not ask twice.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onText);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onText);
        break;
    }
    case Opening::Method:
        node.expand();
        break;
    }
}

} // namespace

// Builds root with children y and x, and deep below x. The checks cover links, numbering, walking
// order and the order in which nodes are reported as they go.
TEST(TreeControlNodes, StructureLevelsAndDeletion)
{
    HookedTree tree;
    int alive = 0;
    std::vector<QString> deleted;
    tree.onDeletion = [&](TreeNode& node) { deleted.push_back(node.text()); };
    TreeNode& root = tree.addNode(nullptr, QStringLiteral("root"));
    TreeNode& x = tree.addNode(&root, QStringLiteral("x"));
    // Inserting at position 0 puts y ahead of the x that was added earlier, so x moves from index
    // 0 to 1.
    TreeNode& y = tree.insertNode(&root, 0, QStringLiteral("y"));
    TreeNode& deep = tree.addNode(&x, QStringLiteral("deep"));
    // The unique_ptr passes the record to the node. The counter has to read 0 once the node's
    // subtree has been deleted.
    deep.setData(std::make_unique<CountedRecord>(alive));
    EXPECT_TRUE(root.hasChildren());
    EXPECT_EQ(root.firstChild(), &y);
    EXPECT_EQ(y.nextSibling(), &x);
    EXPECT_EQ(x.previousSibling(), &y);
    EXPECT_EQ(x.index(), 1);
    // Levels count from 0 at the top: root is 0, x is 1, deep is 2.
    EXPECT_EQ(deep.level(), 2);
    EXPECT_EQ(deep.parent(), &x);
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(tree.nodeCount(), 4);
    // nextNode walks depth first, parent before children: y, x, deep, then null at the end.
    // Nothing was expanded here, so the walk does not depend on what is open.
    EXPECT_EQ(tree.nextNode(&y), &x);
    EXPECT_EQ(tree.nextNode(&x), &deep);
    EXPECT_EQ(tree.nextNode(&deep), nullptr);

    // Takes the whole subtree along. x and deep are dangling references from here on, while y
    // stays valid and keeps index 0.
    tree.deleteNode(x);
    EXPECT_EQ(deleted, (std::vector<QString>{"deep", "x"})) << "children go first";
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(root.childCount(), 1);
    EXPECT_EQ(y.index(), 0);

    root.deleteChildren();
    EXPECT_EQ(root.childCount(), 0);
    // Deleting the children also withdraws the "has children" state, so no button is left behind.
    EXPECT_FALSE(root.hasChildren());
    tree.clear();
    EXPECT_EQ(tree.topLevelCount(), 0);
    // clear() reports its nodes through onDeletion too, and the hook can still read the text of
    // the node that is going.
    EXPECT_EQ(deleted.back(), QStringLiteral("root"));
}

TEST(TreeControlExpansion, ButtonShownBeforeChildrenExistAndGoneWhenNoneCame)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    EXPECT_EQ(f.a->childCount(), 0);
    const QRect aRow = f.tree.nodeRect(*f.a, ItemRect::SelectBounds);
    const QPoint button(aRow.left() - f.tree.indent() / 2 - 2, aRow.center().y());
    EXPECT_EQ(f.tree.hitTest(button).part, ItemPart::Button);
    // hitTest names the row's node even over its button, whereas nodeAt answers null there. Code
    // that wants the button has to use hitTest.
    EXPECT_EQ(f.tree.hitTest(button).node, f.a);
    EXPECT_EQ(f.tree.nodeAt(button), nullptr) << "the button is not on the node";
    const QRect bRow = f.tree.nodeRect(*f.b, ItemRect::SelectBounds);
    // The same x on the row of "b" is plain indent, because "b" was not declared to have children.
    EXPECT_EQ(f.tree.hitTest(QPoint(button.x(), bRow.center().y())).part, ItemPart::Indent);

    // Expansion finds nothing: the button goes away.
    f.tree.onExpanding = [](TreeNode& node) {
        // With no children added, childCount() is 0 and the flag is cleared from inside the hook.
        // Returning true still permits the expansion, so it is the flag that removes the button,
        // not a refusal.
        node.setHasChildren(node.childCount() > 0);
        return true;
    };
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, inViewport(f.tree.viewport(), f.tree, button));
    // Rendering the widget makes it process a pending layout, so the hit test below sees the new
    // state.
    f.tree.grab();
    EXPECT_FALSE(f.a->hasChildren());
    EXPECT_EQ(f.tree.hitTest(button).part, ItemPart::Indent);
}

// The parameter is the way the node is opened; the test bodies stay the same and pass it to
// open().
class TreeControlOpening : public ::testing::TestWithParam<Opening> {};

TEST_P(TreeControlOpening, HookCreatesChildrenBeforeTheNodeOpens)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    // Created after showing, so it records only the expansion made by the test itself.
    QSignalSpy expandedSpy(&f.tree, &TreeControl::expanded);
    int calls = 0;
    f.tree.onExpanding = [&](TreeNode& node) {
        ++calls;
        EXPECT_FALSE(node.isExpanded());
        // Fills the node on demand. The check for zero children keeps a repeated call from adding
        // the names a second time.
        if (node.childCount() == 0) {
            for (const char* name : {"one", "two", "three"})
                f.tree.addNode(&node, QString::fromLatin1(name));
        }
        return true;
    };
    open(f.tree, *f.a, GetParam());
    f.tree.grab();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(f.a->isExpanded());
    // The index is computed after the hook has added rows. Both the node and the view must say
    // "open", since each could hold its own idea of the state.
    EXPECT_TRUE(viewOf(f.tree)->isExpanded(indexOf(f.tree, *f.a)));
    ASSERT_EQ(f.a->childCount(), 3);
    ASSERT_EQ(expandedSpy.size(), 1);
    TreeNode* two = f.a->child(1);
    // Goes from node to rectangle and back to node, which works only if the new rows have been
    // laid out where nodeRect says they are.
    EXPECT_EQ(f.tree.nodeAt(f.tree.nodeRect(*two, ItemRect::Label).center()), two) << "children are on screen";
}

TEST_P(TreeControlOpening, RefusedExpansionLeavesNodeClosed)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    QSignalSpy expandedSpy(&f.tree, &TreeControl::expanded);
    int calls = 0;
    f.tree.onExpanding = [&](TreeNode&) {
        ++calls;
        return false;
    };
    open(f.tree, *f.a, GetParam());
    f.tree.grab();
    // A refusal is final for that gesture: even the click plus double click asks just once.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(f.a->isExpanded());
    EXPECT_FALSE(viewOf(f.tree)->isExpanded(indexOf(f.tree, *f.a)));
    EXPECT_EQ(expandedSpy.size(), 0);
    // Refusing leaves the button in place, so the user can try again later.
    EXPECT_TRUE(f.a->hasChildren());
}

// Two parameterised tests times four ways make eight test runs. A new Opening value needs a case
// in open() and an entry here.
INSTANTIATE_TEST_SUITE_P(Ways, TreeControlOpening,
                         ::testing::Values(Opening::Button, Opening::RightKey, Opening::DoubleClick, Opening::Method));

TEST(TreeControlExpansion, CollapseHookAndMakeVisible)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    TreeNode& inner = f.tree.addNode(f.a, QStringLiteral("inner"));
    TreeNode& leaf = f.tree.addNode(&inner, QStringLiteral("leaf"));
    std::vector<QString> asked;
    f.tree.onExpanding = [&](TreeNode& node) {
        asked.push_back(node.text());
        return true;
    };
    // Opens the closed ancestors from the outside in, asking the hook for each. The root is
    // already open and the leaf itself need not open, so only "a" and "inner" are asked.
    f.tree.makeVisible(leaf);
    EXPECT_EQ(asked, (std::vector<QString>{"a", "inner"}));
    EXPECT_NE(f.tree.nodeAt(f.tree.nodeRect(leaf, ItemRect::Label).center()), nullptr);

    f.tree.onCollapsing = [](TreeNode&) { return false; };
    // The return value tells whether the collapse happened; a refusing hook gives false and leaves
    // the node open.
    EXPECT_FALSE(f.a->collapse());
    f.tree.setSelected(f.a);
    // The Left key has to pass through the same hook as collapse(), so the node stays open here
    // too.
    QTest::keyClick(f.tree.activeView(), Qt::Key_Left);
    EXPECT_TRUE(f.a->isExpanded());
    // An empty hook means consent, so the next collapse succeeds.
    f.tree.onCollapsing = nullptr;
    EXPECT_TRUE(f.a->collapse());
    EXPECT_FALSE(f.a->isExpanded());
}

TEST(TreeControlSelection, NotificationsClicksDeletionAndRightClick)
{
    Fixture f;
    TreeNode& c = f.tree.addNode(f.root, QStringLiteral("c"));
    ASSERT_TRUE(showAndSettle(f.tree));
    std::vector<TreeNode*> reported;
    // Collects user and program selections alike: the click, the Down key and setSelected add one
    // entry each, which gives the 3 checked below.
    QObject::connect(&f.tree, &TreeControl::selectionChanged, [&](TreeNode* node) { reported.push_back(node); });

    QWidget* viewport = f.tree.viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inViewport(viewport, f.tree, f.tree.nodeRect(*f.b, ItemRect::Label).center()));
    EXPECT_EQ(f.tree.selected(), f.b);
    EXPECT_TRUE(f.b->isSelected());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back(), f.b);

    QTest::keyClick(f.tree.activeView(), Qt::Key_Down);
    EXPECT_EQ(f.tree.selected(), &c);
    EXPECT_EQ(reported.back(), &c);

    f.tree.setSelected(f.a);
    EXPECT_EQ(reported.back(), f.a);
    EXPECT_EQ(reported.size(), 3u);

    // The selected node goes: another node is selected and reported.
    f.tree.deleteNode(*f.a);
    // f.a is dangling now. Which node takes over is deliberately not fixed here, only that there
    // is one and that it was reported last.
    ASSERT_NE(f.tree.selected(), nullptr);
    EXPECT_EQ(reported.back(), f.tree.selected());

    // Right click: only the context menu unless right-click selection is on.
    QSignalSpy menus(&f.tree, &TreeControl::contextMenuRequested);
    TreeNode* before = f.tree.selected();
    const QPoint onC = inViewport(viewport, f.tree, f.tree.nodeRect(c, ItemRect::Label).center());
    // Picks a node that is certainly not selected, whichever one took over after the deletion;
    // otherwise the right click could not show a change.
    TreeNode* other = before == &c ? f.b : &c;
    const QPoint onOther = inViewport(viewport, f.tree, f.tree.nodeRect(*other, ItemRect::Label).center());
    QTest::mouseClick(viewport, Qt::RightButton, {}, onOther);
    EXPECT_EQ(f.tree.selected(), before);
    f.tree.setRightClickSelect(true);
    QTest::mouseClick(viewport, Qt::RightButton, {}, onOther);
    EXPECT_EQ(f.tree.selected(), other);
    // The context menu event is sent by hand because the simulated right clicks do not produce
    // one. That is why exactly one request is expected after two right clicks.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onC, viewport->mapToGlobal(onC));
    QApplication::sendEvent(viewport, &menu);
    ASSERT_EQ(menus.size(), 1);
    // The event carries viewport coordinates, but the signal reports the point in control
    // coordinates, the same system as nodeRect.
    EXPECT_EQ(menus.front().at(0).toPoint(), f.tree.nodeRect(c, ItemRect::Label).center());

    f.tree.setSelected(nullptr);
    EXPECT_EQ(f.tree.selected(), nullptr);
    // Clearing the selection is reported as well, with a null node; receivers of the signal have
    // to cope with that.
    EXPECT_EQ(reported.back(), nullptr);
}

TEST(TreeControlNodes, SortChildrenKeepsExpansionAndSelection)
{
    Fixture f;
    TreeNode& c = f.tree.addNode(f.root, QStringLiteral("c"));
    TreeNode& inA = f.tree.addNode(f.a, QStringLiteral("inside a"));
    ASSERT_TRUE(showAndSettle(f.tree));
    f.a->expand();
    f.tree.setSelected(&inA);

    // The comparison returns a signed result like QString::compare, and the swapped operands give
    // descending order. For x = "a" and y = "c" it is positive, so "a" goes after "c" and the
    // children become c, b, a.
    f.root->sortChildren([](const TreeNode& x, const TreeNode& y) { return y.text().compare(x.text()); });
    EXPECT_EQ(f.root->child(0), &c);
    EXPECT_EQ(f.root->child(2), f.a);
    EXPECT_EQ(f.a->index(), 2);
    // The index is looked up at the new row 2, so this shows that the view's open state moved with
    // the node and did not stay at row 0.
    EXPECT_TRUE(viewOf(f.tree)->isExpanded(indexOf(f.tree, *f.a)));
    EXPECT_EQ(f.tree.selected(), &inA);
    EXPECT_EQ(f.tree.nodeAt(f.tree.nodeRect(inA, ItemRect::Label).center()), &inA);
}

TEST(TreeControlNodes, ManyNodesComeAndGoInOneStepPerRun)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    QAbstractItemModel* model = f.tree.activeView()->model();
    // Spies on the model, because what matters is how many change notifications the view has to
    // handle, not only the final node count.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    std::vector<platform::TreeNodeSeed> seeds(6);
    for (int i = 0; i < 6; ++i) {
        seeds[static_cast<size_t>(i)].text = QStringLiteral("n%1").arg(i);
        // Only n0 is declared to have children and only n1 is cut, so the checks below can tell
        // whether flags reach the right node.
        seeds[static_cast<size_t>(i)].hasChildren = i == 0;
        seeds[static_cast<size_t>(i)].cut = i == 1;
    }
    // Seeds can own a record through a unique_ptr, so the vector is moved, not copied. The
    // returned pointers follow the order of the seeds.
    const std::vector<TreeNode*> made = f.tree.addNodes(f.b, std::move(seeds));
    ASSERT_EQ(made.size(), 6u);
    // Six nodes arrive as one rowsInserted signal.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(f.b->childCount(), 6);
    EXPECT_TRUE(f.b->hasChildren());
    EXPECT_EQ(made[3]->index(), 3);
    EXPECT_EQ(made[3]->parent(), f.b);
    EXPECT_TRUE(made[0]->hasChildren());
    EXPECT_TRUE(made[1]->isCut());
    EXPECT_FALSE(made[2]->isCut());
    EXPECT_EQ(made[5]->imageIndex(), -1) << "images come with the first-shown fill";

    f.b->expand();
    // Selects a node that is about to be deleted, so that the removal also has to find a new
    // selection.
    f.tree.setSelected(made[2]);
    std::vector<std::string> deleted;
    f.tree.onDeletion = [&](TreeNode& node) { deleted.push_back(node.text().toStdString()); };
    // Two runs (n1 n2, n4); a node of another parent is no child here.
    f.tree.deleteNodes(f.b, {made[4], made[1], made[2], f.a});
    // The rows are passed unsorted as 4, 1, 2. They form the runs 1-2 and 4, hence two removals,
    // and n0, n3 and n5 remain.
    EXPECT_EQ(removed.size(), 2);
    // Three, not four: "a" was in the list but belongs to the root, so it is neither deleted nor
    // reported.
    EXPECT_EQ(deleted.size(), 3u);
    ASSERT_EQ(f.b->childCount(), 3);
    EXPECT_EQ(f.b->child(0), made[0]);
    EXPECT_EQ(f.b->child(1), made[3]);
    EXPECT_EQ(f.b->child(2), made[5]);
    EXPECT_EQ(made[5]->index(), 2);
    EXPECT_EQ(f.a->parent(), f.root);
    // The selected node went: another one is selected.
    ASSERT_NE(f.tree.selected(), nullptr);
    EXPECT_EQ(f.tree.nodeAt(f.tree.nodeRect(*made[5], ItemRect::Label).center()), made[5]);
}

TEST(TreeControlNodes, ANodeGivenNoTextShowsItsRecordsText)
{
    Fixture f;
    // The first seed has only a record, the second has both a record and a text. The node's own
    // text wins; the record is the fallback.
    std::vector<platform::TreeNodeSeed> seeds(2);
    seeds[0].data = std::make_unique<NamingRecord>(QStringLiteral("Папка 1"));
    seeds[1].text = QStringLiteral("своё");
    seeds[1].data = std::make_unique<NamingRecord>(QStringLiteral("запись"));
    EXPECT_EQ(seeds[0].shownText(), QStringLiteral("Папка 1"));
    EXPECT_EQ(seeds[1].shownText(), QStringLiteral("своё"));
    const std::vector<TreeNode*> made = f.tree.addNodes(f.b, std::move(seeds));
    ASSERT_EQ(made.size(), 2u);
    f.b->expand();
    ASSERT_TRUE(showAndSettle(f.tree));

    EXPECT_EQ(made[0]->text(), QStringLiteral("Папка 1"));
    EXPECT_EQ(indexOf(f.tree, *made[0]).data(Qt::DisplayRole).toString(), QStringLiteral("Папка 1"));
    EXPECT_EQ(made[1]->text(), QStringLiteral("своё"));
    // Nothing is copied: the record's text is asked each time.
    static_cast<NamingRecord*>(made[0]->data())->name = QStringLiteral("Папка 2");
    EXPECT_EQ(made[0]->text(), QStringLiteral("Папка 2"));

    QSignalSpy changed(&f.tree, &TreeControl::nodeChanged);
    made[0]->setText(QStringLiteral("Новая"));
    EXPECT_EQ(indexOf(f.tree, *made[0]).data(Qt::DisplayRole).toString(), QStringLiteral("Новая"));
    EXPECT_EQ(changed.size(), 1);
    // A null string takes the node's own text away again, so the record's current name shows
    // through. The change is signalled like any other.
    made[0]->setText(QString());
    EXPECT_EQ(made[0]->text(), QStringLiteral("Папка 2"));
    EXPECT_EQ(changed.size(), 2);
    // A node without a record and without a text shows nothing.
    EXPECT_TRUE(f.tree.addNode(f.b, QString()).text().isEmpty());
}

TEST(TreeControlNodes, LazyFillOncePerShownNode)
{
    Fixture f;
    TreeNode& hidden = f.tree.addNode(f.a, QStringLiteral("hidden"));
    std::map<TreeNode*, int> fills;
    // Fills in images when a node is first drawn. Changing the node inside the hook must not start
    // another fill, which the counts of 1 confirm after a further render.
    f.tree.onNodeFirstShown = [&](TreeNode& node) {
        ++fills[&node];
        node.setImageIndex(0);
        node.setSelectedImageIndex(1);
    };
    ASSERT_TRUE(showAndSettle(f.tree));
    f.tree.grab();
    EXPECT_EQ(fills[f.root], 1);
    EXPECT_EQ(fills[f.a], 1);
    // Uses count() because fills[&hidden] would itself create an entry.
    EXPECT_EQ(fills.count(&hidden), 0u) << "inside a collapsed node";
    // Drops the filled-in state of this one node: "b" is filled a second time at the next render,
    // while "a" stays at 1.
    f.b->invalidateInfo();
    f.tree.grab();
    EXPECT_EQ(fills[f.b], 2);
    EXPECT_EQ(fills[f.a], 1);
}

TEST(TreeControlEditing, HooksAcceptRefuseAndRewrite)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    f.tree.onCanEdit = [&](TreeNode& node) { return &node != f.root; };
    // The text is passed by reference, so the hook can rewrite it before it is stored; returning
    // false discards the edit and keeps the old text.
    f.tree.onEdited = [](TreeNode&, QString& text) {
        if (text.isEmpty())
            return false;
        text = text.trimmed();
        return true;
    };
    EXPECT_FALSE(f.tree.editText(*f.root));
    ASSERT_TRUE(f.tree.editText(*f.b));
    EXPECT_TRUE(f.tree.isEditing());
    // The open editor is reached as the focus widget, which also proves that it received the
    // focus.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("  папка  "));
    QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
    EXPECT_EQ(f.b->text(), QStringLiteral("папка"));

    ASSERT_TRUE(f.tree.editText(*f.b));
    // Each edit has to look up its editor again; the pointer from the finished edit must not be
    // reused.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
    EXPECT_EQ(f.b->text(), QStringLiteral("папка"));

    f.tree.setReadOnly(true);
    // onCanEdit would still accept "b", so it is the read-only state that refuses here.
    EXPECT_FALSE(f.tree.editText(*f.b));
}

TEST(TreeControlInput, MenuKeysAskForTheContextMenuOncePerPress)
{
    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    f.tree.setSelected(f.b);
    QSignalSpy menus(&f.tree, &TreeControl::contextMenuRequested);
    QAbstractItemView* view = f.tree.activeView();

    QTest::keyClick(view, Qt::Key_Menu);
    // Shift+F10 counts as a menu key just like the Menu key, so the two presses give two requests.
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 2);
    for (const QList<QVariant>& request : std::as_const(menus)) {
        EXPECT_TRUE(request.at(1).toBool()); // from the keyboard
        EXPECT_TRUE(f.tree.nodeRect(*f.b).contains(request.at(0).toPoint())); // at the current node
    }

    // F10 alone is no menu key; the window system's keyboard menu event
    // comes beside the key press and is not a second request.
    QTest::keyClick(view, Qt::Key_F10);
    QContextMenuEvent fromWindowSystem(QContextMenuEvent::Keyboard, QPoint(1, 1), view->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(view, &fromWindowSystem);
    EXPECT_EQ(menus.size(), 2);

    // A key the owner consumes is not turned into a menu.
    f.tree.onKeyDown = [](QKeyEvent& key) { return key.key() == Qt::Key_Menu; };
    // The hook returns true for this key, meaning that the owner has handled it; the count
    // therefore stays at 2.
    QTest::keyClick(view, Qt::Key_Menu);
    EXPECT_EQ(menus.size(), 2);
}

// A press selects a node only on release; a press that becomes a drag
// leaves the selection where it was and drags the pressed node.
TEST(TreeControlPress, SelectsOnReleaseAndADragCarriesThePressedNode)
{
    Fixture f;
    f.tree.resize(300, 200);
    f.tree.show();
    f.tree.setSelected(f.root);
    QWidget* viewport = f.tree.viewport();
    const QPoint onB = inViewport(viewport, f.tree, f.tree.nodeRect(*f.b, ItemRect::Label).center());

    QTest::mousePress(viewport, Qt::LeftButton, {}, onB);
    EXPECT_EQ(f.tree.selected(), f.root) << "a press alone selects nothing";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onB);
    EXPECT_EQ(f.tree.selected(), f.b);

    // Goes back to the root, so a drag that wrongly selects "a" would show up as a change.
    f.tree.setSelected(f.root);
    TreeNode* dragged = nullptr;
    TreeNode* selectedWhileDragging = nullptr;
    QObject::connect(&f.tree, &TreeControl::dragStartRequested, [&] {
        // The origin is read inside the signal, because it is valid during the drag and null again
        // after the release.
        dragged = f.tree.dragOrigin();
        selectedWhileDragging = f.tree.selected();
    });
    const QPoint onA = inViewport(viewport, f.tree, f.tree.nodeRect(*f.a, ItemRect::Label).center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, onA);
    // Qt tells a drag from a click by the distance moved. Each step adds 10 pixels both ways, so
    // the pointer ends 40 pixels right of and 40 below the press.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, onA + QPoint(10 * step, 10 * step));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onA + QPoint(40, 40));
    EXPECT_EQ(dragged, f.a);
    EXPECT_EQ(selectedWhileDragging, f.root);
    EXPECT_EQ(f.tree.selected(), f.root) << "a drag leaves the selection where it was";
    EXPECT_EQ(f.tree.dragOrigin(), nullptr);
}

TEST(TreeControlPress, MovingWithTheButtonHeldSelectsNothing)
{
    Fixture f;
    f.tree.resize(300, 200);
    f.tree.show();
    f.tree.setSelected(f.root);
    QWidget* viewport = f.tree.viewport();
    // A press below the nodes, then over each of them.
    const QPoint below(20, viewport->height() - 5);
    QTest::mousePress(viewport, Qt::LeftButton, {}, below);
    for (TreeNode* node : {f.b, f.a, f.root})
        QTest::mouseMove(viewport, inViewport(viewport, f.tree, f.tree.nodeRect(*node, ItemRect::Label).center()));
    // Releasing over "a" is no click on it, because the press began elsewhere; the root must still
    // be selected.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inViewport(viewport, f.tree, f.tree.nodeRect(*f.a, ItemRect::Label).center()));
    EXPECT_EQ(f.tree.selected(), f.root);
}

namespace {

// A click at `label` (control coordinates); whether an in-place editor
// opens within `waitMs`.
bool editsAfterAClick(platform::ItemControl& control, QPoint label, const std::function<bool()>& editing, int waitMs)
{
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, inViewport(control.viewport(), control, label));
    // Processes events while waiting and returns as soon as the editor is open. A false result
    // takes the full waitMs.
    return QTest::qWaitFor(editing, waitMs);
}

// How many pixels of `area` (control coordinates) show exactly `colour`.
int pixelsOf(QWidget& viewport, QWidget& control, QRect area, QColor colour)
{
    const QImage image = viewport.grab().toImage();
    // The area is given in control coordinates but the image shows the viewport, so the corner is
    // converted and the size kept.
    const QRect inView(inViewport(&viewport, control, area.topLeft()), area.size());
    int count = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=. Positions outside the
    // image are skipped before their colour is read.
    for (int y = inView.top(); y <= inView.bottom(); ++y) {
        for (int x = inView.left(); x <= inView.right(); ++x)
            count += image.valid(x, y) && image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

// A second, slow click on the selected node opens no editor (a visitor
// clicking the folder again would rename it); F2's editText still does.
TEST(TreeControlEditing, ASlowSecondClickOnTheSelectedNodeOpensNoEditor)
{
    // The same gesture on a list opens an editor: how long that takes is
    // how long the tree is watched.
    platform::ListControl list;
    platform::ListItem& item = list.addItem(QStringLiteral("a"));
    ASSERT_TRUE(showAndSettle(list));
    // Selected beforehand, so the click counts as one on an already selected item, the gesture
    // that starts editing in a list.
    item.setSelected(true);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(editsAfterAClick(list, list.itemRect(item, ItemRect::Label).center(), [&] { return list.isEditing(); },
                                 10000));
    // Three times the measured delay plus 200 ms: if the list took 500 ms, the tree is watched for
    // 1700 ms. A shorter watch could pass merely because the editor had not opened yet.
    const int waitMs = static_cast<int>(took.elapsed()) * 3 + 200;

    Fixture f;
    ASSERT_TRUE(showAndSettle(f.tree));
    f.tree.setSelected(f.b);
    EXPECT_FALSE(editsAfterAClick(f.tree, f.tree.nodeRect(*f.b, ItemRect::Label).center(),
                                  [&] { return f.tree.isEditing(); }, waitMs));
    EXPECT_FALSE(f.tree.isEditing());
    EXPECT_EQ(f.tree.selected(), f.b);
    // Proves that "b" can be edited at all, so the missing editor above is due to the click and
    // not to editing being switched off.
    EXPECT_TRUE(f.tree.editText(*f.b));
    EXPECT_TRUE(f.tree.isEditing());
}

// Tab in the editor ends the edit with the typed name and opens no editor
// on the next node; the focus is back in the tree.
TEST(TreeControlEditing, TabEndsTheEditWithoutWalkingDownTheTree)
{
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // A new tree for each key, so text and selection left by the first round cannot affect the
        // second.
        Fixture f;
        ASSERT_TRUE(showAndSettle(f.tree));
        f.tree.activateWindow();
        // The editor is found through the focus widget, and focus is only given inside an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tree));
        // Each key starts where it has a neighbour to walk to: Tab from "a" towards "b", Backtab
        // from "b" towards "a". Starting at the outer end could hide an unwanted move.
        TreeNode* edited = key == Qt::Key_Tab ? f.a : f.b;
        f.tree.setSelected(edited);
        ASSERT_TRUE(f.tree.editText(*edited));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("новое"));
        QTest::keyClick(editor, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
        EXPECT_FALSE(f.tree.isEditing()) << "an editor opened on the neighbouring node";
        EXPECT_EQ(edited->text(), QStringLiteral("новое"));
        EXPECT_EQ(f.tree.selected(), edited);
        EXPECT_EQ(QApplication::focusWidget(), f.tree.activeView());
    }
}

// The tree without the focus draws its selection in the inactive colour,
// which differs from the active one; with the focus back, in the active one.
TEST(TreeControlFocus, TheSelectionIsDrawnInTheInactiveColourWithoutTheFocus)
{
    QWidget window;
    // The layout, the tree and the line edit are children of the window, which deletes them when
    // it goes out of scope.
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new TreeControl(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(tree);
    layout->addWidget(other);
    TreeNode& root = tree->addNode(nullptr, QStringLiteral("корень"));
    ASSERT_TRUE(showAndSettle(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tree->setSelected(&root);
    const QPalette palette = tree->activeView()->palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    // With equal colours the pixel counts below could not tell the two states apart.
    ASSERT_NE(active, inactive);
    const QRect label = tree->nodeRect(root, ItemRect::Label);

    tree->setFocus();
    ASSERT_TRUE(tree->activeView()->hasFocus()); // the control hands the focus to its view
    // The bounds are loose on purpose: more than 10 pixels means the colour fills the background,
    // fewer than 5 allows for stray matches in smoothed text.
    EXPECT_GT(pixelsOf(*tree->viewport(), *tree, label, active), 10);
    EXPECT_LT(pixelsOf(*tree->viewport(), *tree, label, inactive), 5); // a glyph's edge may blend to it

    // The focus moves to a sibling in the same window, so the window stays active and only the
    // loss of focus can change the colour.
    other->setFocus();
    EXPECT_LT(pixelsOf(*tree->viewport(), *tree, label, active), 5);
    EXPECT_GT(pixelsOf(*tree->viewport(), *tree, label, inactive), 10);
}

// A screen reader finds the nodes and the tree's name, and the hidden
// header says nothing (Qt would make its section number "1" up).
TEST(TreeControlAccessibility, NodesAreReadAndTheHiddenHeaderSaysNothing)
{
    Fixture f;
    f.tree.setPaneName(QStringLiteral("Папки"));
    ASSERT_TRUE(showAndSettle(f.tree));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.tree.activeView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Папки"));
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        ASSERT_NE(child, nullptr);
        // The view's accessible children mix header cells with nodes, so they are told apart by
        // role and only the nodes are collected.
        if (child->role() == QAccessible::ColumnHeader)
            EXPECT_EQ(child->text(QAccessible::Name), QString());
        else
            names << child->text(QAccessible::Name);
    }
    // The names come in the order of the rows, and the header contributes no entry.
    EXPECT_EQ(names, (QStringList{"root", "a", "b"}));
}
