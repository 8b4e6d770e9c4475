#include "views/common/ShellPane.h"

#include "platform/core/ViewMessage.h"
#include "shell/ShellScout.h"
#include "views/link/ShellViewMessages.h"

void TZibShellPane::SetShellLink(TZibShellLink* Value)
{
    if (Value == FShellLink)
        return;
    LeaveShellLink();
    FShellLink = Value;
    if (FShellLink)
        FShellLink->AddView(&FPane);
}

QString TZibShellPane::GetFilter() const
{
    return PaneEngine().GetFilter();
}

void TZibShellPane::SetFilter(const QString& Value)
{
    PaneEngine().SetFilter(Value);
    LinkRefresh();
}

void TZibShellPane::ReportOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination)
{
    if (OnOperation && !Files.isEmpty())
        OnOperation(&FPane, Operations, Files, Destination);
}

void TZibShellPane::LeaveShellLink()
{
    if (FShellLink)
        FShellLink->RemoveView(&FPane);
    FShellLink = nullptr;
}

bool TZibShellPane::DispatchViewMessage(platform::ViewMessageEvent& Message)
{
    switch (Message.message()) {
    case WM_SHELLVIEW_SETFOLDER:
        if (const auto* folder = reinterpret_cast<PCItemIDList>(Message.wParam()))
            LinkSetFolder(folder);
        return true;
    case WM_SHELLVIEW_SELECTALL:
        LinkSelectAll();
        return true;
    case WM_SHELLVIEW_REFRESH:
        LinkRefresh();
        return true;
    case WM_SHELLVIEW_CHANGED:
        LinkViewsChanged();
        return true;
    case WM_SHELLVIEW_GOUP:
        LinkGoUp();
        Message.setResult(1); // also when nothing moved: the sender must not go up by itself
        return true;
    default:
        return false; // WM_SHELLVIEW_SELECTITEM among them
    }
}
