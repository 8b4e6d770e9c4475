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
            reports.push_back({operations, files.size(), destination});
        };
        tree->SetOleDragDrop(true);
        ASSERT_NO_FATAL_FAILURE(showRootAt(QStringLiteral("vol/r")));
        tree->expand(*tree->firstNode());
        QCoreApplication::processEvents();
    }
    QPoint on(const platform::TreeNode& node) const
    {
        return tree->viewport()->mapFrom(tree.get(), tree->nodeRect(node, platform::ItemRect::Label).center());
    }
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
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrop) | Operation(sopCopy)));
    EXPECT_EQ(reports[0].destination, path(QStringLiteral("vol/r/saves")));
    EXPECT_FALSE(saves->isDropHighlighted());

    tree->setReadOnly(true);
    world.tree.file(QStringLiteral("vol/out/y.sav"), "y");
    const auto more = platform::filemime::make({world.bytes(QStringLiteral("vol/out/y.sav"))}, false);
    EXPECT_EQ(dragTo(on(*saves), *more), Qt::IgnoreAction);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("vol/r/saves/y.sav"))));
}

TEST_F(TreeDragDrop, DragsCarryANodesFolderButNeverTheRoot)
{
    QList<QByteArray> carried;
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
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrag) | Operation(sopCopy)));
}

TEST_F(TreeDragDrop, ANodeWhoseFolderWentMeanwhileIsNeitherTargetNorSource)
{
    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    tree->expand(*games);
    platform::TreeNode* deep = child(games, QStringLiteral("deep"));
    ASSERT_NE(deep, nullptr);
    // Gone before the tree has followed the change.
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/games"))).removeRecursively());

    const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/out/x.sav"))}, false);
    EXPECT_EQ(dragTo(on(*deep), *data, Qt::ControlModifier), Qt::IgnoreAction);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/out/x.sav"))));
    EXPECT_TRUE(reports.empty());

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
        return platform::DROPEFFECT_NONE;
    });
    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    engine.verbEnvironment().allowedRoot = world.bytes(QStringLiteral("vol/r"));
    tree->DragNode(games, 0);
    const platform::DragSource::Offer offer = platform::DragSource::lastOffer();
    EXPECT_EQ(offer.outside, platform::DROPEFFECT_COPY);
    EXPECT_EQ(offer.defaultEffect, platform::DROPEFFECT_COPY);
    EXPECT_TRUE(offer.inside & platform::DROPEFFECT_MOVE);
    EXPECT_EQ(offered, offer.inside);
}

} // namespace
