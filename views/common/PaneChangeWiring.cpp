#include "views/common/PaneChangeWiring.h"

#include <utility>

namespace {

TZibShellChangeNotifier* MakeNotifier(QObject* Pane, TNotificationEvents Events, bool Recursive)
{
    auto* notifier = new TZibShellChangeNotifier(Pane); // a child: it goes with the pane
    notifier->SetEventFilter(Events);
    notifier->SetRecursive(Recursive);
    return notifier;
}

} // namespace

TZibShellChangeNotifier* FollowChangesLater(QObject* Pane, TNotificationEvents Events, bool Recursive,
                                            std::function<void()> Changed)
{
    TZibShellChangeNotifier* notifier = MakeNotifier(Pane, Events, Recursive);
    notifier->OnChange = [Changed = std::move(Changed)](TZibShellChangeNotifier*, TNotificationEvent, const QString&,
                                                        const QString&) { Changed(); };
    notifier->SetPathsWanted(false); // which change it was does not matter
    return notifier;
}

TZibShellChangeNotifier* FollowChangesAtOnce(QObject* Pane, TNotificationEvents Events, bool Recursive,
                                             TZibShellChangeNotifier::TZibShellNotifierIDListEvent Changed)
{
    TZibShellChangeNotifier* notifier = MakeNotifier(Pane, Events, Recursive);
    notifier->OnChangeIDList = std::move(Changed);
    return notifier;
}
