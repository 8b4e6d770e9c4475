// Which commands a folder offers for its objects, and how they enter a menu.
#include "tests/platform/verbs/VerbsFixture.h"

#include <QAction>
#include <QMenu>

#include "platform/core/PopupMenu.h"
#include "platform/fileops/UndoJournal.h"

#include <QFileInfo>

namespace {

using namespace platform;

// Adds menus for objects that are not files in a folder: an item in the Trash, and the special
// objects that stand on the desktop.
class ContextMenuTest : public VerbsTest {
protected:
    // Takes the first item of the Trash and returns null when there is none. The result of create
    // is not looked at, so callers have to check the pointer. The item lists end with this
    // function, while the menu goes on being used.
    std::unique_ptr<ContextMenu> trashItemMenu()
    {
        const auto trash = virtualFolder(QStringLiteral("trash:///"));
        std::vector<IdListPtr> items = allItems(*trash);
        if (items.empty())
            return nullptr;
        const IdList* one[] = {items.front().get()};
        std::unique_ptr<ContextMenu> menu;
        ContextMenu::create(trash, one, environment, menu);
        return menu;
    }
    // The name is parsed relative to the desktop, which also serves as the parent folder of the
    // menu.
    std::unique_ptr<ContextMenu> desktopItemMenu(const QString& parsingName)
    {
        IdListPtr item;
        ns->desktop()->parseDisplayName(parsingName, item);
        const IdList* one[] = {item.get()};
        std::unique_ptr<ContextMenu> menu;
        ContextMenu::create(ns->desktop(), one, environment, menu);
        return menu;
    }
};

TEST_F(ContextMenuTest, EachKindOfObjectOffersItsOwnCommands)
{
    // The objects must exist before the cases are built, because each menu is made at once from
    // what is on disk.
    world.tree.folder(QStringLiteral("vol/sub/inner"));
    world.tree.symlink(QStringLiteral("vol/sub/to-inner"), world.tree.path(QStringLiteral("vol/sub/inner")));
    world.tree.file(QStringLiteral("vol/sub/second.txt"), "2");
    // Only a real folder offers the full set, since "paste" needs one target that can take files.
    const QString all = QStringLiteral("open cut copy paste link delete rename properties");
    struct Case {
        const char* what;
        std::unique_ptr<ContextMenu> menu;
        QString verbs;
        // Empty when the menu has no default command.
        QString defaultVerb;
    };
    std::vector<Case> cases;
    // A file lacks only "paste" from the full set.
    cases.push_back({"a file", menuFor(QStringLiteral("vol/sub"), {QStringLiteral("file.txt")}),
                     QStringLiteral("open cut copy link delete rename properties"), QStringLiteral("open")});
    cases.push_back({"a folder", menuFor(QStringLiteral("vol/sub"), {QStringLiteral("inner")}), all, QStringLiteral("open")});
    cases.push_back({"a shortcut to a folder takes no paste",
                     menuFor(QStringLiteral("vol/sub"), {QStringLiteral("to-inner")}),
                     QStringLiteral("open cut copy link delete rename properties"), QStringLiteral("open")});
    cases.push_back({"two objects: no paste, no rename",
                     menuFor(QStringLiteral("vol/sub"), {QStringLiteral("file.txt"), QStringLiteral("inner")}),
                     QStringLiteral("open cut copy link delete properties"), QStringLiteral("open")});
    cases.push_back({"an item in the Trash", trashItemMenu(), QStringLiteral("undelete delete properties"),
                     QStringLiteral("undelete")});
    cases.push_back({"the Trash", desktopItemMenu(QStringLiteral("trash:///")), QStringLiteral("empty properties"), {}});
    cases.push_back({"Computer", desktopItemMenu(QStringLiteral("computer:///")), QStringLiteral("properties"), {}});
    cases.push_back({"Network", desktopItemMenu(QStringLiteral("network:///")), QStringLiteral("properties"), {}});
    // A volume takes pasted files, but cannot be cut, deleted or renamed from here, and it has no
    // default.
    cases.push_back({"a volume", menuFor(virtualFolder(QStringLiteral("computer:///")), {world.tree.path(QStringLiteral("vol"))}),
                     QStringLiteral("copy paste properties"), {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.menu, nullptr);
        EXPECT_EQ(verbsOf(*c.menu).join(u' '), c.verbs);
        // A negative number means there is no default. It has to be tested before it is used as an
        // index, as the cast would turn it into a huge one.
        const int d = c.menu->defaultCommand();
        EXPECT_EQ(d >= 0 ? c.menu->commands()[static_cast<std::size_t>(d)].verb : QString(), c.defaultVerb);
    }
}

// "Отменить" comes first once the window has an operation to take back,
// whatever is selected, and runs the undo.
TEST_F(ContextMenuTest, UndoIsOfferedWhileThereIsSomethingToTakeBack)
{
    // The journal is still empty here, so having one is not enough for "undo" to appear.
    environment.undo = std::make_shared<UndoJournal>();
    EXPECT_FALSE(verbsOf(*menuFor(QStringLiteral("vol/sub"), {QStringLiteral("file.txt")})).contains(QStringLiteral("undo")));
    // The folder is really created and then recorded, so undoing means removing it. The menu is
    // made afterwards, because the first one was built while the journal was empty.
    environment.undo->recordNewFolder(QFile::encodeName(world.tree.folder(QStringLiteral("vol/sub/made"))));
    const std::unique_ptr<ContextMenu> menu = menuFor(QStringLiteral("vol/sub"), {QStringLiteral("file.txt")});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(verbsOf(*menu).join(u' '), QStringLiteral("undo open cut copy link delete rename properties"));
    EXPECT_EQ(menu->commands().front().caption, QStringLiteral("Отменить"));
    EXPECT_EQ(menu->invokeCommand(QStringLiteral("undo")), S_OK);
    EXPECT_FALSE(QFileInfo::exists(world.tree.path(QStringLiteral("vol/sub/made"))));
    // Undoing uses up the entry, so the next menu would not offer it again.
    EXPECT_TRUE(environment.undo->isEmpty());
}

TEST_F(ContextMenuTest, NoObjectsOrForeignObjectsMakeNoMenu)
{
    std::unique_ptr<ContextMenu> menu;
    // An empty selection is an error and not a menu without commands.
    EXPECT_TRUE(FAILED(ContextMenu::create(folderAt(QStringLiteral("vol/sub")), {}, environment, menu)));
    EXPECT_EQ(menuFor(QStringLiteral("vol/sub"), {QStringLiteral("missing.txt")}), nullptr);
    // The length is given because the bytes contain zeros, where a plain literal would end. Only
    // the first five bytes go into the list.
    const QByteArray garbage("\x05\x00\x7f\x00\x00\x00\x00", 7); // an item of no known kind
    IdListPtr bad = idlist::fromBytes(garbage.left(5));
    const IdList* items[] = {bad.get()};
    EXPECT_TRUE(FAILED(ContextMenu::create(folderAt(QStringLiteral("vol/sub")), items, environment, menu)));
}

TEST_F(ContextMenuTest, CommandsEnterTheMenuNumberedWithTheirDefaultAndHelp)
{
    world.tree.folder(QStringLiteral("vol/sub/inner"));
    const auto menu = menuFor(QStringLiteral("vol/sub"), {QStringLiteral("inner")});
    ASSERT_NE(menu, nullptr);

    // Own items first, the commands below them (numbered from 1).
    QMenu own;
    own.addAction(QStringLiteral("Моё"));
    // The arguments after the menu are the insert position, the first and last identifiers, and
    // the flags. Position 1 is just after the test's own item.
    const HRESULT hr = menu->queryContextMenu(own, 1, 1, 255, CMF_EXPLORE);
    ASSERT_TRUE(SUCCEEDED(hr));
    // The eight commands have offsets 0 to 7. "rename" keeps its offset 6 while hidden, so
    // "properties" stays at 7 and the result is 7 + 1 = 8.
    EXPECT_EQ(hr, 8); // the highest offset used, plus one ("rename" is left out)
    QStringList shown;
    for (QAction* action : own.actions())
        shown << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(shown.join(u' '),
              QStringLiteral("Моё | Открыть | Вырезать Копировать Вставить | Создать ярлык Удалить | Свойства"));
    ASSERT_NE(own.defaultAction(), nullptr);
    EXPECT_EQ(own.defaultAction()->text(), QStringLiteral("Открыть"));
    // Identifier = first identifier + offset, here 1 + 0.
    EXPECT_EQ(ContextMenu::commandId(own.defaultAction()), 1u);
    QAction* properties = findMenuAction(own, QStringLiteral("Свойства"));
    ASSERT_NE(properties, nullptr);
    QString verb;
    // getCommandString takes an offset, so the first identifier, 1, is subtracted again:
    // "properties" has identifier 8 and offset 7.
    ASSERT_EQ(menu->getCommandString(ContextMenu::commandId(properties) - 1, GCS_VERBA, verb), S_OK);
    EXPECT_EQ(verb, QStringLiteral("properties"));
    QString help;
    menu->getCommandString(ContextMenu::commandId(properties) - 1, GCS_HELPTEXTA, help);
    EXPECT_FALSE(help.isEmpty());
    // The same help text goes to the status tip, so a status bar can show it without asking the
    // menu again.
    EXPECT_EQ(properties->statusTip(), help);
    EXPECT_TRUE(FAILED(menu->getCommandString(99, GCS_VERBA, verb)));

    // Above the own items, with rename, and only as far as the identifiers go.
    QMenu top;
    top.addAction(QStringLiteral("Моё"));
    // Identifiers 10 to 13 leave room for four commands, offsets 0 to 3, so the rest is dropped
    // and 3 + 1 = 4 is returned. A separator still divides them from the item below.
    EXPECT_EQ(menu->queryContextMenu(top, 0, 10, 13, CMF_CANRENAME), 4);
    QStringList topShown;
    for (QAction* action : top.actions())
        topShown << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(topShown.join(u' '), QStringLiteral("Открыть | Вырезать Копировать Вставить | Моё"));
    EXPECT_EQ(ContextMenu::commandId(top.actions().first()), 10u);

    QMenu defaults;
    // Only the default command enters, at offset 0, so the result is 0 + 1 = 1, with no separators
    // around it.
    EXPECT_EQ(menu->queryContextMenu(defaults, 0, 1, 0x7FFF, CMF_DEFAULTONLY), 1);
    ASSERT_EQ(defaults.actions().size(), 1);
    EXPECT_EQ(defaults.defaultAction(), defaults.actions().first());

    QMenu renaming;
    // With room for all identifiers, the flag alone brings "rename" in.
    menu->queryContextMenu(renaming, 0, 1, 255, CMF_CANRENAME);
    EXPECT_NE(findMenuAction(renaming, QStringLiteral("Переименовать")), nullptr);
}

TEST_F(ContextMenuTest, VerbsRunByTextIgnoringCaseOrByOffset)
{
    const auto menu = menuFor(QStringLiteral("vol/sub"), {QStringLiteral("file.txt")});
    ASSERT_NE(menu, nullptr);
    // Verbs are matched without regard to case, though the menu lists them in lower case.
    EXPECT_EQ(menu->invokeCommand(QStringLiteral("PROPERTIES")), S_OK);
    ASSERT_EQ(propertiesShown.size(), 1);
    EXPECT_EQ(propertiesShown.first().first().displayName, QStringLiteral("file.txt"));
    // The cast picks the overload that takes an offset. No first identifier is added, as the menu
    // was never put into a QMenu here.
    EXPECT_EQ(menu->invokeCommand(static_cast<unsigned>(menu->defaultCommand())), S_OK);
    EXPECT_EQ(opened, (QList<QByteArray>{world.bytes(QStringLiteral("vol/sub/file.txt"))}));
    // A verb that exists for other objects fails just like an unknown one if this menu does not
    // offer it.
    EXPECT_TRUE(FAILED(menu->invokeCommand(QStringLiteral("paste")))); // not offered for a file
    EXPECT_TRUE(FAILED(menu->invokeCommand(QStringLiteral("format"))));
    EXPECT_TRUE(FAILED(menu->invokeCommand(100u)));
    // Showing properties and opening change nothing on disk, and neither do the refused calls, so
    // nothing may be announced.
    EXPECT_TRUE(changes.empty());
}

} // namespace
