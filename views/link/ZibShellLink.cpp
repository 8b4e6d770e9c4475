/*
 * Passes folder changes, selections and commands from one view to the others registered with the
 * link. Views are held by guarded pointers and messages go out over a copy of the list, so views
 * may come and go meanwhile. Enabled gates these calls: it is off while a folder or item change is
 * being sent, so a view that reports its own change in response does not start another round.
 */
#include "views/link/ZibShellLink.h"

#include "model/FolderListingCache.h"
#include "platform/core/ViewMessage.h"
#include "shell/ShellGlobals.h"
#include "views/link/ShellViewMessages.h"

#include <algorithm>

namespace {

quintptr asParam(const platform::IdList* idList)
{
    return reinterpret_cast<quintptr>(idList);
}

// Restores the link's Enabled flag on every way out of a broadcast.
class DisabledDuring {
public:
    explicit DisabledDuring(bool& enabled)
        : m_enabled(enabled)
    {
        // Calls that views make back into the link find Enabled off and return at once. The guard
        // must end before the link is to accept changes again.
        m_enabled = false;
    }
    ~DisabledDuring() { m_enabled = true; }
    DisabledDuring(const DisabledDuring&) = delete;
    DisabledDuring& operator=(const DisabledDuring&) = delete;

private:
    bool& m_enabled;
};

} // namespace

TZibShellLink::TZibShellLink(QObject* owner)
    : QObject(owner)
    , FSelectionList(new TZibSelectionList(this))
{
}

TZibShellLink::~TZibShellLink() = default;

model::FolderListingCache& TZibShellLink::Listings()
{
    if (!FListings) {
        // Created on first use, so the change registry is the one the engine has at that moment,
        // or null when there is no engine.
        const ShellEngine* engine = ShellEngine::current();
        FListings = std::make_unique<model::FolderListingCache>(engine ? engine->changeRegistry() : nullptr);
    }
    return *FListings;
}

void TZibShellLink::AddView(QWidget* view)
{
    if (!view)
        return;
    // Views that are gone answer nothing; forget them.
    FViews.erase(std::remove(FViews.begin(), FViews.end(), nullptr), FViews.end());
    const auto known = std::find(FViews.begin(), FViews.end(), view);
    if (known == FViews.end())
        FViews.emplace_back(view);
}

void TZibShellLink::RemoveView(QWidget* view)
{
    const auto known = std::find(FViews.begin(), FViews.end(), view);
    if (known != FViews.end())
        FViews.erase(known);
}

void TZibShellLink::Broadcast(QWidget* sender, unsigned message, quintptr wParam, quintptr lParam)
{
    // A copy: a view may register or leave while it handles the message.
    const std::vector<QPointer<QWidget>> views = FViews;
    for (const QPointer<QWidget>& view : views) {
        if (sender && view == sender)
            continue;
        platform::sendViewMessage(view.data(), message, wParam, lParam);
    }
}

void TZibShellLink::ChangeFolder(QWidget* sender, const platform::IdList* idList)
{
    if (!Enabled)
        return;
    {
        // The inner block ends the guard before OnChange runs, so the handler may itself change
        // the folder through the link.
        DisabledDuring guard(Enabled);
        Broadcast(sender, WM_SHELLVIEW_SETFOLDER, asParam(idList));
    }
    if (OnChange)
        OnChange(this);
}

void TZibShellLink::ChangeItem(QWidget* sender, const platform::IdList* folderIdList,
                               const platform::IdList* itemIdList)
{
    if (!Enabled)
        return;
    {
        DisabledDuring guard(Enabled);
        Broadcast(sender, WM_SHELLVIEW_SELECTITEM, asParam(folderIdList), asParam(itemIdList));
    }
    if (OnChange)
        OnChange(this);
}

void TZibShellLink::SelectAllItems(QWidget* sender)
{
    if (Enabled)
        Broadcast(sender, WM_SHELLVIEW_SELECTALL);
}

void TZibShellLink::RefreshViews(QWidget* sender)
{
    if (Enabled)
        Broadcast(sender, WM_SHELLVIEW_REFRESH);
}

void TZibShellLink::ViewsChanged(QWidget* sender)
{
    if (Enabled)
        Broadcast(sender, WM_SHELLVIEW_CHANGED);
}

void TZibShellLink::GoUp(QWidget* sender)
{
    if (!Enabled)
        return;
    // Copied for the same reason as in Broadcast, which cannot serve here because it ignores the
    // views' answers.
    const std::vector<QPointer<QWidget>> views = FViews;
    for (const QPointer<QWidget>& view : views) {
        if (sender && view == sender)
            continue;
        // The first view that answers 1 ends the search, so the command moves up one level once
        // and not once per view.
        if (platform::sendViewMessage(view.data(), WM_SHELLVIEW_GOUP) == 1)
            return;
    }
    // The sender is asked last, when no other view took the command.
    platform::sendViewMessage(sender, WM_SHELLVIEW_GOUP);
}
