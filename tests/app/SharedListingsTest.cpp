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
