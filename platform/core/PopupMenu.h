#pragma once

#include "platform/core/ScopedPresenter.h"

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

namespace platform {

// Every popup menu the program tracks goes through here, so tests can
// choose an entry instead of a user: a presenter installed with
// ScopedMenuPresenter gets the menu and returns the action to choose
// (null to cancel). Either way the chosen action is triggered, as a menu
// does, and returned.
class PopupMenu {
public:
    using Presenter = std::function<QAction*(QMenu& menu, QPoint screenPos)>;

    // Shows `menu` at `screenPos` and waits for the choice; null when cancelled.
    static QAction* exec(QMenu& menu, QPoint screenPos);

private:
    template <class Host>
    friend class ScopedPresenter;
    static Presenter& presenter();
};

// Routes popup menus to `presenter` for its lifetime, then restores the previous one.
using ScopedMenuPresenter = ScopedPresenter<PopupMenu>;

// The action of `menu` or one of its sub-menus whose text (without '&')
// equals `text`; null when there is none. For presenters.
QAction* findMenuAction(const QMenu& menu, const QString& text);

} // namespace platform
