// Start-up in any order of the window's events: with a root folder the
// list reads the root first and never anything outside it — not before the
// root is applied, not when the window is shown, resized or focused, not
// when a late selection tick or link message names Computer.
#include "app/FullScreen.h"
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellScout.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ListFolderLog.h"
#include "tests/support/ScopedVariable.h"
#include "views/list/ZibShellList.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What Computer's list is, as the tree would send it.
IdListPtr computer()
{
    TShellScout engine;
    engine.SetSpecialFolder(SF_DRIVES);
    return engine.GetFolderIDList();
}

// Runs the tree's timers at once, as a slow start-up would let them fire.
void fireTreeTimers(TZibShellTree& tree)
{
    for (QTimer* timer : tree.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->start(0);
    QCoreApplication::processEvents();
}

class StartOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance()->clearTerminationRequest();
        world.tree.file(QStringLiteral("vol/Games/readme.txt"), "r");
        world.tree.folder(QStringLiteral("vol/Games/quake"));
    }
    void TearDown() override { platform::Application::instance()->setHintHandler({}); }

    std::unique_ptr<TMainForm> start(const QByteArray& rootLine)
    {
        const QString file = world.tree.file(QStringLiteral("config.ini"), "[Security]\nShowFiles=1\n" + rootLine + "\n");
        return std::make_unique<TMainForm>(file);
    }

    QString root() const { return world.tree.path(QStringLiteral("vol/Games")) + u'/'; }
    QByteArray rootLine() const { return "AccesedPath=" + QFile::encodeName(root()); }

    NamespaceTree world;
    ScopedVariable cacheHome{"XDG_CACHE_HOME", world.tree.path(QStringLiteral("cache"))};
    ShellEngine engine{world.places()};
    platform::ScopedMessagePresenter presenter{[](const platform::MessageBox::Request&) {
        return platform::MessageBox::Button::Ok;
    }};
};

struct LateEvent {
    const char* name;
    std::function<void(TMainForm&)> act;
};

// Each case: what happens to the window after its construction, in one of
// the orders a compositor or a slow machine may produce.
const LateEvent kLateEvents[] = {
    {"nothing", [](TMainForm&) {}},
    {"shown",
     [](TMainForm& form) {
         form.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
     }},
    {"shown covering the screen, resized, focused",
     [](TMainForm& form) {
         showCoveringTheScreen(form);
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
         form.resize(1280, 720);
         form.ShellTree->setFocus();
         form.ShellList->setFocus();
         QCoreApplication::processEvents();
     }},
    {"the tree's selection tick after the window is shown",
     [](TMainForm& form) {
         form.show();
         fireTreeTimers(*form.ShellTree);
     }},
    {"the tree reports Computer through the link",
     [](TMainForm& form) {
         const IdListPtr drives = computer();
         form.ZibShellLink->ChangeFolder(form.ShellTree, drives.get());
     }},
    {"the tree is asked for Computer",
     [](TMainForm& form) {
         form.ShellTree->SetSpecialFolder(SF_DRIVES);
         fireTreeTimers(*form.ShellTree);
     }},
    {"the list is given the design's Computer again",
     [](TMainForm& form) { form.ShellList->SetSpecialFolder(SF_DRIVES); }},
    {"the list is given an empty path (Computer)", [](TMainForm& form) { form.ShellList->SetPath(QString()); }},
};

} // namespace

TEST_F(StartOrder, TheListShowsTheRootBeforeAnyEventAndNothingOutsideItAfterAny)
{
    for (const LateEvent& late : kLateEvents) {
        SCOPED_TRACE(late.name);
        ListFolderLog log;
        auto form = start(rootLine());
        // Before the event loop ever ran, so before any frame was drawn.
        ASSERT_EQ(form->ShellList->Path(), root());
        EXPECT_EQ(form->ShellList->count(), 2);
        ASSERT_FALSE(log.shown().isEmpty());
        EXPECT_EQ(log.shown().front(), root()) << "the root is the first folder the list reads";

        late.act(*form);
        EXPECT_TRUE(waitUntil([&] { return !form->ShellTree->ChangesPending(); }));
        QCoreApplication::processEvents();

        EXPECT_EQ(form->ShellList->Path(), root());
        EXPECT_EQ(AddBackslash(form->ShellTree->GetNodePath(form->ShellTree->firstNode())), root());
        EXPECT_TRUE(log.shownOutside(root()).isEmpty()) << log.shownOutside(root()).join(u' ').toStdString();
    }
}

TEST_F(StartOrder, WithoutARootBothPanesStillStartInComputer)
{
    ListFolderLog log;
    auto form = start("AccesedPath=");
    EXPECT_EQ(form->ShellList->SpecialFolder(), SF_DRIVES);
    EXPECT_EQ(form->ShellTree->SpecialFolder(), SF_DRIVES);
    ASSERT_FALSE(log.shown().isEmpty());
    for (const QString& folder : log.shown())
        EXPECT_TRUE(folder.startsWith(u'«')) << folder.toStdString() << ": only Computer is read";
    EXPECT_TRUE(form->ShellList->RootFolder().isEmpty());
}

TEST_F(StartOrder, ARefusedStartReadsNoFolderAtAll)
{
    ListFolderLog log;
    auto form = start("AccesedPath=" + QFile::encodeName(world.tree.path(QStringLiteral("vol/gone"))));
    EXPECT_TRUE(platform::Application::instance()->terminated());
    EXPECT_TRUE(log.shown().isEmpty()) << log.shown().join(u' ').toStdString();
    EXPECT_EQ(form->ShellList->count(), 0);
}
