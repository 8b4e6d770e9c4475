// The window's two panes show the administrator's root from one listing:
// read once when the window opens, changed by the change registry without
// being read again, its objects told apart by their bytes.
#include "app/MainForm.h"
#include "model/FolderListing.h"
#include "model/FolderListingCache.h"
#include "platform/core/Application.h"
#include "platform/namespace/ShellNamespace.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/AnsweredMessages.h"
#include "tests/support/EventLoopWait.h"
#include "views/link/ZibShellLink.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class SharedListings : public ::testing::Test, protected AnsweredMessages {
protected:
    void SetUp() override
    {
        platform::Application::instance()->clearTerminationRequest();
        world.tree.file(QStringLiteral("vol/Games/readme.txt"), "r");
        world.tree.folder(QStringLiteral("vol/Games/maps"));
        // Three names, two of which look alike on the screen ("a\uFFFD").
        for (const char* name : {"a", "a\xff", "a\xfe"})
            touch(name);
        root = world.tree.path(QStringLiteral("vol/Games")) + u'/';
        const QString file = world.tree.file(QStringLiteral("config.ini"),
                                             "[Security]\nShowFiles=1\nAccesedPath=" + QFile::encodeName(root) + "\n");
        form = std::make_unique<TMainForm>(file);
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(waitUntil([&] { return form->ShellList->Path() == root && form->ShellList->count() == 5; }));
        ASSERT_TRUE(waitUntil([&] { return topNode() && topNode()->childCount() == 5; }));
    }
    void TearDown() override { form.reset(); }

    void touch(const QByteArray& name) const
    {
        const QByteArray path = world.bytes(QStringLiteral("vol/Games/")) + name;
        ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
    }
    platform::TreeNode* topNode() const { return form->ShellTree->firstNode(); }
    static platform::TreeNode* childNamed(platform::TreeNode* parent, const QString& name)
    {
        for (platform::TreeNode* child = parent ? parent->firstChild() : nullptr; child; child = child->nextSibling()) {
            if (child->text() == name)
                return child;
        }
        return nullptr;
    }
    static QStringList childTexts(const platform::TreeNode* parent)
    {
        QStringList texts;
        for (const platform::TreeNode* child = parent->firstChild(); child; child = child->nextSibling())
            texts << child->text();
        return texts;
    }
    std::shared_ptr<model::FolderListing> rootListing() const
    {
        IdListPtr list;
        if (platform::FAILED(ShellSpace()->parsePath(world.bytes(QStringLiteral("vol/Games")), list)))
            return nullptr;
        return form->ZibShellLink->Listings().find(list.get());
    }

    NamespaceTree world;
    ShellEngine engine{world.places()};
    QString root;
    std::unique_ptr<TMainForm> form;
};

TEST_F(SharedListings, TheRootIsReadOnceForBothPanes)
{
    const auto listing = rootListing();
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->fullReads(), 1);
    EXPECT_TRUE(listing->isLive());
}

TEST_F(SharedListings, ABurstReachesBothPanesWithoutReadingTheRootAgain)
{
    for (int i = 0; i < 400; ++i)
        touch("new" + QByteArray::number(i));
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() == 405 && topNode()->childCount() == 405; }, 30000));
    EXPECT_EQ(rootListing()->fullReads(), 1);
}

// What comes into an open folder of the tree, leaves it or moves between
// two open folders reaches the tree through the folders' listings (which
// have applied it once), in the folders' order, folders first.
TEST_F(SharedListings, ChangesInOpenFoldersReachTheTreeThroughTheirListings)
{
    platform::TreeNode* maps = childNamed(topNode(), QStringLiteral("maps"));
    ASSERT_NE(maps, nullptr);
    touch("maps/level1");
    ASSERT_TRUE(form->ShellTree->expand(*maps));
    ASSERT_TRUE(waitUntil([&] { return childTexts(maps) == QStringList{QStringLiteral("level1")}; }));
    const QByteArray games = world.bytes(QStringLiteral("vol/Games/"));

    ASSERT_EQ(::mkdir((games + "saves").constData(), 0755), 0);
    ASSERT_EQ(::rename((games + "readme.txt").constData(), (games + "maps/readme.txt").constData()), 0);
    ASSERT_EQ(::rename((games + "maps/level1").constData(), (games + "level1").constData()), 0);
    ASSERT_EQ(::unlink((games + "a").constData()), 0);

    const QStringList top{QStringLiteral("maps"), QStringLiteral("saves"), QString::fromUtf8("a\uFFFD"),
                          QString::fromUtf8("a\uFFFD"), QStringLiteral("level1")};
    const QStringList inMaps{QStringLiteral("readme.txt")};
    ASSERT_TRUE(waitUntil([&] { return childTexts(topNode()) == top && childTexts(maps) == inMaps; }, 30000))
        << childTexts(topNode()).join(u'|').toStdString() << " / " << childTexts(maps).join(u'|').toStdString();
    EXPECT_EQ(childNamed(topNode(), QStringLiteral("maps")), maps) << "the open folder keeps its node";
    EXPECT_TRUE(maps->isExpanded());
    EXPECT_EQ(rootListing()->fullReads(), 1);
    ASSERT_TRUE(waitUntil([&] { return !form->ShellTree->ChangesPending(); }));
}

// F5 reads the root from the disk again — once, though both panes show it.
TEST_F(SharedListings, F5ReadsTheRootFromTheDiskOnceForBothPanes)
{
    const auto listing = rootListing();
    ASSERT_NE(listing, nullptr);
    const int before = listing->fullReads();
    touch("made-meanwhile"); // on the disk before the key: both panes show it after
    form->ShellList->setFocus();
    QTest::keyClick(form->ShellList->activeView(), Qt::Key_F5);
    EXPECT_EQ(listing->fullReads(), before + 1);
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() == 6 && topNode()->childCount() == 6; }));
    EXPECT_EQ(listing->fullReads(), before + 1);
}

TEST_F(SharedListings, NamesThatLookAlikeStayApartThroughARefresh)
{
    // A change in the root makes both panes bring their items in line.
    touch("b");
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() == 6 && topNode()->childCount() == 6; }));
    // Once more, after the list's and the tree's delays have passed.
    touch("c");
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() == 7 && topNode()->childCount() == 7; }));
    EXPECT_FALSE(form->ShellList->RefreshPending());
    EXPECT_FALSE(form->ShellTree->ChangesPending());
    EXPECT_EQ(form->ShellList->count(), 7);
    EXPECT_EQ(topNode()->childCount(), 7);
}

} // namespace
