// The file commands of the toolbar and the popup menu: each goes to the
// pane that has the focus, which runs it as a verb of its engine.
#include "app/MainForm.h"

#include "platform/verbs/UndoCommand.h"
#include "shell/ShellScout.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

namespace {

// Whether the keyboard focus is in `pane` (on the control or one of its views).
bool hasFocusWithin(const QWidget* pane)
{
    const QWidget* focus = QApplication::focusWidget();
    return pane && focus && (focus == pane || pane->isAncestorOf(focus));
}

} // namespace

void TMainForm::CommandToFocusedPane(const QString& Command)
{
    if (!RootAvailable())
        return;
    // The focus is read once: a verb's dialogs may leave it in the other
    // pane, which must not run the command a second time.
    const bool toList = hasFocusWithin(ShellList);
    const bool toTree = hasFocusWithin(ShellTree);
    if (toList)
        ShellList->InvokeVerb(Command);
    if (toTree)
        ShellTree->InvokeVerb(Command);
}

void TMainForm::ParentButtonClick()
{
    // The tree never selects above its top-level node: the root holds.
    if (RootAvailable())
        ShellTree->GoUp();
}

void TMainForm::CutButtonClick()
{
    CommandToFocusedPane(QStringLiteral("cut"));
}

void TMainForm::CopyButtonClick()
{
    CommandToFocusedPane(QStringLiteral("copy"));
}

void TMainForm::PasteButtonClick()
{
    CommandToFocusedPane(QStringLiteral("paste"));
}

void TMainForm::DeleteButtonClick()
{
    CommandToFocusedPane(QStringLiteral("delete"));
}

void TMainForm::RenameButtonClick()
{
    CommandToFocusedPane(QStringLiteral("rename"));
}

void TMainForm::NewFolderButtonClick()
{
    // Always in the list's folder, whichever pane has the focus.
    if (RootAvailable())
        ShellList->CreateNewFolder(QStringLiteral("Новая папка"), true);
}

void TMainForm::UndoClick()
{
    if (RootAvailable())
        platform::undoLastOperation(TShellScout::VerbEnvironmentFor(this));
}

void TMainForm::ConnectFileCommands()
{
    const std::pair<QToolButton*, void (TMainForm::*)()> buttons[] = {
        {ParentButton, &TMainForm::ParentButtonClick}, {CutButton, &TMainForm::CutButtonClick},
        {CopyButton, &TMainForm::CopyButtonClick},     {PasteButton, &TMainForm::PasteButtonClick},
        {DeleteButton, &TMainForm::DeleteButtonClick}, {RenameButton, &TMainForm::RenameButtonClick},
        {NewFolderButton, &TMainForm::NewFolderButtonClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QToolButton::clicked, this, handler);
    const std::pair<QAction*, void (TMainForm::*)()> items[] = {
        {MenuItem1, &TMainForm::CutButtonClick},    {MenuItem2, &TMainForm::CopyButtonClick},
        {N3, &TMainForm::PasteButtonClick},         {N5, &TMainForm::DeleteButtonClick},
        {N9, &TMainForm::RenameButtonClick},        {N6, &TMainForm::NewFolderButtonClick},
        {UndoItem, &TMainForm::UndoClick},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, handler);
}
