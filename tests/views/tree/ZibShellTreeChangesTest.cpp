// Changes made outside the program, as the tree follows them: moves between
// folders it shows. Every test
// lets the real change registry deliver what inotify reports and then
// compares the tree's nodes with the disk.
#include "tests/views/tree/TreeTestSupport.h"

#include "tests/support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using platform::TreeNode;

namespace {

// Moves an entry the way another program does: one rename(2), nothing else.
bool renameOutside(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

class TreeChangesTest : public TreeTest {
protected:
    // The names in a folder on disk, as the tree shows them (no hidden
    // names in these tests; broken links count), sorted.
    QStringList onDisk(const QString& relative) const
    {
        QStringList names = QDir(path(relative)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    static QStringList sortedTexts(const TreeNode* node)
    {
        QStringList names = texts(node);
        names.sort();
        return names;
    }
    // Whether the view offers to open the node.
    static bool showsButton(const TreeNode& node) { return node.hasChildren() || node.childCount() > 0; }

    // True when every open folder node below `node` (itself included)
    // shows exactly what its folder holds and its button says whether it
    // holds anything; a closed folder node that was read shows what it holds too.
    bool matchesDisk(const TreeNode& node, const QString& relative, QString& why) const
    {
        const QStringList disk = onDisk(relative);
        if ((node.isExpanded() || node.childCount() > 0) && sortedTexts(&node) != disk) {
            why = u'"' + relative + QStringLiteral("\" shows [") + sortedTexts(&node).join(u',')
                + QStringLiteral("], the disk holds [") + disk.join(u',') + u']';
            return false;
        }
        if (node.isExpanded() && showsButton(node) != !disk.isEmpty()) {
            why = u'"' + relative + QStringLiteral("\" is open and ") + (showsButton(node) ? "shows" : "lacks")
                + QStringLiteral(" its button");
            return false;
        }
        for (int i = 0; i < node.childCount(); ++i) {
            const TreeNode& sub = *node.child(i);
            const TZibShellTreeItem* record = TZibShellTree::ItemOf(&sub);
            if (record && record->IsFolder && !matchesDisk(sub, relative + u'/' + sub.text(), why))
                return false;
        }
        return true;
    }
    // Lets the event loop run until the tree shows the disk under the
    // root `relative` and has nothing left to do.
    ::testing::AssertionResult settlesOnDisk(const QString& relative)
    {
        QString why;
        const bool settled = waitUntil([&] {
            return !tree->ChangesPending() && matchesDisk(*tree->firstNode(), relative, why);
        });
        if (settled)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why.toStdString();
    }
    // The folder's own watch starts from the event loop after it is read.
    void expandAndWatch(TreeNode& node)
    {
        ASSERT_TRUE(tree->expand(node));
        QCoreApplication::processEvents();
    }
};

// ---- Moves between folders --------------------------------------------------------

struct MoveStep {
    const char* from; // relative to the world
    const char* to;
};

TEST_F(TreeChangesTest, MovesBetweenShownFoldersEndWithEveryFolderAsOnDisk)
{
    world.tree.file(QStringLiteral("vol/r/a.txt"));
    world.tree.file(QStringLiteral("vol/r/b.txt"));
    world.tree.folder(QStringLiteral("vol/r/s"));
    world.tree.folder(QStringLiteral("vol/r/t"));
    world.tree.file(QStringLiteral("vol/elsewhere/c.txt"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*child(tree->firstNode(), QStringLiteral("s"))));

    const MoveStep steps[] = {
        {"vol/r/a.txt", "vol/r/s/a.txt"},          // into an open folder beside it
        {"vol/r/s/a.txt", "vol/r/a.txt"},          // and back out
        {"vol/r/b.txt", "vol/r/s/b2.txt"},         // in, under another name
        {"vol/r/s/b2.txt", "vol/elsewhere/b2.txt"}, // out of the tree, to a folder nobody watches
        {"vol/elsewhere/c.txt", "vol/r/s/c.txt"},  // in from that folder
        {"vol/r/s/c.txt", "vol/r/t/c.txt"},        // into a closed folder
        {"vol/r/a.txt", "vol/r/s/a.txt"},          // the first move once more
    };
    for (const MoveStep& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " -> " + step.to);
        ASSERT_TRUE(renameOutside(path(QString::fromUtf8(step.from)), path(QString::fromUtf8(step.to))));
        EXPECT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    }
    // The closed folder shows what came into it when it opens.
    TreeNode* t = child(tree->firstNode(), QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(showsButton(*t));
    tree->expand(*t);
    EXPECT_EQ(texts(t), QStringList{QStringLiteral("c.txt")});
}

TEST_F(TreeChangesTest, AMovedFolderIsFollowedAtItsNewPlace)
{
    world.tree.file(QStringLiteral("vol/r/s/inner/deep.txt"));
    world.tree.folder(QStringLiteral("vol/r/t"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* s = child(tree->firstNode(), QStringLiteral("s"));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*s));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*child(s, QStringLiteral("inner"))));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*child(tree->firstNode(), QStringLiteral("t"))));

    ASSERT_TRUE(renameOutside(path(QStringLiteral("vol/r/s")), path(QStringLiteral("vol/r/t/s"))));
    ASSERT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    TreeNode* moved = child(child(tree->firstNode(), QStringLiteral("t")), QStringLiteral("s"));
    ASSERT_NE(moved, nullptr);
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*moved));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*child(moved, QStringLiteral("inner"))));

    // What happens in the moved folder and below it now belongs to its new place.
    world.tree.file(QStringLiteral("vol/r/t/s/new.txt"));
    world.tree.file(QStringLiteral("vol/r/t/s/inner/deeper.txt"));
    EXPECT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("vol/r/t/s/inner/deep.txt"))));
    EXPECT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
}

TEST_F(TreeChangesTest, AFolderMadeInAClosedFolderGivesItAButton)
{
    world.tree.folder(QStringLiteral("vol/r/e"));
    world.tree.folder(QStringLiteral("vol/elsewhere/moved"));
    rootAt(QStringLiteral("vol/r")); // folders only
    TreeNode* e = child(tree->firstNode(), QStringLiteral("e"));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*e));
    tree->collapse(*e);
    ASSERT_FALSE(showsButton(*e));

    ASSERT_TRUE(renameOutside(path(QStringLiteral("vol/elsewhere/moved")), path(QStringLiteral("vol/r/e/moved"))));
    ASSERT_TRUE(waitUntil([&] { return showsButton(*e); }));
    tree->expand(*e);
    EXPECT_EQ(texts(e), QStringList{QStringLiteral("moved")});
}

} // namespace
