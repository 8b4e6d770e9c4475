/*
 * Runs a popup menu on screen or, with a presenter installed, imitates that: the menu's signals
 * surround the choice and the action is triggered afterwards.
 */
#include "platform/core/PopupMenu.h"

#include <QAction>
#include <QMenu>

namespace platform {

PopupMenu::Presenter& PopupMenu::presenter()
{
    static Presenter current;
    return current;
}

QAction* PopupMenu::exec(QMenu& menu, QPoint screenPos)
{
    const Presenter& choose = presenter();
    if (!choose)
        return menu.exec(screenPos);
    // Menus are told they open and close, as on screen.
    QMetaObject::invokeMethod(&menu, "aboutToShow");
    QAction* chosen = choose(menu, screenPos);
    QMetaObject::invokeMethod(&menu, "aboutToHide");
    // A disabled item, a separator or a sub-menu's title cannot be chosen, so it counts as
    // cancelling.
    if (chosen && chosen->isEnabled() && !chosen->isSeparator() && !chosen->menu())
        chosen->trigger();
    else
        chosen = nullptr;
    return chosen;
}

QAction* findMenuAction(const QMenu& menu, const QString& text)
{
    // Depth first: a sub-menu's entries are searched before later siblings, and its own title
    // never matches.
    for (QAction* action : menu.actions()) {
        if (QString(action->text()).remove(u'&') == text && !action->menu())
            return action;
        if (QMenu* sub = action->menu()) {
            if (QAction* found = findMenuAction(*sub, text))
                return found;
        }
    }
    return nullptr;
}

} // namespace platform
