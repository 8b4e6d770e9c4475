// The window's toolbar and menus: positions, hints, the view button group,
// captions, hints reaching the status bar.
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/TempTree.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A caption as it is drawn: the mnemonic's "&" marks a letter and is not shown.
QString shownCaption(const QString& caption)
{
    // Skips each "&" that has a character after it and keeps that next character, so "&Файл "
    // gives "Файл " and "&&" gives a single "&". The trailing blank of a caption survives.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" at the very end has no letter to mark. The bound keeps it in the result and stops
        // the index from running past the string.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// Members are built in declaration order and destroyed in reverse. The engine takes its places
// from the namespace tree, and the form comes last, so the engine, the temporary folder and the
// message presenter exist before it is constructed and until it is gone.
class Window : public ::testing::Test {
protected:
    // The application object is shared by the tests in the process, so a termination request left
    // by an earlier one is cleared before the test body runs.
    void SetUp() override { platform::Application::instance()->clearTerminationRequest(); }
    // Runs before the members are destroyed, so an empty handler is already in place when the form
    // goes away.
    void TearDown() override { platform::Application::instance()->setHintHandler({}); }

    NamespaceTree world;
    ShellEngine engine{world.places()};
    TempTree tree;
    // Answers Ok without recording anything. Tests that need to look at a request install a second
    // presenter of their own.
    platform::ScopedMessagePresenter presenter{[](const platform::MessageBox::Request&) {
        return platform::MessageBox::Button::Ok;
    }};
    TMainForm form{tree.path(QStringLiteral("config.ini"))};
};

TEST_F(Window, ToolbarButtonsStandWhereTheyShould)
{
    // Top and height are the same for the whole row, 3 and 24, so a case holds only left and
    // width. Neighbours may touch or leave a gap: the first button ends at 6 + 25 = 31, where the
    // second begins, while "DetailsButton" ends at 106 and the next starts at 107. Tags repeat, so
    // a tag does not identify a button.
    struct Case {
        const char* name;
        int left;
        int width;
        const char* hint;
        int tag;
        bool checkable;
    } cases[] = {
        {"LargeIconsButton", 6, 25, "Значки", 0, true},
        {"SmallIconsButton", 31, 25, "Маленькие значки", 1, true},
        {"IconListButton", 56, 25, "Список", 2, true},
        {"DetailsButton", 81, 25, "Таблица", 3, true},
        {"TumbnailsButton", 107, 25, "Эскизы", 3, true},
        {"ParentButton", 148, 25, "Переход на один уровень вверх", 0, false},
        {"CutButton", 182, 25, "Вырезать", 3, false},
        {"CopyButton", 208, 25, "Копировать", 3, false},
        {"PasteButton", 234, 25, "Вставить", 3, false},
        {"DeleteButton", 267, 24, "Удалить", 0, false},
        {"NewFolderButton", 293, 25, "Создать папку", 0, false},
        {"RenameButton", 319, 25, "Переименовать", 0, false},
    };
    for (const Case& c : cases) {
        // The lookup goes by object name, so the spelling here has to match the form's exactly.
        auto* b = form.findChild<QToolButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->geometry(), QRect(c.left, 3, c.width, 24)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(b->property("Tag").toInt(), c.tag) << c.name;
        EXPECT_EQ(b->isCheckable(), c.checkable) << c.name;
        // A button that refuses focus leaves the keyboard with the pane the user was working in
        // when it is clicked.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << c.name;
    }
}

TEST_F(Window, ExactlyOneViewButtonIsDown)
{
    EXPECT_TRUE(form.LargeIconsButton->isChecked());
    form.show();
    QTest::mouseClick(form.DetailsButton, Qt::LeftButton);
    EXPECT_TRUE(form.DetailsButton->isChecked());
    EXPECT_FALSE(form.LargeIconsButton->isChecked());
    QTest::mouseClick(form.TumbnailsButton, Qt::LeftButton);
    EXPECT_TRUE(form.TumbnailsButton->isChecked());
    EXPECT_FALSE(form.DetailsButton->isChecked());
    QTest::mouseClick(form.TumbnailsButton, Qt::LeftButton); // a second click keeps it down
    // A checkable button on its own would pop up on the second click, so this distinguishes an
    // exclusive choice from a plain toggle.
    EXPECT_TRUE(form.TumbnailsButton->isChecked());
}

TEST_F(Window, HoveringAButtonShowsItsHintInTheStatusBar)
{
    form.show();
    // The events are sent straight to the button, so the result does not depend on where the real
    // pointer is. Delivery is synchronous and takes no ownership, which lets the events live on
    // the stack.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form.CopyButton, &enter);
    EXPECT_EQ(form.statusText(), QStringLiteral("Копировать"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form.CopyButton, &leave);
    EXPECT_EQ(form.statusText(), QString());
}

TEST_F(Window, MenusCarryTheirCaptionsInOrder)
{
    // The captions read exactly so; the main menu's mark a letter for the keyboard.
    struct Caption {
        QAction* action;
        const char* reads;
        const char* mnemonic;
    };
    const QList<QAction*> top = form.menuBar()->actions();
    // Stops the test before the indexing of the two entries below.
    ASSERT_EQ(top.size(), 2);
    for (const Caption& c : {Caption{top[0], "Файл ", "Alt+Ф"}, Caption{top[1], "Информация", "Alt+И"},
                             Caption{form.Exit1, "Выход", "Alt+В"}, Caption{form.N2, "О программе ", "Alt+О"}}) {
        EXPECT_EQ(shownCaption(c.action->text()), QString::fromUtf8(c.reads)) << c.reads;
        // Together the two checks pin both the text and the marked letter: "&Файл " reads "Файл "
        // and yields Alt+Ф, while an "&" before another letter would pass the first check and fail
        // this one.
        EXPECT_EQ(QKeySequence::mnemonic(c.action->text()), QKeySequence(QString::fromUtf8(c.mnemonic))) << c.reads;
    }

    // Separators become "-", so order and grouping are compared in one list. Texts are taken raw
    // here, so an "&" in an item would make the comparison fail.
    QStringList popup;
    for (QAction* a : form.PopupMenu->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // "Отменить" first, then the design's items.
    EXPECT_EQ(popup, (QStringList{"Отменить", "-", "Вырезать", "Копировать", "Вставить", "-", "Удалить", "Переименовать",
                                  "-", "Создать"}));
    ASSERT_EQ(form.N8->actions().size(), 1);
    EXPECT_EQ(form.N8->actions()[0]->text(), QStringLiteral("Папку"));
}

// F10 opens the first menu, "Файл", wherever the focus is.
TEST_F(Window, F10OpensTheFileMenu)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // Focus set in an inactive window does not become the application's focus, and the key press
    // below goes to the application's focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QWidget* focus : {static_cast<QWidget*>(form.ShellTree), static_cast<QWidget*>(form.ShellList)}) {
        focus->setFocus();
        // The key goes to whichever widget actually holds the focus, which need not be the pane
        // object itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.File1->isVisible(); }, 5000));
        EXPECT_EQ(form.menuBar()->activeAction(), form.File1->menuAction());
        // Closes the menu again, otherwise the second round would find it visible without the key
        // having done anything.
        form.File1->hide();
    }
}

// One Tab from the tree reaches the list and one more the tree again;
// Shift+Tab the other way; in the icon style and in the details table.
TEST_F(Window, TabMovesBetweenThePanesInOnePress)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const TViewStyle style : {vsIcon, vsReport}) {
        form.ShellList->SetViewStyle(style);
        // Fetched again after each style change, since the active view may differ between styles.
        // The local name hides the fixture's temporary folder.
        QWidget* tree = form.ShellTree->activeView();
        QWidget* list = form.ShellList->activeView();
        tree->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), tree);
        // Each press starts where the previous one ended, so the order of the rows matters: tree
        // to list, list to tree, then the same round trip backwards.
        const struct {
            Qt::Key key;
            QWidget* reaches;
        } presses[] = {{Qt::Key_Tab, list}, {Qt::Key_Tab, tree}, {Qt::Key_Backtab, list}, {Qt::Key_Backtab, tree}};
        for (const auto& press : presses) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the simulated press
            // carries both.
            QTest::keyClick(QApplication::focusWidget(), press.key,
                            press.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_EQ(QApplication::focusWidget(), press.reaches)
                << "style " << style << ", " << QKeySequence(press.key).toString().toStdString() << " reached "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
    }
}

// Screen readers read the panes by their names and the menus by their
// captions as they read: no "&", no trailing blank.
TEST_F(Window, PanesAndMenusAreReadByTheirNames)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // An object without an accessible interface yields "(none)", which fails the comparison
    // instead of dereferencing null.
    auto nameOf = [](QObject* object) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    EXPECT_EQ(nameOf(form.ShellTree->activeView()), QStringLiteral("Папки"));
    EXPECT_EQ(nameOf(form.ShellList->activeView()), QStringLiteral("Содержимое папки"));

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.menuBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2);
    QAccessibleInterface* file = bar->child(0);
    // The same caption is drawn with a trailing blank, but its accessible name must come without
    // it.
    EXPECT_EQ(file->text(QAccessible::Name), QStringLiteral("Файл"));
    EXPECT_EQ(file->text(QAccessible::Accelerator), QKeySequence(QStringLiteral("Alt+Ф")).toString(QKeySequence::NativeText));
    EXPECT_EQ(file->role(), QAccessible::MenuItem);
    EXPECT_EQ(bar->indexOfChild(file), 0);
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), QStringLiteral("Информация"));
    ASSERT_EQ(file->childCount(), 1);
    // The menu hangs below its bar item as the only child and carries the same name; the commands
    // are one level further down.
    QAccessibleInterface* fileMenu = file->child(0);
    EXPECT_EQ(fileMenu->text(QAccessible::Name), QStringLiteral("Файл"));
    EXPECT_EQ(fileMenu->child(0)->text(QAccessible::Name), QStringLiteral("Выход"));
    QAccessibleInterface* about = QAccessible::queryAccessibleInterface(form.N1)->child(0);
    EXPECT_EQ(about->text(QAccessible::Name), QStringLiteral("О программе"));
    // Navigation has to work upwards too: the item's parent leads back to the menu it was reached
    // from.
    EXPECT_EQ(about->parent()->object(), form.N1);

    // A screen reader opens the menu through its item and runs a command.
    file->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.File1->isVisible(); }, 5000));
    EXPECT_FALSE(file->state().invisible);
    EXPECT_TRUE(file->state().focused);
    std::vector<platform::MessageBox::Request> shown;
    // The lambda writes into the vector by reference, so the vector is declared first and outlives
    // the presenter.
    platform::ScopedMessagePresenter capture([&](const platform::MessageBox::Request& r) {
        shown.push_back(r);
        return platform::MessageBox::Button::Ok;
    });
    about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked without waiting: the request must have arrived by the time the press action returns.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Window, AboutShowsAnInformationBoxAndExitCloses)
{
    std::vector<platform::MessageBox::Request> shown;
    platform::ScopedMessagePresenter capture([&](const platform::MessageBox::Request& r) {
        shown.push_back(r);
        return platform::MessageBox::Button::Ok;
    });
    form.N2->trigger();
    // Guards the access to the first element below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageBox::Kind::Information);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Zavel Explorer")));

    // The window must be visible first, otherwise the final check would hold even if the exit
    // command did nothing.
    form.show();
    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
