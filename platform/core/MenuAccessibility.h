#pragma once

class QAction;
class QString;

namespace platform {

// The name screen readers read for a menu item or a menu bar title. Qt names
// these items by their caption as it is drawn, blanks and all; an action
// given a name here is announced by that name instead (a caption "Файл "
// reads "Файл"), and otherwise as Qt does it: its role, its state (open,
// highlighted, disabled, checked), where it is, its menu and the actions a
// screen reader can take on it (open the menu, or run the command).
//
// Call before the item is first asked about (when the menu is built).
void setAccessibleMenuName(QAction& action, const QString& name);

} // namespace platform
