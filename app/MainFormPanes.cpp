// The two panes and their link, with the settings of the window's design.
#include "app/MainForm.h"

#include "platform/core/PopupMenu.h"
#include "services/fileop/ZibFileOperation.h"
#include "views/list/ZibShellList.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

void TMainForm::CreatePanes()
{
    // Link first, then the tree and the list, each registered with it.
    ZibShellLink = new TZibShellLink(this);

    ShellTree = new TZibShellTree(Panel2);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    Panel2->layout()->addWidget(ShellTree);
    ShellTree->SetShellLink(ZibShellLink);
    ShellTree->SetRootedAt(SF_DESKTOP);
    ShellTree->SetSpecialFolder(SF_DRIVES);
    ShellTree->SetOleDragDrop(true);
    ShellTree->ShellContextMenu = false;
    ShellTree->SetShowOptions(ShowOption(soShowNethood) | ShowOption(soShowRecycleBin));
    ShellTree->SetFilter(QStringLiteral("*"));
    ShellTree->setShowRoot(true);
    ShellTree->setIndent(19);
    ShellTree->setRightClickSelect(true);

    // Loading from the start: the list reads no folder before the
    // configuration has said which ones it may show (LoadPanes).
    ShellList = new TZibShellList(ListPlace, TZibShellList::TStart::Loading);
    ShellList->setObjectName(QStringLiteral("ShellList"));
    ListPlace->layout()->addWidget(ShellList);
    ShellList->SetFilter(QStringLiteral("*"));
    ShellList->SetSpecialFolder(SF_DRIVES);
    ShellList->SetShellLink(ZibShellLink);
    ShellList->SetOleDragDrop(true);
    ShellList->SetShellContextMenu(false);
    ShellList->SetShowOptions(ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowFiles));
    ShellList->SetViewStyle(vsIcon);
    ShellList->setReadOnly(false);
    ShellList->setFocusPolicy(Qt::StrongFocus);
    connect(ShellList, &platform::ListControl::selectionChanged, this, [this] { ShellListSelectItem(); });

    // One popup menu for both panes.
    for (platform::ItemControl* pane : {static_cast<platform::ItemControl*>(ShellTree),
                                        static_cast<platform::ItemControl*>(ShellList)}) {
        connect(pane, &platform::ItemControl::contextMenuRequested, this,
                [this, pane](QPoint pos, bool) { platform::PopupMenu::exec(*PopupMenu, pane->mapToGlobal(pos)); });
    }

    for (QToolButton* button : {LargeIconsButton, SmallIconsButton, IconListButton, DetailsButton})
        connect(button, &QToolButton::clicked, this, [this, button] { LargeIconsButtonClick(button); });
    connect(TumbnailsButton, &QToolButton::clicked, this, [this] { TumbnailsButtonCick(TumbnailsButton); });

    ConnectFileCommands();
    ZibFileOperation1 = new TZibFileOperation(this);
    ZibFileOperation1->Options = 0;
}

void TMainForm::LoadPanes()
{
    // The list first, at the root when there is one; then the tree, which
    // selects its top-level node (the root) or Computer and tells the list.
    ShellList->Loaded();
    ShellTree->Loaded();
}
