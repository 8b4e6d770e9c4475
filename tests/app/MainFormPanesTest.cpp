// The window's panes: design settings, the configuration applied to them,
// the view buttons, the selection count and keeping the list in the root.
#include "app/MainForm.h"
#include "platform/clipboard/FileMimeData.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScopedVariable.h"
#include "views/list/ZibShellList.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a TMainForm from a config.ini written into the test's own NamespaceTree and checks how
// its panes, buttons and status text respond. A test hands start() the text of a configuration,
// receives the window after one round of events, then drives the panes directly or by mouse click.
// List contents and changes on disk may arrive later, so such results are awaited with waitUntil
// instead of being read at once. The parameterised suite at the end reuses the fixture: it selects
// five files, makes some or all of them leave the list in different ways, and compares the status
// bar with the selection that remains.
class Panes : public ::testing::Test {
protected:
    // The Application is shared by the whole process, so a termination request left by an earlier
    // window would still be set when the next one starts.
    void SetUp() override { platform::Application::instance()->clearTerminationRequest(); }
    // A handler set during the test would outlive the window, which is local to the test body and
    // already destroyed here.
    void TearDown() override { platform::Application::instance()->setHintHandler({}); }

    // The caller owns the window. One round of events does not promise a filled list, so a test
    // waits for the state it needs. The file name is the same on each call, so tests that loop
    // over configurations rely on the new text replacing the old.
    std::unique_ptr<TMainForm> start(const QByteArray& config)
    {
        const QString file = world.tree.file(QStringLiteral("config.ini"), config);
        auto form = std::make_unique<TMainForm>(file);
        QCoreApplication::processEvents();
        return form;
    }

    // The trailing slash matters because results are compared as strings with the list's Path(),
    // which ends in one.
    QString dir(const QString& relative) const { return world.tree.path(relative) + u'/'; }

    // Must stay the first member: cacheHome and engine are initialised from it, and it has to
    // outlive them on destruction.
    NamespaceTree world;
    // Thumbnails the panes make go to a cache of the test's own.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", world.tree.path(QStringLiteral("cache"))};
    ShellEngine engine{world.places()};
    // Answers each message box with Ok, so that none can hold up the run waiting for a user.
    platform::ScopedMessagePresenter presenter{[](const platform::MessageBox::Request&) {
        return platform::MessageBox::Button::Ok;
    }};
};

TEST_F(Panes, WithoutRootTheTreeShowsTheDesktopAndBothPanesShowComputer)
{
    auto form = start("[Security]\nAccesedPath=\n");
    ASSERT_EQ(form->ShellTree->topLevelCount(), 1);
    EXPECT_EQ(form->ShellTree->RootedAt(), SF_DESKTOP);
    EXPECT_EQ(form->ShellTree->SpecialFolder(), SF_DRIVES);
    // The tree's folder is checked at once, but the list may reach Computer only after further
    // events.
    EXPECT_TRUE(waitUntil([&] { return form->ShellList->SpecialFolder() == SF_DRIVES; }));
    EXPECT_FALSE(form->ZibShellLink->OnChange) << "no root: OnChange stays unassigned";
}

TEST_F(Panes, ConfiguredRootIsTheTreesOnlyTopLevelNodeAndTheListShowsIt)
{
    const QString root = dir(QStringLiteral("vol/sub"));
    // The configuration is raw bytes, so the path is encoded the way file names are.
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(root) + "\n");
    ASSERT_EQ(form->ShellTree->topLevelCount(), 1);
    EXPECT_EQ(AddBackslash(form->ShellTree->GetNodePath(form->ShellTree->firstNode())), root);
    EXPECT_TRUE(waitUntil([&] { return form->ShellList->Path() == root; })) << form->ShellList->Path().toStdString();
    EXPECT_TRUE(form->ZibShellLink->OnChange);
}

TEST_F(Panes, RootGivenAsALinkOrWithoutSlashCountsAsInside)
{
    // The link's path goes into the configuration without a closing slash, which covers both
    // variants of the title in one start.
    const QString link = world.tree.symlink(QStringLiteral("games-link"), world.tree.path(QStringLiteral("vol")));
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(link) + "\n");
    ASSERT_EQ(form->ShellTree->topLevelCount(), 1);
    // The expected root is taken from the tree's node, not from the link, so the test holds
    // whether the window keeps the link's path or resolves it.
    const QString root = AddBackslash(form->ShellTree->GetNodePath(form->ShellTree->firstNode()));
    EXPECT_FALSE(root.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return form->ShellList->Path() == root; }));
    form->KeepListInRoot(); // the root itself is inside: nothing moves
    EXPECT_EQ(form->ShellList->Path(), root);
}

TEST_F(Panes, ListIsBroughtBackWhenItLeavesTheRoot)
{
    // Games and games must be two separate folders, so this test needs a case-sensitive file
    // system.
    world.tree.folder(QStringLiteral("vol/Games/quake"));
    world.tree.folder(QStringLiteral("vol/games"));
    world.tree.folder(QStringLiteral("vol/Games2"));
    const QString root = dir(QStringLiteral("vol/Games"));
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(root) + "\n");
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->Path() == root; }));

    // The root is vol/Games/. The path vol/Games2/ begins with the same letters but is not below
    // it, and vol/games/ differs only in case, so a plain prefix or a case-blind comparison would
    // wrongly let one of them pass. Only vol/Games/quake/ may stay.
    struct Case {
        const char* name;
        QString target;
        QString expected;
    } cases[] = {
        {"inside", dir(QStringLiteral("vol/Games/quake")), dir(QStringLiteral("vol/Games/quake"))},
        {"outside", dir(QStringLiteral("home")), root},
        {"other case", dir(QStringLiteral("vol/games")), root},
        {"common prefix", dir(QStringLiteral("vol/Games2")), root},
    };
    for (const Case& c : cases) {
        form->ShellList->SetPath(c.target);
        // The path is read straight afterwards with no events in between, so the return to the
        // root must be complete when this call ends.
        form->KeepListInRoot(); // as the link does after a folder change
        EXPECT_EQ(form->ShellList->Path(), c.expected) << c.name;
    }
}

TEST_F(Panes, ConfigurationReachesEachPaneOnly)
{
    // The first two rows would also pass if the two keys were swapped. The third, with 1 and 0,
    // ties ShowFiles to the tree and ShowHiddenObjects to the list.
    struct Case {
        const char* config;
        bool treeFiles;
        bool listHidden;
    } cases[] = {
        {"[Security]\nShowFiles=1\nShowHiddenObjects=1\n", true, true},
        {"[Security]\nShowFiles=0\nShowHiddenObjects=0\n", false, false},
        {"[Security]\nShowFiles=1\nShowHiddenObjects=0\n", true, false},
    };
    for (const Case& c : cases) {
        auto form = start(c.config);
        EXPECT_EQ(bool(form->ShellTree->ShowOptions() & ShowOption(soShowFiles)), c.treeFiles) << c.config;
        EXPECT_EQ(bool(form->ShellList->ShowOptions() & ShowOption(soShowHidden)), c.listHidden) << c.config;
        EXPECT_FALSE(form->ShellTree->ShowOptions() & ShowOption(soShowHidden)) << "the tree never shows hidden objects";
        EXPECT_TRUE(form->ShellList->ShowOptions() & ShowOption(soShowFiles)) << "the list always shows files";
    }
}

TEST_F(Panes, ViewButtonsSwitchTheListStyle)
{
    auto form = start("");
    form->show();
    struct Case {
        QToolButton* button;
        TViewStyle style;
    } cases[] = {{form->DetailsButton, vsReport},
                 {form->IconListButton, vsList},
                 {form->SmallIconsButton, vsSmallIcon},
                 {form->LargeIconsButton, vsIcon}};
    for (const Case& c : cases) {
        // Switched on again before each click, so that every button has to turn thumbnails off,
        // not just the first.
        form->ShellList->SetThumbnails(true);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(form->ShellList->ViewStyle(), c.style);
        EXPECT_FALSE(form->ShellList->Thumbnails());
    }
}

TEST_F(Panes, ThumbnailButtonShowsPicturesAndTheViewButtonsFollowTheList)
{
    // One plain colour makes a single sampled pixel enough to tell the photo from its placeholder.
    QImage blue(120, 90, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    world.tree.folder(QStringLiteral("vol/pics"));
    ASSERT_TRUE(blue.save(world.tree.path(QStringLiteral("vol/pics/photo.png"))));
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(dir(QStringLiteral("vol/pics"))) + "\n");
    form->resize(900, 600);
    form->show();
    TZibShellList& list = *form->ShellList;
    ASSERT_TRUE(waitUntil([&] { return list.count() == 1; }));

    // Starting from the report view proves that the large icons seen next come from the thumbnail
    // button and not from the style the window opened with.
    QTest::mouseClick(form->DetailsButton, Qt::LeftButton);
    ASSERT_EQ(list.ViewStyle(), vsReport);
    QTest::mouseClick(form->TumbnailsButton, Qt::LeftButton);
    EXPECT_TRUE(list.Thumbnails());
    EXPECT_EQ(list.ViewStyle(), vsIcon) << "the list went to large icons by itself";
    EXPECT_TRUE(form->TumbnailsButton->isChecked());
    for (QToolButton* other : {form->LargeIconsButton, form->SmallIconsButton, form->IconListButton, form->DetailsButton})
        EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
    // Each try renders the list first, then looks up the item and its image index anew, since
    // either may change while the picture is being made.
    EXPECT_TRUE(waitUntil([&] {
        list.grab();
        const platform::ListItem* photo = list.item(0);
        return photo && list.largeImages()->pixmap(photo->imageIndex()).toImage().pixelColor(40, 30) == QColor(Qt::blue);
    })) << "the picture replaces the placeholder";

    // Thumbnails and large icons share the style vsIcon, so only Thumbnails() and the checked
    // button can tell them apart.
    QTest::mouseClick(form->LargeIconsButton, Qt::LeftButton);
    EXPECT_FALSE(list.Thumbnails());
    EXPECT_EQ(list.ViewStyle(), vsIcon);
    EXPECT_TRUE(form->LargeIconsButton->isChecked());
    EXPECT_FALSE(form->TumbnailsButton->isChecked());
}

TEST_F(Panes, SelectionCountGoesToTheStatusBar)
{
    world.tree.file(QStringLiteral("vol/sub/a.txt"));
    world.tree.file(QStringLiteral("vol/sub/b.txt"));
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(dir(QStringLiteral("vol/sub"))) + "\n");
    // The two files made above plus at least one entry the tree already holds there. The expected
    // text uses the real count, so further entries do no harm.
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() >= 3; }));
    form->ShellList->selectAll();
    EXPECT_EQ(form->statusText(),
              QString::number(form->ShellList->count()) + QStringLiteral(" объект(ов) выделен(о)."));
    form->ShellList->clearSelection();
    EXPECT_EQ(form->statusText(), QStringLiteral("0 объект(ов) выделен(о)."));
}

// What the selection count becomes once five selected items are gone, or
// the list's folder changes under them.
struct SelectionLoss {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int filesBesides; // in the folder besides the five, so a big folder is read anew as a whole
    std::function<void(const NamespaceTree&, TZibShellList&)> act;
    // Selected items left out of the five: with chosen0 and chosen3 deleted, 5 - 2 = 3.
    int remaining;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const SelectionLoss& loss, std::ostream* out)
{
    *out << loss.name;
}

// Panes already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StatusBarSelection : public Panes, public ::testing::WithParamInterface<SelectionLoss> {};

TEST_P(StatusBarSelection, FollowsSelectedItemsThatGo)
{
    const SelectionLoss& loss = GetParam();
    for (int i = 0; i < 5; ++i)
        world.tree.file(QStringLiteral("vol/sub/chosen%1.txt").arg(i));
    for (int i = 0; i < loss.filesBesides; ++i)
        world.tree.file(QStringLiteral("vol/sub/other%1.txt").arg(i));
    world.tree.folder(QStringLiteral("vol/sub/elsewhere"));
    auto form = start("[Security]\nAccesedPath=" + QFile::encodeName(dir(QStringLiteral("vol/sub"))) + "\n");
    TZibShellList& list = *form->ShellList;
    // A lower bound, because the elsewhere folder is listed too: two files besides give 7, while
    // the list shows at least 8.
    ASSERT_TRUE(waitUntil([&] { return list.count() >= 5 + loss.filesBesides; }));
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->caption().startsWith(QStringLiteral("chosen")))
            list.item(i)->setSelected(true);
    }
    ASSERT_EQ(form->statusText(), QStringLiteral("5 объект(ов) выделен(о)."));

    loss.act(world, list);
    const QString expected = QString::number(loss.remaining) + QStringLiteral(" объект(ов) выделен(о).");
    // The count may be right while a refresh that could still change it is waiting, so both
    // conditions must hold. The status text is then read once, without a further wait.
    EXPECT_TRUE(waitUntil([&] { return list.selectedCount() == loss.remaining && !list.RefreshPending(); }));
    EXPECT_EQ(form->statusText(), expected);
}

// Moves chosen0 up to chosen(count - 1) one level down: they leave the listed folder but stay on
// the disk. A failed assertion returns from this function only, and the calling test goes on.
void MoveChosen(const NamespaceTree& world, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("chosen%1.txt").arg(i);
        ASSERT_TRUE(QFile::rename(world.tree.path(QStringLiteral("vol/sub/") + name),
                                  world.tree.path(QStringLiteral("vol/sub/elsewhere/") + name)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panes, StatusBarSelection,
    ::testing::Values(
        SelectionLoss{"DeletedFromOutside", 2,
                      [](const NamespaceTree& world, TZibShellList&) {
                          for (int i = 0; i < 5; ++i)
                              QFile::remove(world.tree.path(QStringLiteral("vol/sub/chosen%1.txt").arg(i)));
                      },
                      0},
        SelectionLoss{"SomeDeletedFromOutside", 2,
                      [](const NamespaceTree& world, TZibShellList&) {
                          // One file from the start and one from the middle, so chosen1, chosen2
                          // and chosen4 must keep their selection across the gaps.
                          QFile::remove(world.tree.path(QStringLiteral("vol/sub/chosen0.txt")));
                          QFile::remove(world.tree.path(QStringLiteral("vol/sub/chosen3.txt")));
                      },
                      3},
        SelectionLoss{"CutAndPastedElsewhere", 2,
                      [](const NamespaceTree& world, TZibShellList& list) {
                          ASSERT_TRUE(list.InvokeVerb(QStringLiteral("cut")));
                          platform::fileclipboard::clear(); // "pasted" by moving them below
                          MoveChosen(world, 5);
                      },
                      0},
        SelectionLoss{"GoneFromABigFolderReadAnew", 400,
                      [](const NamespaceTree& world, TZibShellList&) { MoveChosen(world, 5); }, 0},
        SelectionLoss{"TheListShowsAnotherFolder", 2,
                      [](const NamespaceTree& world, TZibShellList& list) {
                          // No file is touched here; the selection ends because the list changes
                          // folder. The target lies inside the root, so the list has no reason to
                          // be sent back.
                          list.SetPath(world.tree.path(QStringLiteral("vol/sub/elsewhere")));
                      },
                      0}),
    [](const ::testing::TestParamInfo<SelectionLoss>& info) { return std::string(info.param.name); });

} // namespace
