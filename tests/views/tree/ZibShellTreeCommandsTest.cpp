// The tree's commands with real keys and clicks on a temporary world,
// through the engine's real verbs, the clipboard and the change registry.
#include "tests/views/tree/TreeTestSupport.h"

#include "platform/clipboard/FileMimeData.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PopupMenu.h"
#include "platform/changes/ShellChangeEvents.h"
#include "shell/ShellChangeNotify.h"
#include "shell/ShellScout.h"
#include "tests/support/EventLoopWait.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using platform::TreeNode;

namespace {

// Operations as the table writes them.
constexpr TZibShellOperations kDeleted = 0x00C0;
// The two paste reports share the bits 0x0120 and differ in the lowest ones: a copy adds 1
// (0x0121), a move adds 2 (0x0122).
constexpr TZibShellOperations kPastedCopy = 0x0121;
constexpr TZibShellOperations kPastedMove = 0x0122;
// Ctrl+V reports twice: first the paste itself as a copy or a move, then this value with neither
// low bit. A paste from the context menu gives just the first report.
constexpr TZibShellOperations kPastedByKey = 0x0120;
// A rename carries the old full path in its file list, while its destination is the bare new name
// and not a path.
constexpr TZibShellOperations kRenamed = 0x0200;

// Turns a report into one line of text, so that a failed comparison prints operation, files and
// destination together. The operation is padded to four hex digits: kDeleted with the file /r/a
// and no destination becomes "00c0 [/r/a] -> ".
QString reportLine(TZibShellOperations operations, const QStringList& files, const QString& destination)
{
    return QStringLiteral("%1 [%2] -> %3").arg(operations, 4, 16, QLatin1Char('0')).arg(files.join(u", "), destination);
}

// GoogleTest prints a std::string as readable text, so lists are compared in this form. An empty
// list gives an empty string.
std::string lines(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

// The root "vol/r" holds folders a (with a/inner) and b. Verbs open,
// show properties and trash inside the world; message boxes and menus are
// answered by the test.
class TreeCommands : public TreeTest {
protected:
    // The base fixture must run first, because the lines after it use its world, engine and tree.
    // The folders are made here but the tree is not rooted yet: a test can add more files before
    // it calls showRoot().
    void SetUp() override
    {
        TreeTest::SetUp();
        // A plain assignment would build the new presenter first and destroy the old one
        // afterwards, and the old one's destructor would then put back what it had replaced, over
        // the new one.
        messages.reset();
        // Keeps the text of every message, then answers without a window: Ok to a plain message,
        // and Yes or No to a question as answerYes says at that moment.
        messages = std::make_unique<platform::ScopedMessagePresenter>([this](const platform::MessageBox::Request& r) {
            shown << r.text;
            if (!r.askYesNo)
                return platform::MessageBox::Button::Ok;
            return answerYes ? platform::MessageBox::Button::Yes : platform::MessageBox::Button::No;
        });
        // Stands in for the popup. The place and the captions are recorded before the choice is
        // made, so a test can check them even when nothing is chosen; a null action means the menu
        // was closed without a choice.
        menus = std::make_unique<platform::ScopedMenuPresenter>([this](QMenu& menu, QPoint at) {
            ++menusShown;
            menuPoint = at;
            menuEntries.clear();
            // Separators are kept as "|" so that a test can check grouping, and the mnemonic mark
            // is dropped: "&Open" is stored as "Open".
            for (QAction* action : menu.actions())
                menuEntries << (action->isSeparator() ? QStringLiteral("|") : QString(action->text()).remove(u'&'));
            return menuChoice.isEmpty() ? nullptr : platform::findMenuAction(menu, menuChoice);
        });
        platform::VerbEnvironment& verbs = engine.verbEnvironment();
        // Deleted folders go to a trash inside the temporary world, where the tests look for them
        // under Trash/files.
        verbs.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        // Ten minutes, far longer than a test runs, so progress display does not come into play.
        verbs.progressDelayMs = 600000;
        // Returning true tells the verb that the file was opened, though no program is started and
        // the path is just noted.
        verbs.open = [this](const QByteArray& file, QString&) {
            opened << QFile::decodeName(file);
            return true;
        };
        verbs.properties = [this](QWidget*, const QList<platform::VerbObject>& objects) {
            for (const platform::VerbObject& object : objects)
                propertiesOf << QFile::decodeName(object.path);
        };
        // Every report is checked for its sender and kept in order of arrival. Tests compare the
        // whole list, so an extra or a missing report fails them too.
        tree->OnOperation = [this](QObject* sender, TZibShellOperations operations, const QStringList& files,
                                   const QString& destination) {
            EXPECT_EQ(sender, tree.get());
            reports << reportLine(operations, files, destination);
        };
        world.tree.folder(QStringLiteral("vol/r/a/inner"));
        world.tree.folder(QStringLiteral("vol/r/b"));
    }
    void TearDown() override
    {
        // The clipboard outlives the fixture, so files left on it by one test would be there to
        // paste in the next.
        platform::fileclipboard::clear();
        // The presenter's callback writes to this fixture's fields; it is removed before the base
        // takes the rest down.
        menus.reset();
        TreeTest::TearDown();
    }

    // Rooted at vol/r, shown, its top-level node open.
    void showRoot(TZibShellShowOptions options = 0)
    {
        showRootAt(QStringLiteral("vol/r"), options);
    }
    TreeNode* top() const { return tree->firstNode(); }
    // Searches the top node's children anew at every call, so a waitUntil() condition that calls
    // it sees nodes come and go. Null when no child has that text.
    TreeNode* node(const QString& text) const { return child(top(), text); }
    void select(const QString& text)
    {
        // An ASSERT in a helper returns from the helper alone. The test goes on with the old
        // selection, and the failure is still recorded.
        TreeNode* found = node(text);
        ASSERT_NE(found, nullptr) << text.toStdString();
        tree->setSelected(found);
    }
    // Keys go to the view inside the control that is active now, not to the tree widget itself.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(tree->activeView(), Qt::Key(key), modifiers);
    }
    // QFileInfo::exists() follows links and says no to a link whose target is gone; the second
    // check counts such a link as present.
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink(); }
    static QStringList clipboardPaths()
    {
        QStringList paths;
        for (const QByteArray& file : platform::fileclipboard::contents().localPaths)
            paths << QFile::decodeName(file);
        return paths;
    }
    // A right click on the node's text, as the window system sends it.
    void rightClick(const TreeNode& target)
    {
        // nodeRect() answers in the tree's coordinates while mouse events are delivered to the
        // viewport, so the point has to be mapped before use.
        QWidget* viewport = tree->viewport();
        const QPoint at = viewport->mapFrom(tree.get(), tree->nodeRect(target, platform::ItemRect::Label).center());
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
        // QTest::mouseClick() sends a press and a release but no context menu event, which
        // normally comes from the platform. It is therefore sent by hand, with the same point in
        // global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    }
    // Where a menu opened from the keyboard is expected, in global coordinates to compare with
    // menuPoint. QRect::bottomRight() is the last pixel inside the rectangle, not the one after
    // it.
    QPoint keyboardMenuPoint(const TreeNode& target) const
    {
        return tree->mapToGlobal(tree->nodeRect(target, platform::ItemRect::Label).bottomRight());
    }
    // Finds the line edit that the in-place rename puts below the tree. It is null when there is
    // none, so callers check isEditing() first.
    QLineEdit* editor() const { return tree->findChild<QLineEdit*>(); }
    // F2 on the selected node, then the name typed into the editor and Enter.
    void renameByKeys(const QString& name)
    {
        // The node must be one that can be renamed: when F2 opens no editor, the assertion after
        // it ends the helper. Refusals of F2 itself are tested with key() instead.
        key(Qt::Key_F2);
        ASSERT_TRUE(tree->isEditing());
        QLineEdit* edit = editor();
        ASSERT_NE(edit, nullptr);
        // Replaces the whole text, so the name passed in is the complete new name. It may also
        // hold characters that cannot be typed, such as a NUL.
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // The editor may close some turns of the event loop after Enter, so its end is waited for
        // and not assumed.
        ASSERT_TRUE(waitUntil([&] { return !tree->isEditing(); }));
        QCoreApplication::processEvents(); // a refusal is said once the editor has closed
    }

    // Held by pointer so that TearDown() can end it at a chosen moment, before the base fixture
    // goes.
    std::unique_ptr<platform::ScopedMenuPresenter> menus;
    // Message texts in the order they appeared. Nothing clears them during a test but the test
    // itself, so a check of the whole list also proves that no other message came up in between.
    QStringList shown;
    bool answerYes = true;
    // Caption of the entry to run, as findMenuAction() looks it up; while it is empty, menus are
    // closed without a choice.
    QString menuChoice;
    // Holds the captions of the latest menu alone, since the presenter empties it each time.
    QStringList menuEntries;
    QPoint menuPoint;
    int menusShown = 0;
    QStringList opened;
    QStringList propertiesOf;
    QStringList reports;
};

// ---- Delete -------------------------------------------------------------------------------

TEST_F(TreeCommands, DeleteKeyTrashesTheSelectedFolderOnlyWhenConfirmed)
{
    showRoot();
    select(QStringLiteral("a"));
    const QString a = path(QStringLiteral("vol/r/a"));

    // The refusal comes first, while the folder is still there: after it the disk, the node and
    // the reports must be as before, and the same key can then be tried again with Yes.
    answerYes = false;
    key(Qt::Key_Delete);
    EXPECT_EQ(lines(shown), "Переместить «a» в корзину?");
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    EXPECT_NE(node(QStringLiteral("a")), nullptr);

    answerYes = true;
    key(Qt::Key_Delete);
    // Unlike a paste, a delete by key gives a single report. It names the path the folder had
    // before it went, and its destination is empty.
    EXPECT_EQ(lines(reports), lines({reportLine(kDeleted, {a}, QString())}));
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a")));
    EXPECT_TRUE(exists(QStringLiteral("home/.local/share/Trash/files/a/inner")));
    // The node goes when the change arrives; the list follows the new selection at once.
    ASSERT_TRUE(waitUntil([&] { return node(QStringLiteral("a")) == nullptr; }));
    // Removing the selected node must leave some other node selected, and the list must already
    // show that node's folder.
    ASSERT_NE(tree->selected(), nullptr);
    EXPECT_EQ(list->current(), tree->GetNodePath(tree->selected()));
}

// While the first Delete waits for its answer, a second Delete, a Ctrl+V and a direct paste call
// arrive through the dialog's own event loop. All three must be turned away, and the first command
// must still finish once it is answered.
TEST_F(TreeCommands, AKeyOrVerbArrivingUnderARunningCommandsDialogIsRefused)
{
    showRoot();
    select(QStringLiteral("a"));
    // Gives the nested paste something it could really paste. With an empty clipboard it would
    // fail anyway, and the test would prove nothing.
    platform::fileclipboard::put({QFile::encodeName(path(QStringLiteral("vol/r/b")))}, false);
    // The confirmation runs an event loop of its own, as a modal dialog does.
    int asked = 0;
    messages.reset(); // restores the presenter it replaced: before the new one is made
    messages = std::make_unique<platform::ScopedMessagePresenter>([&](const platform::MessageBox::Request& r) {
        shown << r.text;
        // Just the first question opens the nested loop. If a second Delete got through, it would
        // be answered at once and show up as asked == 2, instead of nesting again and again.
        if (++asked == 1) {
            QEventLoop dialog;
            // A zero timer fires once the loop runs, so the keys arrive while the outer command is
            // still waiting inside this callback.
            QTimer::singleShot(0, &dialog, [&] {
                key(Qt::Key_Delete);
                key(Qt::Key_V, Qt::ControlModifier);
                EXPECT_FALSE(tree->InvokeVerb(QStringLiteral("paste")));
                dialog.quit();
            });
            dialog.exec();
        }
        // Yes lets the outer delete go through, so the checks below also show that the refused
        // commands did not disturb it.
        return platform::MessageBox::Button::Yes;
    });
    key(Qt::Key_Delete);

    EXPECT_EQ(asked, 1) << lines(shown);
    EXPECT_EQ(lines(reports), lines({reportLine(kDeleted, {path(QStringLiteral("vol/r/a"))}, QString())}));
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a")));
    // A paste that slipped through would have put b into a, and b would then have travelled to the
    // trash along with it. The next check looks there, this one for b as a trash entry of its own.
    EXPECT_FALSE(exists(QStringLiteral("home/.local/share/Trash/files/b"))) << "nothing pasted into the deleted folder";
    EXPECT_FALSE(exists(QStringLiteral("home/.local/share/Trash/files/a/b")));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/b")));
}

// ---- Copy, cut and paste ------------------------------------------------------------------

TEST_F(TreeCommands, CtrlCThenCtrlVCopiesAndReportsTwice)
{
    showRoot();
    const QString a = path(QStringLiteral("vol/r/a"));
    const QString b = path(QStringLiteral("vol/r/b"));
    select(QStringLiteral("a"));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardPaths(), QStringList{a});
    EXPECT_FALSE(platform::fileclipboard::contents().cut);
    EXPECT_TRUE(reports.isEmpty());

    select(QStringLiteral("b"));
    // The verb reports first, with the copy bit, and the key handler follows with the plain paste
    // value; both name the source a and the target b.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(exists(QStringLiteral("vol/r/b/a/inner")));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    // A copied folder is a copy: its source is still there.
    EXPECT_EQ(lines(reports), lines({reportLine(kPastedCopy, {a}, b), reportLine(kPastedByKey, {a}, b)}));
    // The pasted folder comes under the node with the change registry's refresh.
    waitUntil([&] { return texts(node(QStringLiteral("b"))) == QStringList{QStringLiteral("a")}; });
    // The result of the wait is not used. After a timeout this comparison fails instead and prints
    // the children that were really there.
    EXPECT_EQ(texts(node(QStringLiteral("b"))), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(shown.isEmpty());
}

// Two ways for a paste to come to nothing: no files on the clipboard, and a file that no longer
// exists. Either gives one message and no report, not even the one that Ctrl+V adds by itself.
TEST_F(TreeCommands, APasteThatFailsReportsNothing)
{
    showRoot();
    const QString b = path(QStringLiteral("vol/r/b"));
    select(QStringLiteral("b"));

    // Nothing on the clipboard: no files, so nothing is reported; the
    // visitor is told why.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Нечего вставлять: в буфере обмена нет файлов или папок.")});
    shown.clear();

    // A file that went away since it was copied.
    const QString gone = path(QStringLiteral("vol/gone.txt"));
    world.tree.file(QStringLiteral("vol/gone.txt"), "g");
    // The clipboard holds paths and not contents, so removing the file afterwards leaves an entry
    // that points to nothing.
    platform::fileclipboard::put({QFile::encodeName(gone)}, false);
    ASSERT_TRUE(QFile::remove(gone));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(reports.isEmpty()) << "nothing was pasted";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Эти объекты не вставлены"))) << shown.front().toStdString();
    EXPECT_TRUE(QDir(b).isEmpty());
}

TEST_F(TreeCommands, CtrlXGhostsTheNodeAndCtrlVMovesIt)
{
    showRoot();
    const QString a = path(QStringLiteral("vol/r/a"));
    const QString b = path(QStringLiteral("vol/r/b"));
    select(QStringLiteral("a"));
    // Cutting marks the node and the clipboard but touches nothing on disk; the folder moves at
    // the paste.
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(node(QStringLiteral("a"))->isCut());
    EXPECT_TRUE(platform::fileclipboard::contents().cut);
    EXPECT_TRUE(reports.isEmpty());

    select(QStringLiteral("b"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a")));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/b/a/inner")));
    EXPECT_EQ(lines(reports), lines({reportLine(kPastedMove, {a}, b), reportLine(kPastedByKey, {a}, b)}));
    // A cut is good for one paste. The old path is gone after the move, so the clipboard must not
    // go on offering it.
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
    // Two places have to catch up, the parent that lost the folder and the node that received it,
    // so the condition waits for both.
    waitUntil([&] {
        return node(QStringLiteral("a")) == nullptr && texts(node(QStringLiteral("b"))) == QStringList{QStringLiteral("a")};
    });
    EXPECT_EQ(node(QStringLiteral("a")), nullptr); // the cut node's parent was refreshed
    EXPECT_EQ(texts(node(QStringLiteral("b"))), QStringList{QStringLiteral("a")});
}

// ---- Renaming in place --------------------------------------------------------------------

TEST_F(TreeCommands, F2RenamesInPlaceAndEverythingFollows)
{
    showRoot();
    // This pointer is used to the end of the test: the rename must keep the same node object and
    // change its text and path, not replace it.
    TreeNode* a = node(QStringLiteral("a"));
    // Opened first so that the node has a child whose path would go stale when the folder above it
    // is renamed.
    tree->expand(*a);
    ASSERT_EQ(texts(a), QStringList{QStringLiteral("inner")});
    tree->setSelected(a);
    // The list follows the selection with a delay. Waiting here makes sure it shows the old path,
    // so that the later check sees a real change.
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/a")); }));

    int renamesSeen = 0;
    const IdListPtr root = PathToPidl(nullptr, path(QStringLiteral("vol/r")));
    const unsigned long watch = SHChangeNotifyRegister(root.get(), false, platform::SHCNE_RENAMEFOLDER,
                                                       [&](long, PCItemIDList, PCItemIDList) { ++renamesSeen; });
    ASSERT_NE(watch, 0u);
    // The callback writes to a local variable, so it has to be unregistered however the test ends,
    // also when an ASSERT leaves it early.
    const auto unwatch = qScopeGuard([watch] { SHChangeNotifyDeregister(watch); });

    renameByKeys(QStringLiteral("новая папка"));
    EXPECT_EQ(a->text(), QStringLiteral("новая папка"));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/новая папка/inner")));
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a")));
    EXPECT_EQ(lines(reports), lines({reportLine(kRenamed, {path(QStringLiteral("vol/r/a"))}, QStringLiteral("новая папка"))}));
    // Its lists name the new folder, its children were made afresh under it,
    // and the list shows it.
    EXPECT_EQ(tree->GetNodePath(a), path(QStringLiteral("vol/r/новая папка")));
    EXPECT_TRUE(a->isExpanded());
    ASSERT_EQ(texts(a), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(tree->GetNodePath(a->child(0)), path(QStringLiteral("vol/r/новая папка/inner")));
    EXPECT_EQ(list->current(), path(QStringLiteral("vol/r/новая папка")));
    EXPECT_TRUE(shown.isEmpty());

    // The announcement of the rename changes nothing more: one node, same record.
    ASSERT_TRUE(waitUntil([&] { return renamesSeen > 0; }));
    // Gives the tree a turn to handle the same announcement, in case this test's watcher was told
    // first.
    QCoreApplication::processEvents();
    // The renamed folder and b. If the announcement had added the folder a second time, there
    // would be three.
    EXPECT_EQ(top()->childCount(), 2);
    EXPECT_EQ(node(QStringLiteral("новая папка")), a);
}

TEST_F(TreeCommands, RefusedNamesKeepTheOldNameAndSayWhy)
{
    // One of the names tried below is b itself. The file in it shows that a taken name leaves the
    // existing folder and its contents alone.
    world.tree.file(QStringLiteral("vol/r/b/keep.txt"), "k");
    showRoot();
    const QStringList before = QDir(path(QStringLiteral("vol/r"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The NUL is joined in as a character of its own. Cut off there as a C string, the name would
    // read "a", the folder's present name, and the rename would look like no change instead of a
    // refusal.
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    // A separator, the two directory entries every folder has, a name above the usual limit of 255
    // bytes, a name already taken, an embedded NUL and an empty name.
    for (const QString& name : {QStringLiteral("x/y"), QStringLiteral("."), QStringLiteral(".."), QString(300, u'x'),
                                QStringLiteral("b"), withNul, QString()}) {
        // Shortened so that the name of 300 letters does not flood the output of a failure.
        SCOPED_TRACE(name.left(12).toStdString());
        shown.clear();
        reports.clear();
        select(QStringLiteral("a"));
        renameByKeys(name);
        // Looks the node up by its old text, so it checks both that the name is back and that the
        // selection has stayed.
        EXPECT_EQ(node(QStringLiteral("a")), tree->selected());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Не удалось переименовать «a»"))) << shown.front().toStdString();
        // Nothing was renamed, so nothing is reported.
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_EQ(QDir(path(QStringLiteral("vol/r"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/b/keep.txt")));

    // Escape ends the edit without a rename, a message or a report.
    shown.clear();
    reports.clear();
    key(Qt::Key_F2);
    ASSERT_TRUE(tree->isEditing());
    editor()->setText(QStringLiteral("other"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !tree->isEditing(); }));
    EXPECT_EQ(node(QStringLiteral("a")), tree->selected());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

// A folder name is bytes on disk but text in the editor, and a byte that is not valid UTF-8 is
// shown as U+FFFD. Writing the shown text back would change the name, so an unchanged edit must do
// nothing and a changed one must keep the bytes of the part left alone.
TEST_F(TreeCommands, AnUnchangedRenameRenamesNothingAndANameThatIsNotUtf8KeepsItsBytes)
{
    const QByteArray root = world.bytes(QStringLiteral("vol/r"));
    // Made with mkdir() on raw bytes, because a QString cannot carry the lone byte E9 through a
    // UTF-8 file name.
    ASSERT_EQ(::mkdir((root + "/caf\xE9").constData(), 0755), 0); // a Latin-1 folder name
    ASSERT_EQ(::mkdir((root + "/caf\xE9/inner").constData(), 0755), 0);
    showRoot();
    const QString odd = QStringLiteral("caf\uFFFD");
    TreeNode* latin = node(odd);
    ASSERT_NE(latin, nullptr);
    tree->expand(*latin);
    ASSERT_EQ(texts(latin), QStringList{QStringLiteral("inner")});
    tree->setSelected(latin);

    // F2 then Enter, nothing changed: nothing renamed, said or reported; the node keeps its children.
    key(Qt::Key_F2);
    ASSERT_TRUE(tree->isEditing());
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !tree->isEditing(); }));
    // Messages about a rename come after the editor has closed, so this turn of the loop gives a
    // wrong one the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(::access((root + "/caf\xE9/inner").constData(), F_OK), 0);
    // EF BF BD is U+FFFD in UTF-8: the name the folder would have if the editor's text had been
    // written back.
    EXPECT_NE(::access((root + "/caf\xEF\xBF\xBD").constData(), F_OK), 0);
    EXPECT_EQ(node(odd), latin);
    EXPECT_EQ(latin->childCount(), 1);

    // A part changed: the unchanged part keeps its byte.
    renameByKeys(QStringLiteral("caf\uFFFD-2"));
    // Worked through: the node shows "caf" and U+FFFD, and the edit adds "-2". The first four
    // characters keep their bytes 63 61 66 E9, so the folder is now those four bytes followed by
    // "-2", with its child still inside.
    EXPECT_EQ(::access((root + "/caf\xE9-2/inner").constData(), F_OK), 0);
    EXPECT_NE(::access((root + "/caf\xE9").constData(), F_OK), 0);
    EXPECT_EQ(reports.size(), 1);
    // The temporary folder's removal cannot name it.
    ::rmdir((root + "/caf\xE9-2/inner").constData());
    ::rmdir((root + "/caf\xE9-2").constData());
}

// Several of these characters are allowed in a file name on Linux, so the file system would not
// refuse them; the refusal has to come from the rename itself.
TEST_F(TreeCommands, NamesWithControlCharactersAreRefused)
{
    showRoot();
    for (const char* control : {"\n", "\t", "\r", "\x01", "\x7f"}) {
        // The character is traced as a number, since it could not be read in the output.
        SCOPED_TRACE(int(control[0]));
        shown.clear();
        select(QStringLiteral("a"));
        // The character stands between two letters, so trimming the ends of the name could not
        // remove it.
        renameByKeys(QStringLiteral("x") + QLatin1String(control) + QStringLiteral("y"));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().contains(QStringLiteral("Имя не может содержать управляющие символы"))) << shown.front().toStdString();
        // The reports are not cleared between rounds, so this covers the earlier characters as
        // well.
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    }
    EXPECT_EQ(QDir(path(QStringLiteral("vol/r"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// ---- The administrator's root ------------------------------------------------------------

TEST_F(TreeCommands, TheTopLevelNodeIsNeverRenamedCutDeletedOrLinkedBeside)
{
    showRoot();
    tree->setSelected(top());
    key(Qt::Key_F2);
    EXPECT_FALSE(tree->isEditing());
    // The direct calls are refused in silence. The list of messages checked below holds one for F2
    // and none for these two attempts.
    EXPECT_FALSE(tree->InvokeVerb(QStringLiteral("rename")));
    EXPECT_FALSE(tree->editText(*top())); // nor by a click on it
    EXPECT_FALSE(tree->isEditing());
    key(Qt::Key_Delete);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(top()->isCut());
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
    // The keys say why; nothing was asked.
    const QString topName = top()->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Нельзя переименовать «%1»: это верхняя папка дерева.").arg(topName),
                                  QStringLiteral("Нельзя удалить «%1»: это верхняя папка дерева.").arg(topName),
                                  QStringLiteral("Нельзя вырезать «%1»: это верхняя папка дерева.").arg(topName)}));
    shown.clear();

    EXPECT_FALSE(tree->InvokeVerb(QStringLiteral("link")));
    for (const QString& caption : {QStringLiteral("Удалить"), QStringLiteral("Вырезать"), QStringLiteral("Создать ярлык")}) {
        menuChoice = caption;
        // A filler value: finding the string empty afterwards proves that ShowContextMenu() set it
        // and that no verb was run.
        QString verb = QStringLiteral("(unset)");
        tree->ShowContextMenu(QPoint(5, 5), verb);
        EXPECT_TRUE(verb.isEmpty()) << caption.toStdString();
    }
    EXPECT_FALSE(menuEntries.contains(QStringLiteral("Переименовать")));
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
    EXPECT_TRUE(shown.isEmpty()); // not even asked
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    // A link to the root would be made beside it, in vol. QDir::System is needed because without
    // it QDir leaves out broken links.
    EXPECT_TRUE(QDir(path(QStringLiteral("vol"))).entryList({QStringLiteral("Ярлык*")}, QDir::AllEntries | QDir::System).isEmpty())
        << "no shortcut above the root";

    // Pasting into it is what it is there for.
    select(QStringLiteral("a"));
    key(Qt::Key_C, Qt::ControlModifier);
    tree->setSelected(top());
    key(Qt::Key_V, Qt::ControlModifier);
    // Folder a is pasted into the folder it already lies in, so the copy takes a new name and the
    // original stays.
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a — копия/inner")));
    const QString root = tree->GetNodePath(top());
    EXPECT_EQ(lines(reports), lines({reportLine(kPastedCopy, {path(QStringLiteral("vol/r/a"))}, root),
                                     reportLine(kPastedByKey, {path(QStringLiteral("vol/r/a"))}, root)}));
}

// ---- ReadOnly ------------------------------------------------------------------------------

TEST_F(TreeCommands, ReadOnlyRefusesChangesButCopiesAndShowsProperties)
{
    showRoot();
    tree->setReadOnly(true);
    const QString a = path(QStringLiteral("vol/r/a"));
    const QString b = path(QStringLiteral("vol/r/b"));
    select(QStringLiteral("a"));

    key(Qt::Key_Delete);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(node(QStringLiteral("a"))->isCut());
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
    // Puts b on the clipboard so that the paste is refused for being read-only. With no files
    // there, the message would be the one about having nothing to paste.
    platform::fileclipboard::put({QFile::encodeName(b)}, false);
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_F2);
    EXPECT_FALSE(tree->isEditing());
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/inner")));
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a/b")));
    // Each refused command says why.
    const QString viewOnly = QStringLiteral("здесь файлы можно только просматривать");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Нельзя удалить «a»: %1.").arg(viewOnly),
                                  QStringLiteral("Нельзя вырезать «a»: %1.").arg(viewOnly),
                                  QStringLiteral("Нельзя вставить в «a»: %1.").arg(viewOnly),
                                  QStringLiteral("Нельзя переименовать «a»: %1.").arg(viewOnly)}));
    shown.clear();
    EXPECT_TRUE(reports.isEmpty());

    // Copying changes nothing on disk and stays allowed. It replaces b, put there by the test,
    // with a.
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardPaths(), QStringList{a});
    key(Qt::Key_Return, Qt::AltModifier);
    // The keypad's Enter is a separate key in Qt and brings its own modifier, so it is tried apart
    // from Return; both must open the properties.
    key(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(propertiesOf, (QStringList{a, a}));
    key(Qt::Key_Return); // without Alt: not a command
    EXPECT_EQ(propertiesOf.size(), 2);
}

// ---- Other keys ----------------------------------------------------------------------------

TEST_F(TreeCommands, F5RefreshesCtrlASelectsInTheListBackspaceIsNoTreeKey)
{
    showRoot();
    select(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/a")); }));
    // Made behind the tree's back. The node is expected right after F5 without any waiting, so the
    // key must refresh before it returns.
    world.tree.folder(QStringLiteral("vol/r/c"));
    key(Qt::Key_F5);
    EXPECT_NE(node(QStringLiteral("c")), nullptr);
    EXPECT_EQ(list->refreshes, 1);

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectAlls, 1);

    // Backspace must neither move the selection to the parent nor make the list go up.
    key(Qt::Key_Backspace);
    EXPECT_EQ(selectedText(), QStringLiteral("a"));
    EXPECT_EQ(list->goUpAnswers, 0);
    EXPECT_TRUE(reports.isEmpty());
}

// ---- Double click ----------------------------------------------------------------------------

TEST_F(TreeCommands, DoubleClickOpensAFileAndOpensOrClosesAFolder)
{
    world.tree.file(QStringLiteral("vol/r/doc.txt"), "d");
    // The file needs a node of its own to be clicked, hence the option to show files.
    showRoot(ShowOption(soShowFiles));
    QWidget* viewport = tree->viewport();
    const auto doubleClick = [&](const TreeNode& target) {
        const QPoint at = viewport->mapFrom(tree.get(), tree->nodeRect(target, platform::ItemRect::Label).center());
        // A real double click begins with an ordinary click, so that one is sent first.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    };

    TreeNode* doc = node(QStringLiteral("doc.txt"));
    ASSERT_NE(doc, nullptr);
    doubleClick(*doc);
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("vol/r/doc.txt"))});

    TreeNode* a = node(QStringLiteral("a"));
    ASSERT_FALSE(a->isExpanded());
    doubleClick(*a);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(texts(a), QStringList{QStringLiteral("inner")});
    doubleClick(*a);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(opened.size(), 1); // a folder is never handed to a program
}

// ---- Context menus ----------------------------------------------------------------------------

TEST_F(TreeCommands, ShellContextMenuMergesTheOwnMenuAndRunsTheChoice)
{
    world.tree.folder(QStringLiteral("vol/r/c"));
    showRoot();
    QMenu own;
    int ownChosen = 0;
    QObject::connect(own.addAction(QStringLiteral("Моё")), &QAction::triggered, [&] { ++ownChosen; });
    tree->SetPopupMenu(&own);
    // Counts the control's own requests for a menu. It must stay at zero, because the shell menu
    // takes these clicks and keys over.
    QSignalSpy controlMenus(tree.get(), &platform::ItemControl::contextMenuRequested);
    const QString a = path(QStringLiteral("vol/r/a"));
    const QString c = path(QStringLiteral("vol/r/c"));

    // The mouse: a right click selects the node and shows its menu there.
    menuChoice = QStringLiteral("Моё");
    rightClick(*node(QStringLiteral("c")));
    EXPECT_EQ(selectedText(), QStringLiteral("c"));
    // The application's entries come first, set off from the shell's by a separator.
    EXPECT_EQ(menuEntries.mid(0, 2), (QStringList{QStringLiteral("Моё"), QStringLiteral("|")}));
    EXPECT_TRUE(menuEntries.contains(QStringLiteral("Удалить")));
    EXPECT_EQ(ownChosen, 1);
    const QPoint label = tree->nodeRect(*node(QStringLiteral("c")), platform::ItemRect::Label).center();
    EXPECT_EQ(menuPoint, tree->mapToGlobal(label));

    menuChoice = QStringLiteral("Копировать");
    rightClick(*node(QStringLiteral("c")));
    EXPECT_EQ(clipboardPaths(), QStringList{c});

    // The keyboard: at the bottom-right corner of the node's text.
    select(QStringLiteral("a"));
    menuChoice = QStringLiteral("Вставить");
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menuPoint, keyboardMenuPoint(*node(QStringLiteral("a"))));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a/c")));
    // Pasting from the menu gives one report; the extra one belongs to Ctrl+V.
    EXPECT_EQ(lines(reports), lines({reportLine(kPastedCopy, {c}, a)}));

    select(QStringLiteral("b"));
    menuChoice = QStringLiteral("Вырезать");
    key(Qt::Key_Menu);
    EXPECT_EQ(menuPoint, keyboardMenuPoint(*node(QStringLiteral("b"))));
    EXPECT_TRUE(node(QStringLiteral("b"))->isCut());

    reports.clear();
    menuChoice = QStringLiteral("Удалить");
    rightClick(*node(QStringLiteral("c")));
    EXPECT_EQ(lines(shown), "Переместить «c» в корзину?");
    EXPECT_EQ(lines(reports), lines({reportLine(kDeleted, {c}, QString())}));
    EXPECT_TRUE(waitUntil([&] { return node(QStringLiteral("c")) == nullptr; }));
    // One menu for each choice: the own entry, copy, paste, cut and delete, three by mouse and two
    // by keyboard.
    EXPECT_EQ(menusShown, 5);
    EXPECT_EQ(controlMenus.size(), 0);
}

// Here the refused commands stay silent, while the same commands given by key explain themselves.
// Properties must still work, which shows that the menu itself is not switched off.
TEST_F(TreeCommands, AReadOnlyTreesMenuRunsNoDeleteCutOrPaste)
{
    showRoot();
    tree->setReadOnly(true);
    platform::fileclipboard::put({QFile::encodeName(path(QStringLiteral("vol/r/b")))}, false);
    select(QStringLiteral("a"));
    for (const QString& caption : {QStringLiteral("Удалить"), QStringLiteral("Вырезать"), QStringLiteral("Вставить")}) {
        menuChoice = caption;
        QString verb = QStringLiteral("(unset)");
        tree->ShowContextMenu(keyboardMenuPoint(*node(QStringLiteral("a"))), verb);
        EXPECT_TRUE(verb.isEmpty()) << caption.toStdString();
    }
    EXPECT_FALSE(menuEntries.contains(QStringLiteral("Переименовать")));
    EXPECT_FALSE(node(QStringLiteral("a"))->isCut());
    EXPECT_FALSE(exists(QStringLiteral("vol/r/a/b")));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    menuChoice = QStringLiteral("Свойства");
    key(Qt::Key_Menu);
    EXPECT_EQ(propertiesOf, QStringList{path(QStringLiteral("vol/r/a"))});
}

// With the shell menu off, clicks and keys lead to the control's signal instead. Its second
// argument is false for the mouse and true for the keyboard.
TEST_F(TreeCommands, WithoutShellContextMenuTheControlAsksForItsOwnMenu)
{
    showRoot();
    tree->ShellContextMenu = false;
    QSignalSpy controlMenus(tree.get(), &platform::ItemControl::contextMenuRequested);
    rightClick(*node(QStringLiteral("b")));
    ASSERT_EQ(controlMenus.size(), 1);
    EXPECT_FALSE(controlMenus.back().at(1).toBool());
    EXPECT_EQ(selectedText(), QStringLiteral("b"));
    key(Qt::Key_F10, Qt::ShiftModifier);
    key(Qt::Key_Menu);
    ASSERT_EQ(controlMenus.size(), 3);
    EXPECT_TRUE(controlMenus.back().at(1).toBool());
    EXPECT_EQ(menusShown, 0);
}

// The handler is asked before a command runs and can stop it by clearing execute. Delete is
// stopped before its confirmation, so no message appears, while copy goes through.
TEST_F(TreeCommands, OnContextMenuSelectIsTheEnginesVeto)
{
    showRoot();
    QStringList asked;
    tree->SetOnContextMenuSelect([&](const QString& command, bool& execute) {
        asked << command;
        execute = command != u"delete";
    });
    ASSERT_TRUE(tree->GetOnContextMenuSelect());
    select(QStringLiteral("a"));
    key(Qt::Key_Delete);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("delete"), QStringLiteral("copy")}));
    EXPECT_TRUE(exists(QStringLiteral("vol/r/a")));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(clipboardPaths(), QStringList{path(QStringLiteral("vol/r/a"))});
    // A null handler removes the veto, and the getter then gives an empty function that tests as
    // false.
    tree->SetOnContextMenuSelect(nullptr);
    EXPECT_FALSE(tree->GetOnContextMenuSelect());
}

} // namespace
