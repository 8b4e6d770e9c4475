#include "views/common/ShellPane.h"

#include "platform/core/ViewMessage.h"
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
