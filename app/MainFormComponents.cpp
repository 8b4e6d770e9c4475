// The toolbar and the menus of the main window.
#include "app/MainForm.h"
#include "app/ToolbarIcons.h"

#include "platform/core/IconTheme.h"
#include "platform/core/MenuAccessibility.h"
#include "platform/fileops/UndoJournal.h"
#include "shell/ShellScout.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolButton>

namespace {

struct ButtonLayout {
    QToolButton* TMainForm::*field;
    const char* objectName;
    int left;
    int width;
    const char* hint;
    int tag;
    bool viewGroup;
    ToolbarCommand command;
    bool glyphRight;
};

// A caption as it reads: the mnemonic marks gone ("&&" is one "&"), no
// blank at either end.
QString readCaption(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text.trimmed();
}

} // namespace

void TMainForm::CreateToolbar()
{
    platform::ensureIconTheme();
    const ButtonLayout buttons[] = {
        {&TMainForm::LargeIconsButton, "LargeIconsButton", 6, 25, "Значки", 0, true, ToolbarCommand::LargeIcons, false},
        {&TMainForm::SmallIconsButton, "SmallIconsButton", 31, 25, "Маленькие значки", 1, true,
         ToolbarCommand::SmallIcons, false},
        {&TMainForm::IconListButton, "IconListButton", 56, 25, "Список", 2, true, ToolbarCommand::IconList, false},
        {&TMainForm::DetailsButton, "DetailsButton", 81, 25, "Таблица", 3, true, ToolbarCommand::Details, false},
        {&TMainForm::TumbnailsButton, "TumbnailsButton", 107, 25, "Эскизы", 3, true, ToolbarCommand::Thumbnails, true},
        {&TMainForm::ParentButton, "ParentButton", 148, 25, "Переход на один уровень вверх", 0, false,
         ToolbarCommand::Parent, false},
        {&TMainForm::CutButton, "CutButton", 182, 25, "Вырезать", 3, false, ToolbarCommand::Cut, true},
        {&TMainForm::CopyButton, "CopyButton", 208, 25, "Копировать", 3, false, ToolbarCommand::Copy, true},
        {&TMainForm::PasteButton, "PasteButton", 234, 25, "Вставить", 3, false, ToolbarCommand::Paste, true},
        {&TMainForm::DeleteButton, "DeleteButton", 267, 24, "Удалить", 0, false, ToolbarCommand::Delete, false},
        {&TMainForm::NewFolderButton, "NewFolderButton", 293, 25, "Создать папку", 0, false, ToolbarCommand::NewFolder,
         false},
        {&TMainForm::RenameButton, "RenameButton", 319, 25, "Переименовать", 0, false, ToolbarCommand::Rename, false},
    };

    ViewButtons = new QButtonGroup(this);
    ViewButtons->setExclusive(true);
    for (const ButtonLayout& layout : buttons) {
        auto* button = new QToolButton(Panel1);
        this->*layout.field = button;
        const QString hint = QString::fromUtf8(layout.hint);
        button->setObjectName(QString::fromLatin1(layout.objectName));
        button->setGeometry(layout.left, 3, layout.width, 24);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // the pane that had the focus keeps it
        button->setIcon(toolbarIcon(layout.command).icon);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setAccessibleName(hint);
        button->setProperty("Tag", layout.tag);
        if (layout.glyphRight)
            button->setLayoutDirection(Qt::RightToLeft);
        if (layout.viewGroup) {
            button->setCheckable(true);
            ViewButtons->addButton(button);
        }
    }
    LargeIconsButton->setChecked(true);
}

void TMainForm::CreateMenus()
{
    auto addAction = [](QMenu* menu, const char* objectName, const char* caption) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(objectName));
        return action;
    };
    auto addMenu = [](QWidget* parentMenu, const char* objectName, const char* caption) {
        auto* menu = new QMenu(QString::fromUtf8(caption), parentMenu);
        menu->setObjectName(QString::fromLatin1(objectName));
        menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
        return menu;
    };

    // The main menu is reached from the keyboard too: F10 opens "Файл", and
    // each caption marks its first letter (Alt+Ф, Alt+И, then В or О) —
    // the "&" is drawn as an underline, the caption reads as before.
    File1 = addMenu(this, "File1", "&Файл ");
    menuBar()->addMenu(File1);
    Exit1 = addAction(File1, "Exit1", "&Выход");
    N1 = addMenu(this, "N1", "&Информация");
    menuBar()->addMenu(N1);
    N2 = addAction(N1, "N2", "&О программе ");
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(N2, &QAction::triggered, this, [this] { About(); });
    auto* openMenu = new QShortcut(QKeySequence(Qt::Key_F10), this);
    openMenu->setObjectName(QStringLiteral("MenuKey"));
    connect(openMenu, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(File1->menuAction()); });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Taking a mistake back comes first, offered only while there is one.
    UndoItem = addAction(PopupMenu, "UndoItem", "Отменить");
    UndoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    UndoItem->setShortcutContext(Qt::WidgetShortcut); // the panes' own Ctrl+Z runs it
    UndoItem->setStatusTip(QStringLiteral("Отменить последнюю операцию с файлами"));
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("UndoSeparator"));
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        const auto undo = TShellScout::VerbEnvironmentFor(this).undo;
        UndoItem->setEnabled(undo && !undo->isEmpty());
    });
    MenuItem1 = addAction(PopupMenu, "MenuItem1", "Вырезать");
    MenuItem2 = addAction(PopupMenu, "MenuItem2", "Копировать");
    N3 = addAction(PopupMenu, "N3", "Вставить");
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N7"));
    N5 = addAction(PopupMenu, "N5", "Удалить");
    N9 = addAction(PopupMenu, "N9", "Переименовать");
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    N8 = addMenu(PopupMenu, "N8", "Создать");
    PopupMenu->addMenu(N8);
    N6 = addAction(N8, "N6", "Папку");

    // Screen readers announce the menus and the main menu's items by their
    // captions as they read, without the mnemonic's "&" and the blank
    // "Файл " and "О программе " end in; the popup menu's items by their text.
    for (QMenu* menu : {File1, N1, N8})
        menu->setAccessibleName(readCaption(menu->title()));
    for (QAction* item : {File1->menuAction(), Exit1, N1->menuAction(), N2})
        platform::setAccessibleMenuName(*item, readCaption(item->text()));
}
