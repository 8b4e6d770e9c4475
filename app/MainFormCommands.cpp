// The file commands of the toolbar and the popup menu: each goes to the
// pane that has the focus, which runs it as a verb of its engine.
#include "app/MainForm.h"

#include "app/RootGuard.h"
#include "platform/core/MessageBox.h"
#include "platform/verbs/UndoCommand.h"
#include "shell/ShellScout.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMenu>
#include <QTimer>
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
    // A command that cannot apply says why instead of doing nothing.
    if (toList && !ShellList->RefuseCommand(Command))
        ShellList->InvokeVerb(Command);
    if (toTree && !ShellTree->RefuseCommand(Command))
        ShellTree->InvokeVerb(Command);
    ScheduleCommandStates();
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
    if (!RootAvailable())
        return;
    if (const QString refusal = ShellList->NewFolderRefusal(); !refusal.isEmpty()) {
        platform::MessageBox::error(this, QStringLiteral("Новая папка"), refusal);
        return;
    }
    ShellList->CreateNewFolder(QStringLiteral("Новая папка"), true);
    ScheduleCommandStates();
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

    for (QToolButton* button : {CutButton, CopyButton, PasteButton, DeleteButton, RenameButton, NewFolderButton})
        button->installEventFilter(this);
    m_commandStates = new QTimer(this);
    m_commandStates->setSingleShot(true);
    m_commandStates->setInterval(0);
    connect(m_commandStates, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleCommandStates(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ScheduleCommandStates(); });
    connect(ShellList, &platform::ListControl::selectionChanged, this, [this] { ScheduleCommandStates(); });
    connect(ShellTree, &platform::TreeControl::selectionChanged, this, [this] { ScheduleCommandStates(); });
    ShellList->OnPopulated = [this](QObject*) { ScheduleCommandStates(); }; // another folder, or the same afresh
    // The menu is looked at as it opens: the clipboard may have changed
    // without a word from another program.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    ScheduleCommandStates();
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress && m_commandStates && m_commandStates->isActive()) {
        m_commandStates->stop();
        UpdateCommandStates();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::ScheduleCommandStates()
{
    if (m_commandStates && !m_commandStates->isActive())
        m_commandStates->start(0);
}

void TMainForm::UpdateCommandStates()
{
    if (!ShellList || !ShellTree)
        return;
    if (ShellList->CommandRunning() || ShellTree->CommandRunning()) {
        // Its dialogs keep the window's input; the states follow once it has returned.
        m_commandStates->start(100);
        return;
    }
    // While the root is lost every command is offered and says why it waits.
    const bool lost = m_rootGuard && m_rootGuard->isLost();
    TZibShellPane* pane = nullptr;
    if (hasFocusWithin(ShellList))
        pane = ShellList;
    else if (hasFocusWithin(ShellTree))
        pane = ShellTree;
    const struct {
        QToolButton* button;
        QAction* item;
        const char* verb;
    } commands[] = {
        {CutButton, MenuItem1, "cut"},       {CopyButton, MenuItem2, "copy"}, {PasteButton, N3, "paste"},
        {DeleteButton, N5, "delete"},        {RenameButton, N9, "rename"},
    };
    for (const auto& command : commands) {
        const bool applies = lost || (pane && pane->CommandRefusal(QString::fromLatin1(command.verb)).isEmpty());
        command.button->setEnabled(applies);
        command.item->setEnabled(applies);
    }
    const bool newFolder = lost || ShellList->NewFolderRefusal().isEmpty();
    NewFolderButton->setEnabled(newFolder);
    N6->setEnabled(newFolder);
}
