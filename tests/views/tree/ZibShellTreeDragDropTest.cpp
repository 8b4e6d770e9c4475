// The tree in drag and drop: drops onto its nodes, the read-only tree, a
// node opening under a long hover, and drags of a node's folder (never the
// top-level node's). Drag events are sent as the window system sends them.
#include "platform/clipboard/FileMimeData.h"
#include "tests/support/DragEvents.h"
#include "platform/dragdrop/DragSource.h"
#include "tests/support/EventLoopWait.h"
#include "tests/views/tree/TreeTestSupport.h"

#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

namespace {

// The tree is rooted at vol/r, with games (holding deep) and saves below it, while the files to be
// dropped lie outside in vol/out. The root is opened in SetUp() because a node needs a row on
// screen to be a drop target.
class TreeDragDrop : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        engine.verbEnvironment().homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        engine.verbEnvironment().progressDelayMs = 60000;
        world.tree.folder(QStringLiteral("vol/r/games/deep"));
        world.tree.folder(QStringLiteral("vol/r/saves"));
        world.tree.file(QStringLiteral("vol/out/x.sav"), "x");
        tree->OnOperation = [this](QObject*, TZibShellOperations operations, const QStringList& files,
                                   const QString& destination) {
            // Keeps the number of files rather than their names; the tests look for the files on
            // disk.
            reports.push_back({operations, files.size(), destination});
        };
        tree->SetOleDragDrop(true);
        // An ASSERT inside the helper would return from the helper alone. The wrapper stops
        // SetUp() as well, before the next line uses the first node.
        ASSERT_NO_FATAL_FAILURE(showRootAt(QStringLiteral("vol/r")));
        tree->expand(*tree->firstNode());
        QCoreApplication::processEvents();
    }
    // The middle of the node's text in viewport coordinates, which is where the drag events are
    // sent.
    QPoint on(const platform::TreeNode& node) const
    {
        return tree->viewport()->mapFrom(tree.get(), tree->nodeRect(node, platform::ItemRect::Label).center());
    }
    // Gives back the action the tree accepted, IgnoreAction when it refused. In these tests a drop
    // without modifiers moves and one with Ctrl copies.
    Qt::DropAction dragTo(QPoint pos, const QMimeData& data, Qt::KeyboardModifiers modifiers = {})
    {
        return sendDrag(tree->viewport(), pos, data, modifiers);
    }

    struct Report {
        TZibShellOperations operations;
        qsizetype files;
        QString destination;
    };
    std::vector<Report> reports;
};

TEST_F(TreeDragDrop, ANodeTakesTheDropAndReportsIt)
{
    platform::TreeNode* saves = child(tree->firstNode(), QStringLiteral("saves"));
    ASSERT_NE(saves, nullptr);
    const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/out/x.sav"))}, false);
    EXPECT_EQ(dragTo(on(*saves), *data, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/r/saves/x.sav"))));
    ASSERT_EQ(reports.size(), 1u);
    // A drop gives one report with both facts in it, unlike Ctrl+V, which sends two.
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrop) | Operation(sopCopy)));
    EXPECT_EQ(reports[0].destination, path(QStringLiteral("vol/r/saves")));
    EXPECT_FALSE(saves->isDropHighlighted());

    tree->setReadOnly(true);
    world.tree.file(QStringLiteral("vol/out/y.sav"), "y");
    const auto more = platform::filemime::make({world.bytes(QStringLiteral("vol/out/y.sav"))}, false);
    // The same node took a drop a moment ago, so the refusal can come only from the read-only
    // state.
    EXPECT_EQ(dragTo(on(*saves), *more), Qt::IgnoreAction);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("vol/r/saves/y.sav"))));
}

TEST_F(TreeDragDrop, ADropAnywhereOnANodesRowGoesToThatNode)
{
    platform::TreeNode* saves = child(tree->firstNode(), QStringLiteral("saves"));
    ASSERT_NE(saves, nullptr);
    // Only the corner needs mapping from the tree to the viewport, since the size is the same in
    // both.
    const QRect bounds(tree->viewport()->mapFrom(tree.get(), tree->nodeRect(*saves).topLeft()),
                       tree->nodeRect(*saves).size());
    const QRect label(tree->viewport()->mapFrom(tree.get(), tree->nodeRect(*saves, platform::ItemRect::Label).topLeft()),
                      tree->nodeRect(*saves, platform::ItemRect::Label).size());
    // Guards the second case: its point lies 5 pixels inside the row's right edge, so with more
    // than 20 pixels to spare it is over 15 pixels beyond the text.
    ASSERT_LT(label.right() + 20, bounds.right()) << "the row reaches beyond the text";
    struct Case {
        const char* where;
        QPoint pos;
    } cases[] = {
        {"the row's middle, as a screen reader reports it", bounds.center()},
        {"beside the text", QPoint(bounds.right() - 5, bounds.center().y())},
        {"in the indent", QPoint(label.left() - tree->indent() - 2, bounds.center().y())},
    };
    // Each case needs a file of its own, because the drop moves the file away from vol/out.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QString name = QStringLiteral("row-%1.sav").arg(++n);
        world.tree.file(QStringLiteral("vol/out/") + name, "r");
        const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/out/") + name)}, false);
        EXPECT_EQ(dragTo(c.pos, *data), Qt::MoveAction);
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/r/saves/") + name)));
        EXPECT_FALSE(saves->isDropHighlighted());
    }
    // Below the last row nothing takes the drop.
    const QPoint below(bounds.center().x(), tree->viewport()->height() - 3);
    // rowAt() expects the tree's coordinates, so the point is mapped back. The check makes sure
    // that the place really is empty.
    ASSERT_EQ(tree->rowAt(tree->viewport()->mapTo(tree.get(), below)), nullptr);
    const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/out/x.sav"))}, false);
    EXPECT_EQ(dragTo(below, *data), Qt::IgnoreAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/out/x.sav"))));
}

TEST_F(TreeDragDrop, AMoveIntoTheFolderItCameFromIsRefused)
{
    // "games" over the top-level node, its own folder: nothing would move.
    const auto games = platform::filemime::make({world.bytes(QStringLiteral("vol/r/games"))}, false);
    EXPECT_EQ(dragTo(on(*tree->firstNode()), *games), Qt::IgnoreAction);
    // Shift asks for a move outright; even then the folder must not be moved onto itself.
    EXPECT_EQ(dragTo(on(*tree->firstNode()), *games, Qt::ShiftModifier), Qt::IgnoreAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/r/games/deep"))));
    EXPECT_TRUE(reports.empty());
    // Into the folder beside it, it moves.
    platform::TreeNode* saves = child(tree->firstNode(), QStringLiteral("saves"));
    ASSERT_NE(saves, nullptr);
    EXPECT_EQ(dragTo(on(*saves), *games), Qt::MoveAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/r/saves/games/deep"))));
}

TEST_F(TreeDragDrop, DragsCarryANodesFolderButNeverTheRoot)
{
    QList<QByteArray> carried;
    // Takes the place of the system's drag loop: it notes the paths on offer and answers as if a
    // target had copied them.
    platform::ScopedDragPresenter present([&](QMimeData& data, unsigned) {
        carried = platform::filemime::read(&data).localPaths;
        return platform::DROPEFFECT_COPY;
    });
    tree->DragNode(tree->firstNode(), 0);
    EXPECT_TRUE(carried.isEmpty()); // the root is never dragged

    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    tree->DragNode(games, 0);
    EXPECT_EQ(carried, QList<QByteArray>{world.bytes(QStringLiteral("vol/r/games"))});
    ASSERT_EQ(reports.size(), 1u);
    // The copy bit comes from the effect the presenter returned, so the report tells what the
    // target did and not what was offered.
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrag) | Operation(sopCopy)));
}

TEST_F(TreeDragDrop, ANodeWhoseFolderWentMeanwhileIsNeitherTargetNorSource)
{
    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    // Creates the node for deep, which stays in the tree after its folder is gone.
    tree->expand(*games);
    platform::TreeNode* deep = child(games, QStringLiteral("deep"));
    ASSERT_NE(deep, nullptr);
    // Gone before the tree has followed the change.
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/games"))).removeRecursively());

    const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/out/x.sav"))}, false);
    // The node is still on screen, so the refusal has to come from looking at the disk at the time
    // of the drop.
    EXPECT_EQ(dragTo(on(*deep), *data, Qt::ControlModifier), Qt::IgnoreAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/out/x.sav"))));
    EXPECT_TRUE(reports.empty());

    // A flag rather than a list of paths, since the drag must not even begin.
    bool dragged = false;
    platform::ScopedDragPresenter present([&](QMimeData&, unsigned) {
        dragged = true;
        return platform::DROPEFFECT_COPY;
    });
    tree->DragNode(deep, 0);
    EXPECT_FALSE(dragged);
    EXPECT_TRUE(reports.empty());
}

// With an administrator's root a node's drag offers other programs a copy
// only, while this window's targets may still move it.
TEST_F(TreeDragDrop, WithARootOtherProgramsAreOfferedACopyOnly)
{
    unsigned offered = 0;
    platform::ScopedDragPresenter present([&](QMimeData&, unsigned allowed) {
        offered = allowed;
        // No effect means the drag ended without a drop; this test is about what is offered.
        return platform::DROPEFFECT_NONE;
    });
    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    // The restriction comes from this engine setting, not from the folder the tree is rooted at.
    engine.verbEnvironment().allowedRoot = world.bytes(QStringLiteral("vol/r"));
    tree->DragNode(games, 0);
    const platform::DragSource::Offer offer = platform::DragSource::lastOffer();
    EXPECT_EQ(offer.outside, platform::DROPEFFECT_COPY);
    EXPECT_EQ(offer.defaultEffect, platform::DROPEFFECT_COPY);
    // Tested as a bit because the effects inside the window may be combined, whereas outside copy
    // must be the sole one.
    EXPECT_TRUE(offer.inside & platform::DROPEFFECT_MOVE);
    // The presenter is handed the wider set, meant for targets in this window.
    EXPECT_EQ(offered, offer.inside);
}

} // namespace
