// The window's toolbar and menus: positions, hints, the view button group,
// captions, hints reaching the status bar.
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override { platform::Application::instance()->clearTerminationRequest(); }
    void TearDown() override { platform::Application::instance()->setHintHandler({}); }

    NamespaceTree world;
    ShellEngine engine{world.places()};
    TempTree tree;
    platform::ScopedMessagePresenter presenter{[](const platform::MessageBox::Request&) {
        return platform::MessageBox::Button::Ok;
    }};
    TMainForm form{tree.path(QStringLiteral("config.ini"))};
};

TEST_F(Window, ToolbarButtonsStandWhereTheyShould)
{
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
        auto* b = form.findChild<QToolButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->geometry(), QRect(c.left, 3, c.width, 24)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(b->property("Tag").toInt(), c.tag) << c.name;
        EXPECT_EQ(b->isCheckable(), c.checkable) << c.name;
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
    EXPECT_TRUE(form.TumbnailsButton->isChecked());
}

TEST_F(Window, HoveringAButtonShowsItsHintInTheStatusBar)
{
    form.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form.CopyButton, &enter);
    EXPECT_EQ(form.statusText(), QStringLiteral("Копировать"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form.CopyButton, &leave);
    EXPECT_EQ(form.statusText(), QString());
}

TEST_F(Window, MenusCarryTheirCaptionsInOrder)
{
    const QList<QAction*> top = form.menuBar()->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), QStringLiteral("Файл "));
    EXPECT_EQ(top[1]->text(), QStringLiteral("Информация"));
    EXPECT_EQ(form.Exit1->text(), QStringLiteral("Выход"));
    EXPECT_EQ(form.N2->text(), QStringLiteral("О программе "));

    QStringList popup;
    for (QAction* a : form.PopupMenu->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"Вырезать", "Копировать", "Вставить", "-", "Удалить", "Переименовать", "-",
                                  "Создать"}));
    ASSERT_EQ(form.N8->actions().size(), 1);
    EXPECT_EQ(form.N8->actions()[0]->text(), QStringLiteral("Папку"));
}

TEST_F(Window, AboutShowsAnInformationBoxAndExitCloses)
{
    std::vector<platform::MessageBox::Request> shown;
    platform::ScopedMessagePresenter capture([&](const platform::MessageBox::Request& r) {
        shown.push_back(r);
        return platform::MessageBox::Button::Ok;
    });
    form.N2->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageBox::Kind::Information);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Zavel Explorer")));

    form.show();
    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
