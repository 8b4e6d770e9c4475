// TShellScout's verbs and context menus on a temporary world, through the
// real verbs, the real clipboard and the change registry.
#include "platform/changes/ShellChangeEvents.h"
#include "platform/clipboard/FileMimeData.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PopupMenu.h"
#include "shell/ShellChangeNotify.h"
#include "shell/ShellScout.h"
#include "tests/shell/EngineFixture.h"
#include "tests/support/EventLoopWait.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include <vector>

namespace {

using namespace platform;

// The engine under test stands in "vol/sub" with file.txt and b.txt. Opening and showing
// properties are replaced by recorders, and questions are answered from `answerYes`; file
// operations and the clipboard are real, so tests check the disk and the clipboard themselves.
class ScoutVerbs : public EngineTest {
protected:
    ScoutVerbs()
    {
        world.tree.file(QStringLiteral("vol/sub/b.txt"), "b");
        world.tree.folder(QStringLiteral("vol/dest"));
        VerbEnvironment& verbs = engine.verbEnvironment();
        // Points the home trash into the temporary world, so deleted files land where the tests
        // can look for them.
        verbs.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        // A full minute, far longer than these small operations take, so progress display doesn't
        // come into play.
        verbs.progressDelayMs = 60000;
        // Returning true reports the open as successful, so ExecuteVerb can succeed without
        // starting a program.
        verbs.open = [this](const QByteArray& path, QString&) {
            opened.append(path);
            return true;
        };
        // Stores one number per call, the count of objects handed over. One call with two objects
        // gives {2}, two separate calls would give {1, 1}.
        verbs.properties = [this](QWidget*, const QList<VerbObject>& objects) { propertiesOf.append(objects.size()); };
        scout.SetFolder(path(QStringLiteral("vol/sub")));
    }
    // The clipboard belongs to the whole process and would otherwise carry files into the next
    // test.
    ~ScoutVerbs() override { fileclipboard::clear(); }

    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    // The menu's entries as shown, separators as "|".
    static QString entries(const QMenu& menu)
    {
        QStringList shown;
        for (QAction* action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("|") : QString(action->text()).remove(u'&'));
        return shown.join(u' ');
    }

    // Shows the context menu and chooses `caption` (nothing when empty).
    QString chooseFromMenu(const QString& caption, QMenu* own = nullptr)
    {
        ScopedMenuPresenter choose([&](QMenu& menu, QPoint) {
            shownMenu = entries(menu);
            return caption.isEmpty() ? nullptr : findMenuAction(menu, caption);
        });
        // ShowContextMenu must overwrite this marker. Tests that expect an empty verb would fail
        // if it left the argument alone.
        QString verb = QStringLiteral("(unset)");
        scout.ShowContextMenu(QPoint(10, 10), own, verb);
        return verb;
    }

    TShellScout scout;
    QList<QByteArray> opened;
    QList<qsizetype> propertiesOf;
    QString shownMenu;
    // The answer to yes/no questions; tests switch it between calls to decline or confirm.
    bool answerYes = true;
    QStringList messages;
    // Declared after `answerYes` and `messages`, which its callback uses, so it is destroyed
    // before them. Requests that aren't yes/no questions are answered with Ok.
    ScopedMessagePresenter presenter{[this](const MessageBox::Request& request) {
        messages << request.text;
        return request.askYesNo ? (answerYes ? MessageBox::Button::Yes : MessageBox::Button::No) : MessageBox::Button::Ok;
    }};
};

TEST_F(ScoutVerbs, AnEmptyVerbRunsTheDefaultCommand)
{
    scout.SetObjectName(QStringLiteral("file.txt"));
    EXPECT_TRUE(scout.ExecuteVerb(QString()));
    EXPECT_EQ(opened, QList<QByteArray>{world.bytes(QStringLiteral("vol/sub/file.txt"))});

    // In the Trash the default command restores.
    scout.SetSpecialFolder(SF_BITBUCKET);
    ASSERT_TRUE(scout.NextObject());
    // "DEFAULT" asks for the same default command as an empty verb. For a trashed item that means
    // putting it back: the file reappears in Documents and the count of opened files stays at 1.
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("DEFAULT")));
    EXPECT_TRUE(exists(QStringLiteral("home/Documents/old.txt")));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ScoutVerbs, DeleteIsConfirmedOrDeclined)
{
    scout.SetObjectName(QStringLiteral("file.txt"));
    answerYes = false;
    // A declined question makes the verb return false and leaves the file in place. The question
    // is recorded both times, which gives the two equal messages below.
    EXPECT_FALSE(scout.ExecuteVerb(QStringLiteral("delete")));
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/file.txt")));
    answerYes = true;
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("Delete")));
    EXPECT_FALSE(exists(QStringLiteral("vol/sub/file.txt")));
    EXPECT_TRUE(exists(QStringLiteral("home/.local/share/Trash/files/file.txt")));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Переместить «file.txt» в корзину?"),
                                     QStringLiteral("Переместить «file.txt» в корзину?")}));
}

TEST_F(ScoutVerbs, DeleteOfAnObjectThatCannotBeDeletedAsksNothing)
{
    scout.SetSpecialFolder(SF_DRIVES); // volumes cannot be deleted
    ASSERT_TRUE(scout.NextObject());
    // Guards the premise: the volume really lacks the delete attribute, so the false result below
    // isn't a declined question.
    ASSERT_FALSE(scout.GetAttributes(SFGAO_CANDELETE) & SFGAO_CANDELETE);
    EXPECT_FALSE(scout.ExecuteVerb(QStringLiteral("delete")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ScoutVerbs, AVetoStopsTheVerbBeforeAnythingRuns)
{
    QStringList asked;
    // The handler sees the verb before it runs and decides through `execute`. Here it stops
    // "delete" and lets "copy" pass, so the two outcomes can be compared on the same list of
    // names.
    scout.OnContextMenuSelect = [&](const QString& command, bool& execute) {
        asked << command;
        execute = command != u"delete";
    };
    scout.MultiObjects() << QStringLiteral("file.txt");
    EXPECT_FALSE(scout.ExecuteVerb(QStringLiteral("delete")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("delete")});
    EXPECT_EQ(scout.MultiObjects(), QStringList{QStringLiteral("file.txt")}); // a veto leaves them
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/file.txt")));
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("copy")));
    // A verb that ran uses up the list, while the vetoed one above left it as it was.
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
}

TEST_F(ScoutVerbs, TwoMultiObjectsAreHandedOverTogether)
{
    // The current object is set apart from the list, to show that the list decides what is copied
    // and that the current object survives. The clipboard holds the paths in the order in which
    // the names were added.
    scout.SetObjectName(QStringLiteral("b.txt"));
    scout.MultiObjects() << QStringLiteral("file.txt") << QStringLiteral("b.txt");
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("copy")));
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
    EXPECT_EQ(fileclipboard::contents().localPaths,
              (QList<QByteArray>{world.bytes(QStringLiteral("vol/sub/file.txt")), world.bytes(QStringLiteral("vol/sub/b.txt"))}));
    EXPECT_EQ(scout.ObjectName(), QStringLiteral("b.txt")); // the current object is kept
}

TEST_F(ScoutVerbs, AMissingNameRaisesAndClearsEverything)
{
    // One good name and one missing one: the error stops the verb as a whole, so not even file.txt
    // reaches the clipboard, and the list is emptied although an exception leaves the call.
    scout.MultiObjects() << QStringLiteral("file.txt") << QStringLiteral("ghost.txt");
    EXPECT_THROW(scout.ExecuteVerb(QStringLiteral("copy")), EShellScoutError);
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
    // No override cursor may be left behind when the call ends by an exception, or the application
    // would keep showing it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(fileclipboard::contents().hasFiles());

    QString verb;
    scout.MultiObjects() << QStringLiteral("ghost.txt");
    EXPECT_THROW(scout.ShowContextMenu(QPoint(), nullptr, verb), EShellScoutError);
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
}

TEST_F(ScoutVerbs, MoreNamesThanALimitAreRefusedAsAWholeAndSaySo)
{
    // Said also by an engine without an owner window and with its own
    // prompts off, as the main window's panes have them.
    std::vector<QString> said;
    // While it lives, this local presenter takes the requests instead of the fixture's, so
    // refusals are collected in `said` and not in `messages`.
    const ScopedMessagePresenter presenter([&](const MessageBox::Request& request) {
        said.push_back(request.text);
        return MessageBox::Button::Ok;
    });
    scout.SetShowErrorMessages(false);
    const QString refusal = QStringLiteral("Выбрано объектов: 60001. За один раз можно обработать не более 60000.");
    // "<=" is deliberate: i runs from 0 to the limit itself, which gives 60001 names for a limit
    // of 60000. The names are equal, so entries are counted, not distinct files.
    for (int i = 0; i <= TShellScout::MaxMultiObjects; ++i)
        scout.MultiObjects() << QStringLiteral("file.txt");
    EXPECT_FALSE(scout.ExecuteVerb(QStringLiteral("copy")));
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
    EXPECT_FALSE(fileclipboard::contents().hasFiles());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(said, std::vector<QString>{refusal});

    said.clear();
    for (int i = 0; i <= TShellScout::MaxMultiObjects; ++i)
        scout.MultiObjects() << QStringLiteral("file.txt");
    // A refused menu must clear the caller's text, so it starts with something that isn't empty.
    QString verb = QStringLiteral("before");
    scout.ShowContextMenu(QPoint(), nullptr, verb);
    EXPECT_TRUE(verb.isEmpty());
    EXPECT_TRUE(scout.MultiObjects().isEmpty());
    EXPECT_EQ(said, std::vector<QString>{refusal});

    // As many as it takes run.
    said.clear();
    // With "<" the list holds the limit itself, 60000 names, which is still accepted.
    for (int i = 0; i < TShellScout::MaxMultiObjects; ++i)
        scout.MultiObjects() << QStringLiteral("file.txt");
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("copy")));
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(fileclipboard::contents().hasFiles());
}

TEST_F(ScoutVerbs, RenameGoesToTheProgramNeverToTheFolder)
{
    scout.SetObjectName(QStringLiteral("file.txt"));
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("rename"))); // no handler: nothing, but no failure
    int renames = 0;
    // The handler receives the engine that ran the verb, so one handler can serve several engines.
    scout.OnRename = [&](TShellScout* sender) {
        EXPECT_EQ(sender, &scout);
        ++renames;
    };
    EXPECT_TRUE(scout.ExecuteVerb(QStringLiteral("RENAME")));
    EXPECT_EQ(renames, 1);
    // Choosing the command in the menu reaches the same handler, and the verb is still reported to
    // the caller. The file keeps its name, since renaming is left to the handler.
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Переименовать")), QStringLiteral("rename"));
    EXPECT_EQ(renames, 2);
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/file.txt")));
}

TEST_F(ScoutVerbs, CopyPasteAndCutPasteAnnounceThroughTheChangeRegistry)
{
    std::vector<std::pair<long, QString>> seen;
    // The folder to watch is "vol/dest", where both pastes below put their files.
    const IdListPtr dest = PathToPidl(nullptr, path(QStringLiteral("vol/dest")));
    const unsigned long registration = SHChangeNotifyRegister(dest.get(), false, SHCNE_ALLEVENTS,
        [&](long event, PCItemIDList item, PCItemIDList) { seen.emplace_back(event, PidlToPath(item)); });
    ASSERT_NE(registration, 0u);

    scout.SetObjectName(QStringLiteral("file.txt"));
    ASSERT_TRUE(scout.ExecuteVerb(QStringLiteral("copy")));
    // A second engine stands in "vol" with "dest" as its current object. Paste goes into that
    // current object, not into the bound folder, so the file arrives at vol/dest/file.txt.
    TShellScout destination;
    destination.SetFolder(path(QStringLiteral("vol")));
    destination.SetObjectName(QStringLiteral("dest"));
    ASSERT_TRUE(destination.ExecuteVerb(QStringLiteral("paste")));
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/file.txt")));
    // The announcement may arrive after the verb has returned, so the test waits for it. It
    // searches the whole record because other changes may be announced as well. The event is
    // tested as a bit mask.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& change) {
            return (change.first & SHCNE_CREATE) && change.second == path(QStringLiteral("vol/dest/file.txt"));
        });
    }));

    scout.SetObjectName(QStringLiteral("b.txt"));
    ASSERT_TRUE(scout.ExecuteVerb(QStringLiteral("cut")));
    destination.SetObjectName(QStringLiteral("dest"));
    ASSERT_TRUE(destination.ExecuteVerb(QStringLiteral("paste")));
    EXPECT_FALSE(exists(QStringLiteral("vol/sub/b.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/b.txt")));
    // After a cut the files have moved, so the clipboard is emptied; a second paste would look for
    // sources that are gone.
    EXPECT_FALSE(fileclipboard::contents().hasFiles());
    // The path alone is checked here, which leaves open the kind of event by which a moved file is
    // announced.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& change) {
            return change.second == path(QStringLiteral("vol/dest/b.txt"));
        });
    }));
    // The callback holds a reference to the local `seen`, so it is removed before that goes out of
    // scope.
    SHChangeNotifyDeregister(registration);
}

TEST_F(ScoutVerbs, DeleteToTheTrashAndBackLinkAndProperties)
{
    scout.SetObjectName(QStringLiteral("b.txt"));
    ASSERT_TRUE(scout.ExecuteVerb(QStringLiteral("link")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("vol/sub/Ярлык для b.txt"))).isSymLink());
    // Names the original again, so that the delete is aimed at b.txt and not at the link just made
    // beside it.
    scout.SetObjectName(QStringLiteral("b.txt"));
    ASSERT_TRUE(scout.ExecuteVerb(QStringLiteral("delete")));

    TShellScout trash;
    trash.SetSpecialFolder(SF_BITBUCKET);
    // Both trashed items go to one properties call, which the recorder notes as a single 2.
    trash.MultiObjects() << QStringLiteral("b.txt") << QStringLiteral("old.txt");
    ASSERT_TRUE(trash.ExecuteVerb(QStringLiteral("properties")));
    EXPECT_EQ(propertiesOf, QList<qsizetype>{2});
    trash.SetObjectName(QStringLiteral("b.txt"));
    // The item returns to "vol/sub", the folder it was deleted from, although it lay in the trash
    // under "home".
    ASSERT_TRUE(trash.ExecuteVerb(QStringLiteral("undelete")));
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/b.txt")));
}

TEST_F(ScoutVerbs, OwnItemsStandAboveTheCommandsOrBelowThem)
{
    QMenu own;
    int ownClicks = 0;
    QAction* mine = own.addAction(QStringLiteral("Моё"));
    mine->setStatusTip(QStringLiteral("Коротко|Подробная подсказка"));
    QObject::connect(mine, &QAction::triggered, [&] { ++ownClicks; });
    QMenu* sub = own.addMenu(QStringLiteral("Создать"));
    QAction* subItem = sub->addAction(QStringLiteral("Папку"));
    int subClicks = 0;
    QObject::connect(subItem, &QAction::triggered, [&] { ++subClicks; });
    int popups = 0;
    // Counts how often the caller's menu is told that it is about to show. Its items appear inside
    // another menu, but the signal must still come once, so that a program can prepare them there.
    QObject::connect(&own, &QMenu::aboutToShow, [&] { ++popups; });

    scout.SetObjectName(QStringLiteral("file.txt"));
    // An empty caption closes the menu without a choice, which leaves the reported verb empty.
    EXPECT_EQ(chooseFromMenu({}, &own), QString());
    EXPECT_TRUE(shownMenu.startsWith(QStringLiteral("Моё Создать | Открыть |"))) << shownMenu.toStdString();
    EXPECT_EQ(popups, 1);

    // The switch puts the engine's commands on top and the caller's items below them, so the menu
    // now ends with "Моё Создать" where before it began with it.
    scout.SetShowContextMenuOnTop(true);
    scout.SetObjectName(QStringLiteral("file.txt"));
    // A chosen item of the caller's runs through its own `triggered` signal. The verb stays empty
    // because no command of the engine was carried out.
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Моё"), &own), QString());
    EXPECT_TRUE(shownMenu.startsWith(QStringLiteral("Открыть |"))) << shownMenu.toStdString();
    EXPECT_TRUE(shownMenu.endsWith(QStringLiteral("Свойства | Моё Создать"))) << shownMenu.toStdString();
    EXPECT_EQ(ownClicks, 1);

    scout.SetObjectName(QStringLiteral("file.txt"));
    // An entry inside the caller's submenu can be chosen as well and triggers in the same way.
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Папку"), &own), QString());
    EXPECT_EQ(subClicks, 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ScoutVerbs, AReadOnlyEngineRunsNoDeleteCutOrPasteFromItsMenu)
{
    scout.ReadOnly = true;
    for (const QString& caption : {QStringLiteral("Удалить"), QStringLiteral("Вырезать")}) {
        scout.SetObjectName(QStringLiteral("file.txt"));
        // The commands can still be picked in the menu but do nothing: the verb comes back empty,
        // no question is asked and the clipboard stays empty.
        EXPECT_EQ(chooseFromMenu(caption), QString()) << caption.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(fileclipboard::contents().hasFiles());
    scout.SetObjectName(QStringLiteral("file.txt"));
    // Copying changes no files and remains allowed. It also fills the clipboard, without which the
    // refused paste below would prove nothing.
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Копировать")), QStringLiteral("copy"));
    EXPECT_TRUE(fileclipboard::contents().hasFiles());
    scout.SetFolder(path(QStringLiteral("vol")));
    scout.SetObjectName(QStringLiteral("dest"));
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Вставить")), QString());
    EXPECT_FALSE(exists(QStringLiteral("vol/dest/file.txt")));
    scout.SetObjectName(QStringLiteral("dest"));
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Свойства")), QStringLiteral("properties"));
    EXPECT_EQ(propertiesOf.size(), 1);
}

TEST_F(ScoutVerbs, AChosenDeleteThatIsDeclinedReportsNothing)
{
    answerYes = false;
    scout.SetObjectName(QStringLiteral("file.txt"));
    // A declined delete reports an empty verb, so the caller can tell it from one that was carried
    // out.
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Удалить")), QString());
    answerYes = true;
    // The same command on two names, now confirmed, reports "delete". The check looks at b.txt,
    // the one that wasn't the current object.
    scout.MultiObjects() << QStringLiteral("file.txt") << QStringLiteral("b.txt");
    EXPECT_EQ(chooseFromMenu(QStringLiteral("Удалить")), QStringLiteral("delete"));
    EXPECT_FALSE(exists(QStringLiteral("vol/sub/b.txt")));
}

TEST_F(ScoutVerbs, HighlightedCommandsBecomeTheHint)
{
    QMenu own;
    own.addAction(QStringLiteral("Моё"))->setStatusTip(QStringLiteral("Коротко|Подробно"));
    scout.SetObjectName(QStringLiteral("file.txt"));
    QStringList hints;
    // Plays the part of the user moving through the open menu: actions are forwarded as
    // highlighted while ShowContextMenu is still running, and returning null then closes the menu
    // without a choice.
    ScopedMenuPresenter choose([&](QMenu& menu, QPoint) {
        for (const QString& caption : {QStringLiteral("Копировать"), QStringLiteral("Моё")}) {
            // An engine command brings its own description. For the caller's item the hint is the
            // part of the status tip after "|": "Коротко|Подробно" gives "Подробно".
            TShellScout::ForwardMenuMessage(&scout, findMenuAction(menu, caption));
            hints << Application::instance()->hint();
        }
        // A null action means that nothing is highlighted, which empties the hint.
        TShellScout::ForwardMenuMessage(&scout, nullptr);
        hints << Application::instance()->hint();
        return nullptr;
    });
    QString verb;
    scout.ShowContextMenu(QPoint(), &own, verb);
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Копировать выбранные объекты в буфер обмена"), QStringLiteral("Подробно"),
                                  QString()}));
    // Outside a shown menu nothing is forwarded.
    Application::instance()->setHint(QStringLiteral("x"));
    TShellScout::ForwardMenuMessage(&scout, own.actions().first());
    EXPECT_EQ(Application::instance()->hint(), QStringLiteral("x"));
    // The application object is shared with other tests, so the leftover "x" is removed.
    Application::instance()->setHint({});
}

TEST_F(ScoutVerbs, RenamesAreAnnouncedAndRefusalsSayWhy)
{
    // 300 characters are more than the 255 bytes that common Linux file systems allow for one
    // name.
    const QString tooLong(300, u'x');
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("b.txt"), tooLong}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        scout.SetObjectName(QStringLiteral("file.txt"));
        // RenameObject also writes to its argument: afterwards it holds the name that the object
        // really has. After a refusal that is the old one, so a copy of `bad` is passed in.
        QString name = bad;
        scout.RenameObject(name);
        EXPECT_EQ(name, QStringLiteral("file.txt"));
        EXPECT_TRUE(scout.RenameError().startsWith(QStringLiteral("Не удалось переименовать «file.txt»")));
        EXPECT_TRUE(scout.RenameError().endsWith(u'.'));
        // The message must end in a single full stop, even where the reason put into it could
        // bring one of its own.
        EXPECT_FALSE(scout.RenameError().endsWith(QStringLiteral(".."))) << scout.RenameError().toStdString();
        EXPECT_TRUE(exists(QStringLiteral("vol/sub/file.txt")));
    }
    EXPECT_EQ(QFile(path(QStringLiteral("vol/sub/b.txt"))).size(), 1); // never replaced

    std::vector<std::pair<long, QString>> seen;
    const IdListPtr folder = PathToPidl(nullptr, path(QStringLiteral("vol/sub")));
    // This callback keeps the second item, because a rename announces the old name first and the
    // new one second.
    const unsigned long registration = SHChangeNotifyRegister(folder.get(), false, SHCNE_ALLEVENTS,
        [&](long event, PCItemIDList, PCItemIDList item2) { seen.emplace_back(event, PidlToPath(item2)); });
    scout.SetObjectName(QStringLiteral("file.txt"));
    QString name = QStringLiteral("новое имя.txt");
    scout.RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("новое имя.txt"));
    EXPECT_TRUE(scout.RenameError().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& change) {
            return (change.first & SHCNE_RENAMEITEM) && change.second == path(QStringLiteral("vol/sub/новое имя.txt"));
        });
    }));
    SHChangeNotifyDeregister(registration);
}

} // namespace
