// Changes made outside the program, as the tree follows them: moves between
// folders it shows and bursts of deletions and re-creations. Every test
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
        // Still open, so the comparison above looked into it.
        EXPECT_TRUE(child(tree->firstNode(), QStringLiteral("s"))->isExpanded());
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

    // Out of the tree, where nothing watches it, and back: it is followed
    // again once it has been opened.
    world.tree.folder(QStringLiteral("vol/elsewhere"));
    ASSERT_TRUE(renameOutside(path(QStringLiteral("vol/r/t/s")), path(QStringLiteral("vol/elsewhere/s"))));
    ASSERT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    ASSERT_TRUE(renameOutside(path(QStringLiteral("vol/elsewhere/s")), path(QStringLiteral("vol/r/s"))));
    ASSERT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    TreeNode* back = child(tree->firstNode(), QStringLiteral("s"));
    ASSERT_NE(back, nullptr);
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*back));
    world.tree.file(QStringLiteral("vol/r/s/again.txt"));
    EXPECT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
}

TEST_F(TreeChangesTest, AFolderMovedIntoAClosedFolderGivesItAButton)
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

// ---- Bursts -----------------------------------------------------------------------

// One step of a burst: "-name" deletes, "+name" creates a file, "@name" a
// symbolic link to the file "target".
struct BurstCase {
    const char* name;
    std::vector<const char*> steps;
};

void PrintTo(const BurstCase& burst, std::ostream* out)
{
    *out << burst.name;
}

class TreeBurst : public TreeChangesTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(TreeBurst, EndsWithTheFolderAsOnDiskWhileItsSelectedLinkGoes)
{
    const QString folder = QStringLiteral("vol/r/f/");
    world.tree.file(folder + QStringLiteral("target"));
    for (int i = 0; i < 12; ++i)
        world.tree.file(folder + QStringLiteral("x%1").arg(i));
    world.tree.symlink(folder + QStringLiteral("link"), QStringLiteral("target"));
    world.tree.folder(QStringLiteral("vol/r/g"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* f = child(tree->firstNode(), QStringLiteral("f"));
    TreeNode* g = child(tree->firstNode(), QStringLiteral("g"));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*f));
    ASSERT_NO_FATAL_FAILURE(expandAndWatch(*g));
    tree->setSelected(child(f, QStringLiteral("link")));
    ASSERT_TRUE(waitUntil([&] { return !list->items.isEmpty(); })); // the link heard of the selected shortcut

    for (const char* step : GetParam().steps) {
        const QString name = folder + QString::fromUtf8(step + 1);
        switch (step[0]) {
        case '-': ASSERT_TRUE(QFile::remove(path(name))) << step; break;
        case '+': world.tree.file(name); break;
        case '@': ASSERT_FALSE(world.tree.symlink(name, QStringLiteral("target")).isEmpty()) << step; break;
        }
    }
    // Changes arrive in order: once the tree shows a file made after the
    // burst in the other folder, it has heard the whole burst.
    world.tree.file(QStringLiteral("vol/r/g/after"));
    ASSERT_TRUE(waitUntil([&] { return texts(g) == QStringList{QStringLiteral("after")}; }));
    EXPECT_TRUE(settlesOnDisk(QStringLiteral("vol/r")));
    // The selection stays on a node whose object is there.
    ASSERT_NE(tree->selected(), nullptr);
    const QFileInfo selected(tree->GetNodePath(tree->selected()));
    EXPECT_TRUE(selected.exists() || selected.isSymLink()) << selected.filePath().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    TreeChangesTest, TreeBurst,
    ::testing::Values(
        // Every name comes back: no new name asks for the folder to be read.
        BurstCase{"NamesComeBack",
                  {"-link", "-x0", "-x1", "-x2", "-x3", "-x4", "-x5", "-x6", "-x7", "-x8", "-x9", "-x10", "-x11",
                   "+x0", "+x1", "+x2", "+x3", "+x4", "+x5", "+x6", "+x7", "+x8", "+x9", "+x10", "+x11", "@link"}},
        BurstCase{"EachNameGoesAndComesBackAtOnce",
                  {"-x0", "+x0", "-x1", "+x1", "-link", "@link", "-x2", "+x2", "-x3", "+x3", "-x4", "+x4", "-x5",
                   "+x5", "-x6", "+x6", "-x7", "+x7", "-x8", "+x8", "-x9", "+x9", "-x10", "+x10", "-x11", "+x11"}},
        // The selected link goes for good, some names go, new ones come.
        BurstCase{"LinkGoesNamesComeAndGo",
                  {"-link", "-x0", "-x1", "-x2", "-x3", "-x4", "-x5", "+n0", "+n1", "+x0", "+x1", "-x6", "-x7",
                   "+n2", "@n3", "-x8", "+x8", "-x9", "-x10", "+n4", "+x2", "-x11", "+x11", "@link", "-link", "+n5"}},
        // A name that changes kind: a file becomes a link and a link a file.
        BurstCase{"KindsChange",
                  {"-link", "+link", "-x0", "@x0", "-x1", "@x1", "-x2", "+x2", "-x3", "+x3", "-x4", "+x4", "-x5",
                   "+x5", "-x6", "+x6", "-x7", "+x7", "-x8", "+x8", "-x9", "+x9", "-x10", "+x10"}}),
    [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

} // namespace

