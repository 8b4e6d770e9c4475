// The list's commands with real keys and clicks, through the real verbs on
// a temporary world: opening, deleting, copying, cutting and pasting,
// renaming in place, new folders, the read-only list and context menus.
#include "platform/changes/ShellChangeEvents.h"
#include "tests/support/AnsweredMessages.h"
#include "platform/clipboard/FileMimeData.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PopupMenu.h"
#include "shell/ShellScout.h"
#include "tests/support/EventLoopWait.h"
#include "views/link/ShellViewMessages.h"
#include "platform/core/ViewMessage.h"
#include "tests/views/list/ShellListFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One call of the list's OnOperation as it arrived. `operations` is a set of bits, built as in
// ops(), and `destination` depends on the operation: a folder for a paste, the bare new name for a
// rename.
struct Report {
    TZibShellOperations operations;
    QStringList files;
    QString destination;
};

// Runs the list on a small volume in the temporary world. Messages are answered by
// AnsweredMessages, which collects their texts in `messages` and takes the answer from
// `answerYes`. Deleting, copying and renaming change real files there, while opening and
// properties are replaced by handlers that note what they were given.
class ListCommands : public ShellListTest, protected AnsweredMessages {
protected:
    void SetUp() override
    {
        ShellListTest::SetUp();
        platform::VerbEnvironment& verbs = engine.verbEnvironment();
        // Points the home Trash into the temporary world, so deletes made by these tests do not
        // end up in the Trash of the user running them.
        verbs.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        verbs.progressDelayMs = 60000;
        // Notes the path in place of starting a program; returning true reports the document as
        // opened.
        verbs.open = [this](const QByteArray& path, QString&) {
            opened.append(QFile::decodeName(path));
            return true;
        };
        verbs.properties = [this](QWidget*, const QList<platform::VerbObject>& objects) {
            for (const auto& object : objects)
                propertiesOf.append(object.displayName);
        };
        // The folder comes back with a trailing slash, so tests append names to it directly and
        // compare it with Path() as it is.
        folder = makeFolder(QStringLiteral("vol/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                          QStringLiteral("c.txt"), QStringLiteral("docs/")});
        world.tree.file(QStringLiteral("vol/work/docs/inside.txt"), "i");
        world.tree.folder(QStringLiteral("vol/other"));
        // A link to a folder beside this one, not inside it, so following it visibly changes the
        // path. It is the fifth item shown, after the three files and "docs".
        world.tree.symlink(QStringLiteral("vol/work/to-other"), path(QStringLiteral("vol/other")));
        list->OnOperation = [this](QObject*, TZibShellOperations operations, const QStringList& files,
                                   const QString& destination) { reports.push_back({operations, files, destination}); };
        list->SetPath(folder);
        // A fatal failure in SetUp makes the framework skip the test body, so no keys are sent to
        // a window that never appeared.
        ASSERT_TRUE(showAndSettle());
    }
    // The clipboard outlives the list, so files put there by one test would otherwise still be on
    // offer in the next.
    void TearDown() override { platform::fileclipboard::clear(); }

    // Waits for the window to be exposed and then activates it. The editor is later found through
    // QApplication::focusWidget(), which is null unless a window of the program is active. Returns
    // false if the window does not appear in time.
    bool showAndSettle()
    {
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()))
            return false;
        list->activateWindow();
        QCoreApplication::processEvents();
        draw();
        return true;
    }
    // Replaces the selection with `names`. Each one takes the focus in turn, so the last named
    // ends up with it. An unknown name fails the test but leaves only this helper, with the
    // earlier names already selected.
    void select(const QStringList& names)
    {
        list->clearSelection();
        for (const QString& name : names) {
            platform::ListItem* item = itemNamed(name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            item->setSelected(true);
            item->setFocused(true);
        }
    }
    // Asks for the active view at each press instead of keeping a pointer, so it also holds after
    // a test has changed the view style.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(list->activeView(), static_cast<Qt::Key>(key), modifiers);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    // Joins single operations into the bit set a report carries: ops({sopDelete, sopRemove}) has
    // both bits set and equals only a report with exactly those two, in whatever order they are
    // listed.
    static constexpr TZibShellOperations ops(std::initializer_list<TZibShellOperation> list)
    {
        TZibShellOperations result = 0;
        for (TZibShellOperation o : list)
            result |= Operation(o);
        return result;
    }
    // Renames the selected item in place to `name` through F2 and the editor.
    void renameTo(const QString& name)
    {
        key(Qt::Key_F2);
        // The editor belongs to the view's delegate, so it is reached through the keyboard focus.
        // If F2 was refused, the focus is not on a line edit and the cast gives null.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
        QCoreApplication::processEvents(); // a refusal is told after the edit has closed
    }

    // F2 on the selected item, then Enter without a change.
    void renameUnchanged()
    {
        key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Whether a file of the folder shown is there, by its bytes.
    bool hasBytes(const QByteArray& name) const
    {
        // Asks the system with the bytes as given, since a QString cannot hold a name that is not
        // UTF-8. lstat does not follow links, so a link counts as there even when its target is
        // gone.
        struct stat st {};
        return ::lstat((QFile::encodeName(folder) + name).constData(), &st) == 0;
    }
    void makeBytes(const QByteArray& name) const
    {
        // Creates an empty file under exactly these bytes; a file that already has the name is
        // left with its content.
        const int fd = ::open((QFile::encodeName(folder) + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    // The folder the list shows at the start, ending in a slash. It stays the same when a test
    // moves the list elsewhere.
    QString folder;
    // Adds up over the whole test in the order of the calls, so a later command is checked by its
    // index and the size tells whether it reported at all.
    std::vector<Report> reports;
    QStringList opened;
    QStringList propertiesOf;
};

TEST_F(ListCommands, EnterOpensFoldersShortcutsDocumentsAndTheParentItem)
{
    select({QStringLiteral("docs")});
    key(Qt::Key_Return);
    EXPECT_EQ(list->Path(), folder + QStringLiteral("docs/"));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("inside.txt")});

    select({QStringLiteral("inside.txt")});
    key(Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("vol/work/docs/inside.txt"))});

    list->SetPath(folder);
    select({QStringLiteral("to-other")});
    key(Qt::Key_Return);
    // The link opens as its target: the path is vol/other/, not vol/work/to-other/. Going up from
    // here therefore leads to vol/, as the last step shows.
    EXPECT_EQ(list->Path(), path(QStringLiteral("vol/other/")));

    list->SetShowParentFolder(true);
    select({QStringLiteral(" .. ")});
    key(Qt::Key_Return);
    EXPECT_EQ(list->Path(), path(QStringLiteral("vol/")));
}

TEST_F(ListCommands, BackspaceAndTheDoubleClickGoUpAndOpen)
{
    list->SetPath(folder + QStringLiteral("docs/"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(list->Path(), folder);
    // Lays the items out after the change of folder; until then itemRect has no current position
    // to give.
    draw();
    const QRect docs = list->itemRect(*itemNamed(QStringLiteral("docs")), platform::ItemRect::Icon);
    // itemRect answers in the list's coordinates while the mouse events go to the viewport, so the
    // point is converted.
    const QPoint onDocs = list->viewport()->mapFrom(list.get(), docs.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onDocs); // a double click's first press selects
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onDocs);
    EXPECT_EQ(list->Path(), folder + QStringLiteral("docs/"));
}

TEST_F(ListCommands, DeleteOfThreeFilesIsConfirmedOnceAndReportedOnce)
{
    const QStringList three = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    select(three);
    // A "no" first: the question is asked, yet nothing is reported and all five items stay. The
    // same selection then serves for the "yes" below.
    answerYes = false;
    key(Qt::Key_Delete);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Переместить эти объекты (3) в корзину?")});

    answerYes = true;
    key(Qt::Key_Delete);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, ops({sopDelete, sopRemove}));
    // The files come in one report, in the order the list shows them, each with its full path.
    EXPECT_EQ(reports[0].files, (QStringList{folder + three[0], folder + three[1], folder + three[2]}));
    // Five items less three leaves "docs" and the link.
    EXPECT_EQ(list->count(), 2); // gone at once, before any notification
    EXPECT_TRUE(list->RefreshPending());
    for (const QString& name : three)
        EXPECT_FALSE(exists(QStringLiteral("vol/work/") + name));
}

// Ctrl+Z takes the window's operations back, newest first: a new folder
// goes, a deleted file comes back from the Trash with its content; with
// nothing left it says so.
TEST_F(ListCommands, CtrlZTakesBackTheWindowsOperations)
{
    // Gives a.txt content of its own, so the check at the end proves that this very file came back
    // from the Trash.
    world.tree.file(QStringLiteral("vol/work/a.txt"), "content of a");
    answerYes = true;
    select({QStringLiteral("a.txt")});
    key(Qt::Key_Delete);
    ASSERT_FALSE(exists(QStringLiteral("vol/work/a.txt")));
    // Made after the delete, so it is the newer of two operations and the first to be taken back.
    ASSERT_TRUE(list->CreateNewFolder(QStringLiteral("made"), false));
    ASSERT_TRUE(exists(QStringLiteral("vol/work/made")));

    // Drops the question asked by the delete, so that what is collected from here on comes from
    // Ctrl+Z alone.
    messages.clear();
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(exists(QStringLiteral("vol/work/made")));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/a.txt"))) << "one step at a time";
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(exists(QStringLiteral("vol/work/a.txt"))) << messages.join(u'|').toStdString();
    QFile restored(path(QStringLiteral("vol/work/a.txt")));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), "content of a");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Both operations have been taken back by now, so this third press finds nothing left.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Отменять нечего.")});
}

TEST_F(ListCommands, ACommandArrivingUnderARunningCommandsDialogIsRefusedAndTheOtherPaneWaits)
{
    // The delete's confirmation runs an event loop of its own, as a modal
    // dialog does; from inside it come a second Delete, a paste into the
    // folder, a new folder and another pane choosing a different folder.
    const IdListPtr other = PathToPidl(nullptr, path(QStringLiteral("vol/other/")));
    // Offers vol/other for pasting, so a paste that slipped through would leave a visible
    // vol/work/other, which is checked at the end.
    platform::fileclipboard::put({QFile::encodeName(path(QStringLiteral("vol/other")))}, false);
    int asked = 0;
    // Takes the place of the fixture's answers for the rest of this test. Only the first question
    // runs the nested loop; a second question would just raise `asked` to 2 and be caught below.
    const platform::ScopedMessagePresenter underLoop([&](const platform::MessageBox::Request& request) {
        messages << request.text;
        if (++asked == 1) {
            QEventLoop dialog;
            // With a delay of 0 the call waits for an event loop, so it runs once dialog.exec()
            // has started, in the middle of the delete. It ends that loop itself through quit().
            QTimer::singleShot(0, &dialog, [&] {
                QTest::keyClick(list->activeView(), Qt::Key_Delete);
                EXPECT_FALSE(list->InvokeFolderVerb(QStringLiteral("paste")));
                EXPECT_FALSE(list->CreateNewFolder(QStringLiteral("made"), false));
                // The message carries the bare address of the item list, which `other` keeps alive
                // to the end of the test, past the moment the postponed change of folder is
                // carried out.
                platform::sendViewMessage(list.get(), WM_SHELLVIEW_SETFOLDER,
                                          reinterpret_cast<quintptr>(other.get()));
                EXPECT_EQ(list->Path(), folder) << "the other folder waits until the delete has returned";
                dialog.quit();
            });
            dialog.exec();
        }
        // Answers yes, so the first delete goes on after the refused commands; otherwise the test
        // could not tell a finished command from an abandoned one.
        return platform::MessageBox::Button::Yes;
    });
    select({QStringLiteral("a.txt")});
    key(Qt::Key_Delete);

    EXPECT_EQ(asked, 1) << messages.join(u'|').toStdString();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].files, QStringList{folder + QStringLiteral("a.txt")});
    EXPECT_FALSE(exists(QStringLiteral("vol/work/a.txt")));
    // The second Delete must not have reached the remaining files by way of a selection that moved
    // on after a.txt was gone.
    for (const char* kept : {"vol/work/b.txt", "vol/work/c.txt"})
        EXPECT_TRUE(exists(QString::fromLatin1(kept)));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/made")));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/other")));
    // Once the command has returned, the other pane's folder is shown.
    EXPECT_TRUE(waitUntil([&] { return list->Path() == path(QStringLiteral("vol/other/")); }));
}

TEST_F(ListCommands, CopyAndPasteReportCopiesCutAndPasteReportsMoves)
{
    select({QStringLiteral("a.txt"), QStringLiteral("docs")});
    key(Qt::Key_C, Qt::ControlModifier);
    // The copy survives a change of folder because the clipboard holds full paths, not items of
    // the list.
    list->SetPath(path(QStringLiteral("vol/other/")));
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, ops({sopCopy, sopPaste, sopAdd})); // a copied folder is still a copy
    // "docs" comes first although it was selected second: the files are passed on in the order of
    // the list, where folders precede files.
    EXPECT_EQ(reports[0].files, (QStringList{folder + QStringLiteral("docs"), folder + QStringLiteral("a.txt")}));
    EXPECT_EQ(reports[0].destination, path(QStringLiteral("vol/other/")));
    EXPECT_TRUE(exists(QStringLiteral("vol/other/docs/inside.txt")));
    // The new items arrive with the refresh.
    ASSERT_TRUE(waitUntil([&] { return itemNamed(QStringLiteral("a.txt")) != nullptr; }));

    list->SetPath(folder);
    select({QStringLiteral("b.txt")});
    key(Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X only marks the item. The file stays on disk until the paste has moved it, as the next
    // check shows.
    EXPECT_TRUE(itemNamed(QStringLiteral("b.txt"))->isCut()); // ghosted until it goes
    EXPECT_TRUE(exists(QStringLiteral("vol/work/b.txt")));
    list->SetPath(path(QStringLiteral("vol/other/")));
    // With nothing selected the paste goes into the folder shown; a selected folder would have
    // been taken as the target.
    list->clearSelection();
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].operations, ops({sopMove, sopPaste, sopAdd}));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/b.txt")));
    // Files that were cut can be pasted once: after the move the clipboard no longer offers paths
    // that have ceased to exist.
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
}

TEST_F(ListCommands, PasteButtonPastesIntoTheSelectedFolderOrTheFolderShown)
{
    // The copy stays on the clipboard for both pastes, so the two differ only in what is selected:
    // first a folder, then a file.
    select({QStringLiteral("a.txt")});
    ASSERT_TRUE(list->InvokeVerb(QStringLiteral("copy")));
    select({QStringLiteral("docs")});
    ASSERT_TRUE(list->InvokeVerb(QStringLiteral("paste")));
    EXPECT_TRUE(exists(QStringLiteral("vol/work/docs/a.txt")));
    select({QStringLiteral("b.txt")}); // a file selected: into the folder shown
    ASSERT_TRUE(list->InvokeVerb(QStringLiteral("paste")));
    // a.txt is already in this folder, so pasting it back keeps the original and gives the copy a
    // name of its own.
    EXPECT_TRUE(exists(QStringLiteral("vol/work/a — копия.txt")));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].destination, folder);
}

// What a paste made is selected once it is shown, and new items come after
// those shown in the order of their names, whatever order the folder lists
// them in.
TEST_F(ListCommands, PastedItemsAreSelectedInTheOrderOfTheirNames)
{
    // Put on the clipboard as 4, 10, 2, 1, so neither this order nor a plain text sort gives the
    // 1, 2, 4, 10 expected below.
    QList<QByteArray> photos;
    for (const char* name : {"photo 4.jpg", "photo 10.jpg", "photo 2.jpg", "photo 1.jpg"})
        photos.append(QFile::encodeName(world.tree.file(QStringLiteral("vol/other/") + QString::fromLatin1(name), "p")));
    platform::fileclipboard::put(photos, false);
    // The new items are appended, so the old count is the index of the first of them.
    const int before = list->count();
    key(Qt::Key_V, Qt::ControlModifier);
    // The count alone is not enough: the test goes on once the refresh is finished too, so the
    // order and the selection are read in their final state.
    ASSERT_TRUE(waitUntil([&] { return list->count() == before + 4 && !list->RefreshPending(); }));
    QStringList tail;
    for (int i = before; i < list->count(); ++i)
        tail.append(list->item(i)->caption());
    EXPECT_EQ(tail, (QStringList{QStringLiteral("photo 1.jpg"), QStringLiteral("photo 2.jpg"),
                                 QStringLiteral("photo 4.jpg"), QStringLiteral("photo 10.jpg")}));
    QStringList chosen;
    for (const platform::ListItem* item : list->selectedItems())
        chosen.append(item->caption());
    // Only the set of selected items matters here, so the names are put in text order, where
    // "photo 10" comes before "photo 2". The order in the list was checked above.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("photo 1.jpg"), QStringLiteral("photo 10.jpg"),
                                   QStringLiteral("photo 2.jpg"), QStringLiteral("photo 4.jpg")}));
}

// Runs each TEST_P below once for every style given at the instantiation, since the styles edit
// names through different views.
class ListRename : public ListCommands, public ::testing::WithParamInterface<TViewStyle> {};

TEST_P(ListRename, F2RenamesInPlaceAndReports)
{
    list->SetViewStyle(GetParam());
    draw();
    select({QStringLiteral("a.txt")});
    renameTo(QStringLiteral("новое.txt"));
    EXPECT_TRUE(exists(QStringLiteral("vol/work/новое.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/a.txt")));
    // Read straight after the edit, without waiting for a refresh: the item itself takes the new
    // name.
    EXPECT_NE(itemNamed(QStringLiteral("новое.txt")), nullptr);
    EXPECT_EQ(itemNamed(QStringLiteral("a.txt")), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, ops({sopRename}));
    EXPECT_EQ(reports[0].files, QStringList{folder + QStringLiteral("a.txt")});
    // The report pairs the old full path with the bare new name, so a receiver has to join that
    // name to the old folder itself.
    EXPECT_EQ(reports[0].destination, QStringLiteral("новое.txt"));

    // The item keeps working under its new name.
    select({QStringLiteral("новое.txt")});
    key(Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("vol/work/новое.txt"))});
}

// F2 on a file offers its name without the extension, so typing a new name
// keeps ".txt"; a folder's name is offered whole; a name's first dot is no
// extension's.
TEST_P(ListRename, F2OnAFileSelectsItsNameWithoutTheExtension)
{
    world.tree.file(QStringLiteral("vol/work/заметка.txt"), "z");
    world.tree.file(QStringLiteral("vol/work/.v1.2"), "p"); // a hidden name: whole, as the rule goes
    list->SetShowOptions(list->ShowOptions() | ShowOption(soShowHidden));
    // The two files were made after the folder had been listed, so the list reads it again before
    // they can be selected.
    list->RefreshItems();
    list->SetViewStyle(GetParam());
    draw();
    const struct {
        const char* name;
        // The last dot starts the extension: "заметка.txt" offers "заметка" and ".v1.2" offers
        // ".v1". A folder's name has no extension to leave out.
        const char* selected;
    } cases[] = {{"заметка.txt", "заметка"}, {"docs", "docs"}, {".v1.2", ".v1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select({QString::fromUtf8(c.name)});
        key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), QString::fromUtf8(c.selected));
        // Escape closes the editor without renaming, so the next case and the rename after the
        // loop start from unchanged names.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    select({QStringLiteral("заметка.txt")});
    key(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // insert() replaces just the selected part, as typing does, so ".txt" remains; setText() would
    // replace the extension along with the rest.
    editor->insert(QStringLiteral("Моя заметка")); // typed over the selection
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(exists(QStringLiteral("vol/work/Моя заметка.txt")));
}

// After an edit, taken or refused, the edited object is the selected one
// and has the keyboard focus, so the visitor's next keys go on with it (the
// icon style builds its items anew after an edit).
TEST_P(ListRename, TheEditedObjectKeepsTheSelectionAndTheFocus)
{
    list->SetViewStyle(GetParam());
    draw();
    // True if exactly one item is selected, it has this caption and the focus is on it as well.
    // The size is tested first, so front() is not called on an empty selection.
    const auto onlySelected = [this](const QString& name) {
        const std::vector<platform::ListItem*> chosen = list->selectedItems();
        return chosen.size() == 1 && chosen.front()->caption() == name && chosen.front()->isFocused();
    };
    select({QStringLiteral("a.txt")});
    renameTo(QStringLiteral("новое.txt"));
    EXPECT_TRUE(exists(QStringLiteral("vol/work/новое.txt")));
    EXPECT_TRUE(onlySelected(QStringLiteral("новое.txt")));

    messages.clear();
    // Nothing is selected again before this second F2: it reaches the right item only because the
    // first edit left it selected and focused. The line break makes the name one that is refused.
    renameTo(QStringLiteral("nl1\nnl2"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/новое.txt")));
    EXPECT_TRUE(onlySelected(QStringLiteral("новое.txt")));
}

// One style with icons and one with columns; the function returns the ending of each test's name,
// such as "Icons".
INSTANTIATE_TEST_SUITE_P(Styles, ListRename, ::testing::Values(vsIcon, vsReport),
                         [](const auto& info) { return info.param == vsIcon ? "Icons" : "Details"; });

TEST_F(ListCommands, RefusedNamesKeepTheOldNameAndSayWhy)
{
    // A name already taken, one with a path separator, the parent folder's name and one of 300
    // characters, over the 255 bytes a Linux file name may usually have.
    for (const QString& bad : {QStringLiteral("b.txt"), QStringLiteral("x/y"), QStringLiteral(".."), QString(300, u'n')}) {
        SCOPED_TRACE(bad.left(10).toStdString());
        messages.clear();
        select({QStringLiteral("a.txt")});
        renameTo(bad);
        ASSERT_EQ(messages.size(), 1);
        // Checks just the beginning, since the rest gives a different reason for each name.
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось переименовать «a.txt»")));
        EXPECT_NE(itemNamed(QStringLiteral("a.txt")), nullptr);
        EXPECT_TRUE(exists(QStringLiteral("vol/work/a.txt")));
    }
    QFile b(path(QStringLiteral("vol/work/b.txt")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "b.txt"); // never replaced
}

TEST_F(ListCommands, ARenameKeepsTheBytesOfANameThatIsNotUtf8WhereTheyWereNotChanged)
{
    // The byte E9 stands alone and is no valid UTF-8, so the list shows U+FFFD in its place. The
    // caption therefore cannot be turned back into the real name, and the checks on disk go by
    // bytes.
    makeBytes("caf\xE9.txt"); // a Latin-1 name
    key(Qt::Key_F5);
    const QString shown = QStringLiteral("caf\uFFFD.txt");
    ASSERT_NE(itemNamed(shown), nullptr);

    // F2 then Enter without a change renames nothing, says and reports nothing.
    select({shown});
    renameUnchanged();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(hasBytes("caf\xE9.txt"));
    // EF BF BD is U+FFFD written as UTF-8: a file of this name would mean that the displayed text
    // had been written back over the real name.
    EXPECT_FALSE(hasBytes("caf\xEF\xBF\xBD.txt"));
    EXPECT_NE(itemNamed(shown), nullptr);

    // Only the extension edited: the rest keeps its bytes.
    select({shown});
    // The text still holds U+FFFD where it was, so the byte E9 is kept there and only "txt" turns
    // into "doc".
    renameTo(QStringLiteral("caf\uFFFD.doc"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(hasBytes("caf\xE9.doc"));
    EXPECT_FALSE(hasBytes("caf\xE9.txt"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, ops({sopRename}));
    ASSERT_NE(itemNamed(QStringLiteral("caf\uFFFD.doc")), nullptr);

    // The character that could not be shown typed over: the new text is written.
    select({QStringLiteral("caf\uFFFD.doc")});
    renameTo(QStringLiteral("café.doc"));
    // The name now typed in full is written as UTF-8, so é takes the two bytes C3 A9 in place of
    // the single E9.
    EXPECT_TRUE(hasBytes(QStringLiteral("café.doc").toUtf8()));
    EXPECT_FALSE(hasBytes("caf\xE9.doc"));
}

TEST_F(ListCommands, NamesWithControlCharactersAreRefusedForRenamesAndNewFolders)
{
    const struct {
        const char* control;
        const char* said;
    } cases[] = {{"\n", "перевод строки"}, {"\t", "табуляция"}, {"\r", "возврат каретки"},
                 {"\x01", "символ с кодом 0x01"}, {"\x7f", "символ с кодом 0x7F"}};
    // Each control character is tried three ways: as a rename, as the name of a new folder, and in
    // the editor of a folder just made. The messages are cleared before each, so exactly one is
    // expected every time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const QString name = QStringLiteral("nl1") + QLatin1String(c.control) + QStringLiteral("nl2");
        const QString reason = QStringLiteral("Имя не может содержать управляющие символы (здесь: %1).").arg(QString::fromUtf8(c.said));

        messages.clear();
        select({QStringLiteral("a.txt")});
        renameTo(name);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось переименовать «a.txt» в «nl1"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(QStringLiteral("»: ") + reason)) << messages[0].toStdString();
        // The message repeats the refused name, so the character must appear there in a visible
        // form; a raw line break would split the text.
        EXPECT_FALSE(messages[0].contains(QLatin1String(c.control))); // shown as its picture
        EXPECT_TRUE(exists(QStringLiteral("vol/work/a.txt")));

        // A new folder named so at once, and one named so in its editor (a pasted line break).
        messages.clear();
        EXPECT_FALSE(list->CreateNewFolder(name, false));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось создать папку «nl1"))) << messages[0].toStdString();
        // The final full stop is cut off, so the reason is found whether the sentence ends there
        // or goes on.
        EXPECT_TRUE(messages[0].contains(reason.chopped(1))) << messages[0].toStdString();

        messages.clear();
        ASSERT_TRUE(list->CreateNewFolder(QStringLiteral("Новая папка"), true));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // a refusal is told after the edit has closed
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(reason.chopped(1))) << messages[0].toStdString();
        // The folder is made under its first name before the editor opens, so refusing the new
        // name leaves it in place as "Новая папка".
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("vol/work/Новая папка"))).isDir());
        // Removed for the next round: CreateNewFolder answers false when the name is taken, and
        // its ASSERT_TRUE would fail.
        ASSERT_TRUE(QDir(path(QStringLiteral("vol/work/Новая папка"))).removeRecursively());
        key(Qt::Key_F5);
    }
    // After five rounds the folder holds just the fixture's five objects, so no refused name left
    // anything behind. Hidden and System make sure that no leftover is passed over in the listing.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                           QStringLiteral("docs"), QStringLiteral("to-other")}));
}

TEST_F(ListCommands, ObjectsWhoseNamesHaveControlCharactersAreListedCopiedAndDeleted)
{
    // The file system accepts such names, so they are made directly, past the list, which would
    // refuse to create them.
    makeBytes("nl1\nnl2");
    makeBytes("tab\tname");
    key(Qt::Key_F5);
    const QString broken = QStringLiteral("nl1\nnl2");
    ASSERT_NE(itemNamed(broken), nullptr);
    ASSERT_NE(itemNamed(QStringLiteral("tab\tname")), nullptr);

    // The name it has is no refusal.
    select({broken});
    renameUnchanged();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(hasBytes("nl1\nnl2"));

    select({broken, QStringLiteral("tab\tname")});
    key(Qt::Key_C, Qt::ControlModifier);
    // The paths reach the clipboard byte for byte, one entry for each file; the line break does
    // not split a name in two.
    EXPECT_EQ(platform::fileclipboard::contents().localPaths,
              (QList<QByteArray>{QFile::encodeName(folder) + "nl1\nnl2", QFile::encodeName(folder) + "tab\tname"}));
    list->SetPath(path(QStringLiteral("vol/other/")));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/other/nl1\nnl2"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("vol/other/tab\tname"))));

    list->SetPath(folder);
    // The list was shown another folder in between and has built its items anew, so the selection
    // has to be made again.
    select({broken, QStringLiteral("tab\tname")});
    key(Qt::Key_Delete);
    EXPECT_FALSE(hasBytes("nl1\nnl2"));
    EXPECT_FALSE(hasBytes("tab\tname"));
}

// More names than a verb takes at once (60,000) are refused with a message,
// also by a list whose engine shows no prompts of its own (the main
// window's panes have soShowErrorMessages off): before, Ctrl+C, Ctrl+X and
// Delete on 70,000 selected items did nothing without a word.
TEST_F(ListCommands, SeventyThousandSelectedItemsAreRefusedWithAMessage)
{
    const QByteArray many = QFile::encodeName(world.tree.folder(QStringLiteral("vol/many"))) + '/';
    constexpr int kCount = 70000;
    for (int i = 0; i < kCount; ++i) {
        // Closed at once in each round: 70,000 files held open would exceed the usual limit of
        // descriptors for a process.
        const int fd = ::open((many + 'f' + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    list->SetShowOptions(ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowFiles)
                         | ShowOption(soShowHidden)); // as the main window has it
    // Makes sure that the messages below appear while soShowErrorMessages is off, so they do not
    // depend on that option.
    ASSERT_FALSE(list->ShowOptions() & ShowOption(soShowErrorMessages));
    list->SetPath(QFile::decodeName(many));
    ASSERT_EQ(list->count(), kCount);
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->selectedCount(), kCount);
    const QString refusal = QStringLiteral("Выбрано объектов: 70000. За один раз можно обработать не более 60000.");
    // Copy, cut and delete meet the same limit, and each must say so exactly once. As none of them
    // does anything, the selection of 70,000 stays good for the next.
    for (const auto& [keyCode, modifiers] : {std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_X, Qt::ControlModifier},
                                              std::pair{Qt::Key_Delete, Qt::NoModifier}}) {
        messages.clear();
        key(keyCode, modifiers);
        EXPECT_EQ(messages, QStringList{refusal}) << int(keyCode);
    }
    // Nothing was carried out in part either: no first 60,000 on the clipboard, no item marked as
    // cut, no report, and every file still on disk.
    EXPECT_FALSE(platform::fileclipboard::contents().hasFiles());
    EXPECT_FALSE(list->item(0)->isCut());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(QDir(QFile::decodeName(many)).entryList(QDir::Files).size(), kCount);
}

TEST_F(ListCommands, ANewFolderIsMadeOnceAndOpenedForRenaming)
{
    EXPECT_TRUE(list->CreateNewFolder(QStringLiteral("Новая папка"), true));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("vol/work/Новая папка"))).isDir());
    ASSERT_NE(itemNamed(QStringLiteral("Новая папка")), nullptr);
    EXPECT_TRUE(itemNamed(QStringLiteral("Новая папка"))->isSelected());
    EXPECT_TRUE(list->isEditing());
    // Closes the editor with the name unchanged, so the second call starts from a list that is not
    // editing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The name is taken, so nothing is made and the answer is false; the folder already there is
    // selected and opened for renaming all the same. False therefore does not mean that no editor
    // is open.
    EXPECT_FALSE(list->CreateNewFolder(QStringLiteral("Новая папка"), true));
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(list->selectedCount(), 1);
    EXPECT_TRUE(itemNamed(QStringLiteral("Новая папка"))->isSelected());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // Names that would leave the folder, and folders without a path, make nothing.
    EXPECT_FALSE(list->CreateNewFolder(QStringLiteral("../escape"), false));
    // vol/escape is where "../escape" would lead from vol/work.
    EXPECT_FALSE(exists(QStringLiteral("vol/escape")));
    list->SetPath(QString()); // Computer
    EXPECT_FALSE(list->CreateNewFolder(QStringLiteral("Новая папка"), false));
}

TEST_F(ListCommands, AReadOnlyListRefusesChangesButCopiesAndShowsProperties)
{
    list->setReadOnly(true);
    select({QStringLiteral("a.txt")});
    key(Qt::Key_Delete);
    key(Qt::Key_X, Qt::ControlModifier);
    // The refused cut must not leave its mark on the item.
    EXPECT_FALSE(itemNamed(QStringLiteral("a.txt"))->isCut());
    key(Qt::Key_F2);
    EXPECT_FALSE(list->isEditing());
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform::fileclipboard::contents().localPaths.size(), 1);
    // Moves to a folder without a.txt, so a paste that got through would be seen there.
    list->SetPath(path(QStringLiteral("vol/other/")));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(exists(QStringLiteral("vol/other/a.txt")));
    // Each refused command says why.
    const QString viewOnly = QStringLiteral("здесь файлы можно только просматривать");
    // Four messages in the order of the keys; the copy in between adds none. The paste names no
    // file, since what is refused is the place.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Нельзя удалить «a.txt»: %1.").arg(viewOnly),
                                     QStringLiteral("Нельзя вырезать «a.txt»: %1.").arg(viewOnly),
                                     QStringLiteral("Нельзя переименовать «a.txt»: %1.").arg(viewOnly),
                                     QStringLiteral("Нельзя вставить сюда: %1.").arg(viewOnly)}));
    messages.clear();
    list->SetPath(folder);
    select({QStringLiteral("a.txt")});
    // Alt+Enter asks for the properties, which change nothing and so are allowed; the fixture's
    // handler notes the object's name.
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(propertiesOf, QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(exists(QStringLiteral("vol/work/a.txt")));
}

// Computer's places are no files of a folder: they are never deleted,
// renamed or cut, and nothing is pasted into Computer. Each key says so.
TEST_F(ListCommands, ThePlacesOfComputerSayWhyTheyAreNotChanged)
{
    list->SetSpecialFolder(SF_DRIVES);
    ASSERT_TRUE(waitUntil([&] { return list->count() > 0; }));
    // Which places exist depends on the machine, so the first one is taken and the expected
    // messages are built from its caption.
    platform::ListItem* place = list->item(0);
    const QString name = place->caption();
    select({name});
    // Puts a file on the clipboard, so the refusal to paste below is due to Computer as the target
    // and not to an empty clipboard.
    platform::fileclipboard::put({QFile::encodeName(path(QStringLiteral("vol/work/a.txt")))}, false);
    key(Qt::Key_Delete);
    key(Qt::Key_F2);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("«%1» нельзя удалить.").arg(name),
                                     QStringLiteral("«%1» нельзя переименовать.").arg(name),
                                     QStringLiteral("«%1» нельзя вырезать.").arg(name)}));
    messages.clear();
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Нельзя вставить в «")));
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("»: это не папка с файлами."))) << messages.first().toStdString();
    EXPECT_TRUE(list->CommandRefusal(QStringLiteral("copy")).isEmpty()) << "a place is copied as its folder";
    EXPECT_FALSE(list->NewFolderRefusal().isEmpty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ListCommands, CtrlASelectsEverything)
{
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedCount(), list->count());
    EXPECT_EQ(list->GetSelectedNames().size(), list->count());
}

TEST_F(ListCommands, SelectedNamesFollowTheSelectionAndSelectWhenWritten)
{
    // Selected as b, a but returned as a, b: the names follow the order of the list, not that of
    // the selection.
    select({QStringLiteral("b.txt"), QStringLiteral("a.txt")});
    EXPECT_EQ(list->GetSelectedNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    select({QStringLiteral("c.txt")});
    EXPECT_EQ(list->GetSelectedNames(), QStringList{QStringLiteral("c.txt")});
    list->SetSelectedNames({QStringLiteral("docs"), QStringLiteral("b.txt")});
    EXPECT_EQ(list->selectedCount(), 2);
    EXPECT_TRUE(itemNamed(QStringLiteral("docs"))->isSelected());
    // A name that is not in the list throws instead of being passed over.
    EXPECT_THROW(list->SetSelectedNames({QStringLiteral("ghost")}), EShellScoutError);
}

TEST_F(ListCommands, ContextMenusOfTheFolderOrOfTheProgram)
{
    QMenu own;
    own.addAction(QStringLiteral("Моё"));
    list->SetPopupMenu(&own);
    int programMenus = 0;
    QObject::connect(list.get(), &platform::ItemControl::contextMenuRequested, [&] { ++programMenus; });
    QString shown;
    // Stands in for the user: it notes the menu as text, with "| " for each separator, then picks
    // "Удалить" if there is one. Cleared at each call, `shown` describes the latest menu only.
    platform::ScopedMenuPresenter choose([&](QMenu& menu, QPoint) {
        shown.clear();
        for (QAction* action : menu.actions())
            shown += action->isSeparator() ? QStringLiteral("| ") : action->text() + u' ';
        return platform::findMenuAction(menu, QStringLiteral("Удалить"));
    });
    select({QStringLiteral("a.txt")});
    const QPoint onItem = list->itemRect(*itemNamed(QStringLiteral("a.txt")), platform::ItemRect::Icon).center();

    // Without the folder's menu the program's own menu is asked for.
    list->SetShellContextMenu(false);
    // Built once and sent twice, so the two results differ only through SetShellContextMenu.
    QContextMenuEvent onA(QContextMenuEvent::Mouse, list->viewport()->mapFrom(list.get(), onItem));
    QCoreApplication::sendEvent(list->viewport(), &onA);
    EXPECT_EQ(programMenus, 1);
    EXPECT_TRUE(reports.empty());

    list->SetShellContextMenu(true);
    QCoreApplication::sendEvent(list->viewport(), &onA);
    // The program's own actions come first, then a separator, then the folder's commands beginning
    // with "Открыть".
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Моё | Открыть"))) << shown.toStdString();
    ASSERT_EQ(reports.size(), 1u);
    // A delete chosen from the menu is reported with the same bits as one made with the Delete
    // key.
    EXPECT_EQ(reports[0].operations, ops({sopDelete, sopRemove}));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/a.txt")));

    // The background: its own menu when there is one.
    QMenu background;
    // Bears the caption the presenter looks for, but is an ordinary action: choosing it raises the
    // counter and deletes nothing, so the count of reports stays at 1.
    QAction* refresh = background.addAction(QStringLiteral("Удалить")); // chosen by the presenter
    int backgroundChoices = 0;
    QObject::connect(refresh, &QAction::triggered, [&] { ++backgroundChoices; });
    list->SetBackgroundPopupMenu(&background);
    // Three pixels in from the bottom right corner, beyond the few items at the top, so the click
    // falls on the background.
    QContextMenuEvent onNothing(QContextMenuEvent::Mouse, list->viewport()->rect().bottomRight() - QPoint(3, 3));
    QCoreApplication::sendEvent(list->viewport(), &onNothing);
    EXPECT_EQ(backgroundChoices, 1);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace

namespace {

// Reports say what was done, from what the paste or rename itself says: a
// paste that changed nothing and a refused rename report nothing.
TEST_F(ListCommands, APasteOrRenameThatDidNothingReportsNothing)
{
    // The path does not exist, so the clipboard offers a file but the paste has nothing to carry
    // out.
    platform::fileclipboard::put({QFile::encodeName(path(QStringLiteral("vol/work/gone.txt")))}, true);
    list->clearSelection();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(messages.size(), 1); // says what was not pasted
    EXPECT_TRUE(reports.empty());

    // A cut pasted where it already is moves nothing.
    select({QStringLiteral("a.txt")});
    key(Qt::Key_X, Qt::ControlModifier);
    // Without a selection the target is the folder shown, the very one a.txt was cut from.
    list->clearSelection();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/a.txt")));
    EXPECT_TRUE(reports.empty());

    messages.clear();
    select({QStringLiteral("a.txt")});
    // The name is taken, so the rename is refused: one message and no report.
    renameTo(QStringLiteral("b.txt"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(reports.empty());
}

} // namespace
