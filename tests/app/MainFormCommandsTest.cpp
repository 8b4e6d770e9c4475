// The window's file commands from the toolbar, the popup menu and the
// keyboard, sent to the focused pane only, through the real verbs on a
// temporary world. Runs headless, and again in a real X server (Xvfb).
#include "app/MainForm.h"
#include "app/RootGuard.h"
#include "tests/support/AnsweredMessages.h"
#include "platform/clipboard/FileMimeData.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PopupMenu.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/Unprivileged.h"
#include "views/list/ZibShellList.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class WindowCommands : public ::testing::Test, protected AnsweredMessages {
protected:
    void SetUp() override
    {
        platform::Application::instance()->clearTerminationRequest();
        world.tree.file(QStringLiteral("vol/Games/a.txt"), "a");
        world.tree.file(QStringLiteral("vol/Games/b.txt"), "b");
        world.tree.file(QStringLiteral("vol/Games/saves/s1.sav"), "s");
        world.tree.folder(QStringLiteral("vol/Games/maps"));
        world.tree.folder(QStringLiteral("vol/outside"));
        world.tree.symlink(QStringLiteral("vol/Games/escape"), world.tree.path(QStringLiteral("vol/outside")));
        platform::VerbEnvironment& verbs = engine.verbEnvironment();
        verbs.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        verbs.progressDelayMs = 60000;
        verbs.open = [](const QByteArray&, QString&) { return true; };
        root = dir(QStringLiteral("vol/Games"));
        const QString file = world.tree.file(QStringLiteral("config.ini"),
                                             "[Security]\nShowFiles=0\nAccesedPath=" + QFile::encodeName(root) + "\n");
        form = std::make_unique<TMainForm>(file);
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return form->ShellList->Path() == root && form->ShellList->count() >= 4; }));
    }
    void TearDown() override
    {
        form.reset();
        platform::fileclipboard::clear();
        platform::Application::instance()->setHintHandler({});
    }

    QString dir(const QString& relative) const { return world.tree.path(relative) + u'/'; }
    bool exists(const QString& relative) const { return QFileInfo::exists(world.tree.path(relative)); }
    platform::ListItem* listItem(const QString& caption) const
    {
        for (int i = 0; i < form->ShellList->count(); ++i) {
            if (form->ShellList->item(i)->caption() == caption)
                return form->ShellList->item(i);
        }
        return nullptr;
    }
    bool focusList()
    {
        form->ShellList->activeView()->setFocus();
        return waitUntil([&] { return form->ShellList->isAncestorOf(QApplication::focusWidget()); });
    }
    bool focusTree()
    {
        form->ShellTree->activeView()->setFocus();
        return waitUntil([&] { return form->ShellTree->isAncestorOf(QApplication::focusWidget()); });
    }
    void selectInList(const QString& caption)
    {
        form->ShellList->clearSelection();
        platform::ListItem* item = listItem(caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        item->setSelected(true);
        item->setFocused(true);
    }
    void selectInTree(const QString& folder)
    {
        form->ShellTree->SetSelectedFolder(folder);
        ASSERT_TRUE(waitUntil([&] { return AddBackslash(form->ShellTree->SelectedFolder()) == AddBackslash(folder); }));
    }
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Until the tree's report timer has run out, or never ran, and what its
    // tick told the link has been done.
    bool treeReported()
    {
        TZibShellTree& tree = *form->ShellTree;
        return waitForTimersToStop(tree, [&](const QTimer& timer) { return timer.interval() == tree.SelectTimerInterval(); });
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // Opens the popup menu over the focused pane and chooses `caption`
    // in the real menu. The choice is made once the menu is up, however
    // long that takes; a menu that never opens, or lacks the entry, is
    // closed, so the test fails instead of waiting in it for good.
    void fromPopupMenu(platform::ItemControl* pane, const QString& caption)
    {
        const auto closeMenus = [] {
            for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
                QApplication::activePopupWidget()->close();
        };
        const auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
        // Up: shown and on the screen, as a person sees it before clicking.
        const auto up = [](const QMenu* menu) { return menu && menu->windowHandle() && menu->windowHandle()->isExposed(); };
        std::unique_ptr<WhenReady> inSubMenu;
        const WhenReady inMenu([&] { return up(openMenu()); },
                               [&] {
                                   QMenu* menu = openMenu();
                                   QAction* action = platform::findMenuAction(*menu, caption);
                                   if (action && !action->menu()) {
                                       QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                                       return;
                                   }
                                   // A sub-menu: open it, then choose its entry.
                                   for (QAction* item : menu->actions()) {
                                       QMenu* sub = item->menu();
                                       if (!sub || !platform::findMenuAction(*sub, caption))
                                           continue;
                                       menu->setActiveAction(item);
                                       sub->popup(menu->mapToGlobal(menu->actionGeometry(item).topRight()));
                                       inSubMenu = std::make_unique<WhenReady>(
                                           [sub, up] { return QApplication::activePopupWidget() == sub && up(sub); },
                                           [sub, caption] {
                                               QAction* inSub = platform::findMenuAction(*sub, caption);
                                               QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(inSub).center());
                                           },
                                           closeMenus);
                                       return;
                                   }
                                   ADD_FAILURE() << "no entry " << caption.toStdString() << " in the popup menu";
                                   closeMenus();
                               },
                               closeMenus);
        QWidget* view = pane->activeView()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(view, &event);
        // The keyboard comes back to the pane when the menu has gone (on a
        // loaded machine a little later): the test's next keys go there.
        waitUntil([&] {
            const QWidget* focus = QApplication::focusWidget();
            return !QApplication::activePopupWidget() && focus && (focus == pane || pane->isAncestorOf(focus));
        });
    }

    // One file command as the visitor reaches it: its button, its item in
    // the popup menu, the window's handler and the pane's key.
    struct FileCommand {
        const char* verb;
        QToolButton* TMainForm::*button;
        QAction* TMainForm::*item;
        void (TMainForm::*handler)();
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    static const FileCommand& command(const char* verb)
    {
        static const FileCommand commands[] = {
            {"cut", &TMainForm::CutButton, &TMainForm::MenuItem1, &TMainForm::CutButtonClick, Qt::Key_X, Qt::ControlModifier},
            {"copy", &TMainForm::CopyButton, &TMainForm::MenuItem2, &TMainForm::CopyButtonClick, Qt::Key_C, Qt::ControlModifier},
            {"paste", &TMainForm::PasteButton, &TMainForm::N3, &TMainForm::PasteButtonClick, Qt::Key_V, Qt::ControlModifier},
            {"delete", &TMainForm::DeleteButton, &TMainForm::N5, &TMainForm::DeleteButtonClick, Qt::Key_Delete, Qt::NoModifier},
            {"rename", &TMainForm::RenameButton, &TMainForm::N9, &TMainForm::RenameButtonClick, Qt::Key_F2, Qt::NoModifier},
        };
        for (const FileCommand& c : commands) {
            if (qstrcmp(c.verb, verb) == 0)
                return c;
        }
        std::abort();
    }
    // Whether the command's button and menu item are enabled as the popup
    // menu opens; false with a note when they disagree.
    bool offered(const FileCommand& c)
    {
        emit form->PopupMenu->aboutToShow();
        const bool button = (form.get()->*c.button)->isEnabled();
        EXPECT_EQ(button, (form.get()->*c.item)->isEnabled()) << c.verb;
        return button;
    }
    // The messages the key and the window's handler show: each the same.
    void expectRefused(const FileCommand& c, const QString& message)
    {
        messages.clear();
        key(c.key, c.modifiers);
        EXPECT_EQ(messages, QStringList{message}) << c.verb << " from its key";
        messages.clear();
        (form.get()->*c.handler)();
        EXPECT_EQ(messages, QStringList{message}) << c.verb << " from the toolbar";
    }

    QString RootGuardMessage() const { return form->RootWatch()->pin().unavailableMessage(); }

    NamespaceTree world;
    ShellEngine engine{world.places()};
    QString root;
    std::unique_ptr<TMainForm> form;
};

TEST_F(WindowCommands, ToolbarCommandsGoToTheFocusedPaneOnly)
{
    // The tree stands at the root (its top-level node, which no command
    // deletes); the list shows the root.
    selectInList(QStringLiteral("a.txt"));
    form->ParentButton->setFocusPolicy(Qt::StrongFocus);
    form->ParentButton->setFocus(); // neither pane
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->ParentButton; }));
    click(form->DeleteButton);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/a.txt")));

    ASSERT_TRUE(focusList());
    selectInList(QStringLiteral("a.txt"));
    click(form->DeleteButton);
    EXPECT_FALSE(exists(QStringLiteral("vol/Games/a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/maps")));
    EXPECT_EQ(form->ShellList->Path(), root);

    // With the tree focused the same button goes to the tree's folder.
    selectInTree(dir(QStringLiteral("vol/Games/maps")));
    ASSERT_TRUE(focusTree());
    click(form->DeleteButton);
    EXPECT_TRUE(waitUntil([&] { return !exists(QStringLiteral("vol/Games/maps")); }));
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/b.txt")));
    // Both panes follow.
    EXPECT_TRUE(waitUntil([&] { return listItem(QStringLiteral("a.txt")) == nullptr; }));
}

TEST_F(WindowCommands, DeleteFromThePopupMenuOnTheTreeDeletesTheTreesFolder)
{
    selectInTree(dir(QStringLiteral("vol/Games/maps")));
    ASSERT_TRUE(focusTree());
    fromPopupMenu(form->ShellTree, QStringLiteral("Удалить"));
    ASSERT_TRUE(waitUntil([&] { return !exists(QStringLiteral("vol/Games/maps")); }));
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/a.txt")));
    EXPECT_TRUE(waitUntil([&] { return listItem(QStringLiteral("maps")) == nullptr; }));
}

// "Отменить" in the popup menu takes the last operation back; offered only
// while there is one.
TEST_F(WindowCommands, UndoFromThePopupMenuTakesTheLastOperationBack)
{
    ASSERT_TRUE(focusList());
    emit form->PopupMenu->aboutToShow();
    EXPECT_FALSE(form->UndoItem->isEnabled()) << "nothing done yet";
    selectInList(QStringLiteral("a.txt"));
    key(Qt::Key_X, Qt::ControlModifier);
    selectInList(QStringLiteral("saves"));
    click(form->PasteButton);
    ASSERT_TRUE(exists(QStringLiteral("vol/Games/saves/a.txt")));
    emit form->PopupMenu->aboutToShow();
    EXPECT_TRUE(form->UndoItem->isEnabled());
    ASSERT_TRUE(focusList());
    fromPopupMenu(form->ShellList, QStringLiteral("Отменить"));
    ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("vol/Games/a.txt")); }));
    EXPECT_FALSE(exists(QStringLiteral("vol/Games/saves/a.txt")));
}

TEST_F(WindowCommands, CopyPasteCutAndNewFolderFromToolbarMenuAndKeys)
{
    ASSERT_TRUE(focusList());
    selectInList(QStringLiteral("a.txt"));
    click(form->CopyButton);
    selectInList(QStringLiteral("saves"));
    fromPopupMenu(form->ShellList, QStringLiteral("Вставить"));
    ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("vol/Games/saves/a.txt")); }));

    selectInList(QStringLiteral("b.txt"));
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(listItem(QStringLiteral("b.txt"))->isCut());
    selectInList(QStringLiteral("maps"));
    click(form->PasteButton);
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/maps/b.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/Games/b.txt")));
    EXPECT_TRUE(waitUntil([&] { return listItem(QStringLiteral("b.txt")) == nullptr; }));

    // A new folder always goes into the list's folder, even from the tree.
    ASSERT_TRUE(focusTree());
    click(form->NewFolderButton);
    EXPECT_TRUE(QFileInfo(world.tree.path(QStringLiteral("vol/Games/Новая папка"))).isDir());
    ASSERT_TRUE(waitUntil([&] { return listItem(QStringLiteral("Новая папка")) != nullptr; }));
    EXPECT_TRUE(form->ShellList->isEditing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Сохранения"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("vol/Games/Сохранения")); }));
    // The tree follows without F5.
    EXPECT_TRUE(waitUntil([&] {
        form->ShellTree->SetSelectedFolder(dir(QStringLiteral("vol/Games/Сохранения")));
        return AddBackslash(form->ShellTree->SelectedFolder()) == dir(QStringLiteral("vol/Games/Сохранения"));
    }));
}

TEST_F(WindowCommands, RenameFromTheToolbarEditsInPlace)
{
    ASSERT_TRUE(focusList());
    selectInList(QStringLiteral("a.txt"));
    click(form->RenameButton);
    ASSERT_TRUE(form->ShellList->isEditing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("c.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/c.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/Games/a.txt")));
}

TEST_F(WindowCommands, NothingClimbsAboveTheRoot)
{
    ASSERT_TRUE(focusList());
    key(Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ShellList->Path(), root);
    click(form->ParentButton);
    ASSERT_TRUE(treeReported());
    EXPECT_EQ(form->ShellList->Path(), root);
    EXPECT_EQ(AddBackslash(form->ShellTree->SelectedFolder()), root);

    // A shortcut that leads outside is not entered: the list says why.
    selectInList(QStringLiteral("escape"));
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return form->ShellList->Path() == root; }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ярлык «escape» ведёт за пределы разрешённой папки, поэтому он не открыт.")});

    // Below the root, the parent button goes up one level and no further.
    selectInTree(dir(QStringLiteral("vol/Games/saves")));
    click(form->ParentButton);
    EXPECT_TRUE(waitUntil([&] { return AddBackslash(form->ShellTree->SelectedFolder()) == root; }));
    click(form->ParentButton);
    ASSERT_TRUE(treeReported());
    EXPECT_EQ(AddBackslash(form->ShellTree->SelectedFolder()), root);
}

// Another program can put any files on the clipboard: with a root set, a
// paste takes nothing from outside it — a cut would delete the file there.
TEST_F(WindowCommands, APasteOfObjectsOutsideTheRootIsRefusedAndTouchesNothingThere)
{
    world.tree.file(QStringLiteral("vol/outside/secret.txt"), "s");
    const QByteArray outsideFile = world.bytes(QStringLiteral("vol/outside/secret.txt"));
    const QByteArray inside = world.bytes(QStringLiteral("vol/Games/a.txt"));
    const struct {
        const char* name;
        QList<QByteArray> paths;
        bool cut;
    } cases[] = {
        {"cut from outside", {outsideFile}, true},
        {"copied from outside", {outsideFile}, false},
        {"one inside, one outside", {inside, outsideFile}, true},
        {"through a link to a folder outside", {world.bytes(QStringLiteral("vol/Games/escape/secret.txt"))}, true},
    };
    ASSERT_TRUE(focusList());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        platform::fileclipboard::put(c.paths, c.cut);
        selectInList(QStringLiteral("maps"));
        key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(QStringLiteral("вне разрешённой папки"))) << messages.first().toStdString();
        EXPECT_TRUE(exists(QStringLiteral("vol/outside/secret.txt")));
        EXPECT_TRUE(exists(QStringLiteral("vol/Games/a.txt")));
        EXPECT_FALSE(exists(QStringLiteral("vol/Games/maps/secret.txt")));
        EXPECT_FALSE(exists(QStringLiteral("vol/Games/maps/a.txt")));
    }
    // Objects inside the root paste as before.
    messages.clear();
    platform::fileclipboard::put({inside}, false);
    selectInList(QStringLiteral("maps"));
    click(form->PasteButton);
    EXPECT_TRUE(waitUntil([&] { return exists(QStringLiteral("vol/Games/maps/a.txt")); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// The root pinned: while the folder at the root's path is not the one
// found at start (renamed away, swapped for a link to another folder) the
// panes say so and the commands refuse with the reason; when the same
// folder is back, the panes show it again and commands run.
TEST_F(WindowCommands, WhileTheRootIsAwayThePanesSaySoAndCommandsWait)
{
    const QByteArray games = world.bytes(QStringLiteral("vol/Games"));
    const QByteArray away = world.bytes(QStringLiteral("vol/Games-away"));
    const auto notice = [&] { return form->findChild<QLabel*>(QStringLiteral("ListRootLost")); };
    const auto lostShown = [&] {
        return notice() && notice()->isVisible() && !form->ShellList->isVisible() && !form->ShellTree->isVisible();
    };
    const QString unavailable = RootGuardMessage();
    platform::fileclipboard::put({world.bytes(QStringLiteral("vol/Games/a.txt"))}, false);
    ASSERT_TRUE(focusList());

    ASSERT_EQ(::rename(games.constData(), away.constData()), 0);
    ASSERT_TRUE(waitUntil(lostShown));
    EXPECT_TRUE(notice()->text().startsWith(QStringLiteral("Папка «%1» недоступна").arg(world.tree.path(QStringLiteral("vol/Games")))));
    messages.clear();
    click(form->NewFolderButton);
    EXPECT_EQ(messages, QStringList{unavailable});

    // Another folder put in its place, by a link: still not the root.
    ASSERT_EQ(::symlink(world.bytes(QStringLiteral("vol/outside")).constData(), games.constData()), 0);
    // The guard has looked again, twice at least, and still finds it lost.
    ASSERT_TRUE(waitForTimerMarker(RootGuard::CheckIntervalMs, 3));
    EXPECT_TRUE(lostShown());
    for (QToolButton* button : {form->PasteButton, form->NewFolderButton, form->DeleteButton}) {
        messages.clear();
        click(button);
        EXPECT_EQ(messages, QStringList{unavailable});
    }
    EXPECT_TRUE(QDir(world.tree.path(QStringLiteral("vol/outside"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(away) + QStringLiteral("/Новая папка")));

    // The same folder back: shown afresh, commands run again.
    ASSERT_EQ(::unlink(games.constData()), 0);
    ASSERT_EQ(::rename(away.constData(), games.constData()), 0);
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->isVisible() && form->ShellTree->isVisible() && !notice()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->Path() == root && listItem(QStringLiteral("maps")); }));
    EXPECT_EQ(AddBackslash(form->ShellTree->GetNodePath(form->ShellTree->firstNode())), root);
    messages.clear();
    click(form->NewFolderButton);
    EXPECT_TRUE(waitUntil([&] { return exists(QStringLiteral("vol/Games/Новая папка")); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A command that cannot apply to what is selected says why, from its key
// as from the toolbar, and its button and menu item are disabled; where it
// applies, they are enabled.
TEST_F(WindowCommands, ACommandThatCannotApplySaysWhyAndIsDisabled)
{
    const QByteArray copied = world.bytes(QStringLiteral("vol/Games/b.txt"));
    const QString top = form->ShellTree->firstNode()->text();
    const struct {
        const char* name;
        bool inTree;
        const char* selection; // the list's item, or the tree's folder below the root; null: none, or the root
        bool clipboardFiles;
        const char* verb;
        QString refusal; // empty: the command applies
    } cases[] = {
        {"list, nothing selected", false, nullptr, true, "delete", QStringLiteral("Нечего удалять: ничего не выбрано.")},
        {"list, nothing selected", false, nullptr, true, "rename",
         QStringLiteral("Нечего переименовывать: ничего не выбрано.")},
        {"list, nothing selected", false, nullptr, true, "cut", QStringLiteral("Нечего вырезать: ничего не выбрано.")},
        {"list, nothing selected", false, nullptr, true, "copy", QStringLiteral("Нечего копировать: ничего не выбрано.")},
        {"list, nothing selected", false, nullptr, true, "paste", {}},
        {"list, empty clipboard", false, "maps", false, "paste",
         QStringLiteral("Нечего вставлять: в буфере обмена нет файлов или папок.")},
        {"list, a file", false, "a.txt", true, "delete", {}},
        {"list, a file", false, "a.txt", true, "rename", {}},
        {"list, a file", false, "a.txt", true, "cut", {}},
        {"list, a file", false, "a.txt", true, "copy", {}},
        {"list, a file", false, "a.txt", true, "paste", {}},
        {"tree, the root", true, nullptr, true, "delete", QStringLiteral("Нельзя удалить «%1»: это верхняя папка дерева.").arg(top)},
        {"tree, the root", true, nullptr, true, "rename",
         QStringLiteral("Нельзя переименовать «%1»: это верхняя папка дерева.").arg(top)},
        {"tree, the root", true, nullptr, true, "cut", QStringLiteral("Нельзя вырезать «%1»: это верхняя папка дерева.").arg(top)},
        {"tree, the root", true, nullptr, true, "copy", {}},
        {"tree, the root", true, nullptr, true, "paste", {}},
        {"tree, empty clipboard", true, nullptr, false, "paste",
         QStringLiteral("Нечего вставлять: в буфере обмена нет файлов или папок.")},
        {"tree, a folder", true, "maps", true, "delete", {}},
        {"tree, a folder", true, "maps", true, "rename", {}},
        {"tree, a folder", true, "maps", true, "cut", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.verb);
        if (c.clipboardFiles)
            platform::fileclipboard::put({copied}, false);
        else
            platform::fileclipboard::clear();
        if (c.inTree) {
            selectInTree(c.selection ? dir(QStringLiteral("vol/Games/") + QString::fromUtf8(c.selection)) : root);
            ASSERT_TRUE(focusTree());
        } else {
            ASSERT_TRUE(focusList());
            form->ShellList->clearSelection();
            if (c.selection)
                selectInList(QString::fromUtf8(c.selection));
        }
        const FileCommand& fileCommand = command(c.verb);
        EXPECT_EQ(offered(fileCommand), c.refusal.isEmpty());
        if (!c.refusal.isEmpty())
            expectRefused(fileCommand, c.refusal);
    }
    // Nothing was changed on the way.
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/maps")));
    EXPECT_EQ(AddBackslash(form->ShellTree->GetNodePath(form->ShellTree->firstNode())), root);
}

// The buttons follow the selection and the focus by themselves; a disabled
// one still tells what it is for.
TEST_F(WindowCommands, TheButtonsFollowTheSelectionAndKeepTheirTooltips)
{
    ASSERT_TRUE(focusList());
    form->ShellList->clearSelection();
    EXPECT_TRUE(waitUntil([&] { return !form->DeleteButton->isEnabled(); }));
    selectInList(QStringLiteral("a.txt"));
    EXPECT_TRUE(waitUntil([&] { return form->DeleteButton->isEnabled() && form->CopyButton->isEnabled(); }));
    // The tree's top-level node is selected there: no delete, but copy.
    ASSERT_TRUE(focusTree());
    EXPECT_TRUE(waitUntil([&] { return !form->DeleteButton->isEnabled() && form->CopyButton->isEnabled(); }));
    EXPECT_TRUE(form->NewFolderButton->isEnabled());

    QToolButton* button = form->DeleteButton;
    ASSERT_FALSE(button->isEnabled());
    const QPoint centre = button->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QCoreApplication::sendEvent(button, &help);
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Удалить"));
    QToolTip::hideText();

    // A disabled button does not stop the key: the list's Ctrl+C copies.
    ASSERT_TRUE(focusList());
    form->CopyButton->setEnabled(false);
    selectInList(QStringLiteral("a.txt"));
    messages.clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(platform::fileclipboard::contents().localPaths, QList<QByteArray>{world.bytes(QStringLiteral("vol/Games/a.txt"))});
}

// The account may not write the folder: delete, rename and cut of its
// objects, a paste and a new folder in it are refused with that reason
// and disabled; copying from it goes on. Root writes everywhere, so the
// case runs as an ordinary user.
TEST_F(WindowCommands, InAFolderTheAccountCannotWriteTheCommandsSayWhy)
{
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("WindowCommands.InAFolderTheAccountCannotWriteTheCommandsSayWhy")), 0);
        return;
    }
    world.tree.file(QStringLiteral("vol/Games/locked/f.txt"), "f");
    world.tree.folder(QStringLiteral("vol/Games/locked/sub"));
    const QByteArray locked = world.bytes(QStringLiteral("vol/Games/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0555), 0);
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });
    const QString protectedReason = QStringLiteral("папка защищена от изменений");
    platform::fileclipboard::put({world.bytes(QStringLiteral("vol/Games/a.txt"))}, false);

    ASSERT_TRUE(focusTree());
    key(Qt::Key_F5); // the tree reads the new folders
    form->ShellList->SetPath(dir(QStringLiteral("vol/Games/locked")));
    ASSERT_TRUE(waitUntil([&] { return listItem(QStringLiteral("f.txt")) && listItem(QStringLiteral("sub")); }));
    ASSERT_TRUE(focusList());
    selectInList(QStringLiteral("f.txt"));
    for (const char* verb : {"delete", "rename", "cut"}) {
        SCOPED_TRACE(verb);
        static const QHash<QByteArray, QString> words{
            {"delete", QStringLiteral("удалить")}, {"rename", QStringLiteral("переименовать")}, {"cut", QStringLiteral("вырезать")}};
        EXPECT_FALSE(offered(command(verb)));
        expectRefused(command(verb), QStringLiteral("Нельзя %1 «f.txt»: %2.").arg(words.value(verb), protectedReason));
    }
    EXPECT_TRUE(offered(command("copy")));
    // A file selected: the paste goes into the folder shown.
    EXPECT_FALSE(offered(command("paste")));
    expectRefused(command("paste"), QStringLiteral("Нельзя вставить в «locked»: %1.").arg(protectedReason));
    EXPECT_FALSE(form->NewFolderButton->isEnabled());
    messages.clear();
    form->NewFolderButtonClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нельзя создать папку в «locked»: %1.").arg(protectedReason)});

    // More than one object: the message counts them.
    listItem(QStringLiteral("sub"))->setSelected(true);
    expectRefused(command("delete"), QStringLiteral("Нельзя удалить выбранные объекты (2): %1.").arg(protectedReason));

    // The tree's folder in it.
    selectInTree(dir(QStringLiteral("vol/Games/locked/sub")));
    ASSERT_TRUE(focusTree());
    EXPECT_FALSE(offered(command("delete")));
    expectRefused(command("delete"), QStringLiteral("Нельзя удалить «sub»: %1.").arg(protectedReason));
    selectInTree(dir(QStringLiteral("vol/Games/locked")));
    EXPECT_TRUE(offered(command("delete"))); // its own folder may be changed
    EXPECT_FALSE(offered(command("paste")));
    expectRefused(command("paste"), QStringLiteral("Нельзя вставить в «locked»: %1.").arg(protectedReason));

    EXPECT_TRUE(exists(QStringLiteral("vol/Games/locked/f.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/Games/locked/sub")));
    EXPECT_FALSE(exists(QStringLiteral("vol/Games/locked/a.txt")));
}

} // namespace
