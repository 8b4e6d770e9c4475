#pragma once

#include "services/notifier/ZibShellChangeNotifier.h"

#include <functional>

class QObject;

// How a pane hears of changes in the namespace: a change notifier of its
// own (a child of Pane) for the kinds of change it follows (Events), below
// the folder it is registered for too (Recursive) or not. The list re-reads
// its folder after any change, so it hears only that one came, after the
// event it came in, and no paths are made for it (FollowChangesLater); the
// tree walks each change to its node at once, with the identifier lists
// (FollowChangesAtOnce).
TZibShellChangeNotifier* FollowChangesLater(QObject* Pane, TNotificationEvents Events, bool Recursive,
                                            std::function<void()> Changed);
TZibShellChangeNotifier* FollowChangesAtOnce(QObject* Pane, TNotificationEvents Events, bool Recursive,
                                             TZibShellChangeNotifier::TZibShellNotifierIDListEvent Changed);
