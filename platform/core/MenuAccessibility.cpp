/*
 * Gives tagged menu actions an accessible object of their own, so that assistive tools read a
 * chosen name instead of the drawn caption. setAccessibleMenuName stores the name as a property on
 * the action and registers a factory with QAccessible. When Qt asks for an action's interface, the
 * factory answers with a NamedMenuItem if the property is there and with null otherwise. The item
 * keeps no copy of name, place or state: each query reads the action and the menu or bar that
 * holds it, so later changes show at once.
 */
#include "platform/core/MenuAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>

namespace platform {

namespace {

// Both the name's storage and the mark the factory looks for; an empty name still counts as set.
const char* const kNameProperty = "zavelAccessibleMenuName";

// The menu or menu bar an action is an item of.
QWidget* ownerOf(const QAction& action)
{
    // An action may sit in several widgets, such as a toolbar and a menu. The first menu or menu
    // bar in the list wins, and parent, place and state all refer to it.
    for (QObject* object : action.associatedObjects()) {
        if (qobject_cast<QMenuBar*>(object) || qobject_cast<QMenu*>(object))
            return static_cast<QWidget*>(object);
    }
    return nullptr;
}

// One item of a menu or of the menu bar, named by the action's property.
class NamedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit NamedMenuItem(QAction* action)
        : m_action(action)
    {
    }

    // Turns false once the action is deleted or is in no menu or bar.
    bool isValid() const override { return m_action && ownerOf(*m_action); }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        QWidget* owner = m_action ? ownerOf(*m_action) : nullptr;
        // An open menu is a window of its own, so its items report that window; the handle is null
        // until the native window exists.
        return owner ? owner->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        QWidget* owner = m_action ? ownerOf(*m_action) : nullptr;
        return owner ? QAccessible::queryAccessibleInterface(owner) : nullptr;
    }
    // The menu the item opens is its one child.
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || !m_action || !m_action->menu())
            return nullptr;
        return QAccessible::queryAccessibleInterface(m_action->menu());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares the underlying objects, not the interface pointers.
        return child && m_action && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!m_action)
            return {};
        if (kind == QAccessible::Name)
            return m_action->property(kNameProperty).toString();
        if (kind == QAccessible::Accelerator) {
            if (!m_action->shortcut().isEmpty())
                return m_action->shortcut().toString(QKeySequence::NativeText);
            // Without a shortcut the caption's mnemonic serves: "&Open" gives Alt+O.
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QWidget* owner = m_action ? ownerOf(*m_action) : nullptr;
        QRect place;
        if (auto* bar = qobject_cast<QMenuBar*>(owner))
            place = bar->actionGeometry(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(owner))
            place = menu->actionGeometry(m_action);
        if (!owner || place.isEmpty())
            return {};
        // actionGeometry is relative to the owner, while accessibility wants screen coordinates:
        // an item at (10, 20) in a menu at (300, 200) is reported at (310, 220).
        return place.translated(owner->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QWidget* owner = m_action ? ownerOf(*m_action) : nullptr;
        if (!m_action || !owner)
            return state;
        // Items of a closed menu count as invisible even when the action itself is visible.
        if (!owner->isVisible() || !m_action->isVisible())
            state.invisible = true;
        QAction* active = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(owner))
            active = bar->activeAction();
        else if (auto* menu = qobject_cast<QMenu*>(owner))
            active = menu->activeAction();
        state.focusable = true;
        // Focus here means the highlighted item. m_action is not null at this point, so having no
        // active item never matches.
        state.focused = active == m_action;
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        state.hasPopup = m_action->menu() != nullptr;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is a second base class at another address, and
        // the caller gets only a void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // QAccessibleActionInterface: an item with a menu opens it, another runs its command.
    QStringList actionNames() const override
    {
        if (!m_action || !m_action->isEnabled() || m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        // Checked again because the action may have been disabled since its names were asked for.
        if (!m_action || !m_action->isEnabled())
            return;
        QWidget* owner = ownerOf(*m_action);
        if (name == showMenuAction() && m_action->menu()) {
            if (auto* bar = qobject_cast<QMenuBar*>(owner))
                bar->setActiveAction(m_action);
            else if (auto* menu = qobject_cast<QMenu*>(owner))
                menu->setActiveAction(m_action);
        } else if (name == pressAction() && !m_action->menu()) {
            // The menu is closed first, so the command does not run with its popup still open.
            if (auto* menu = qobject_cast<QMenu*>(owner))
                menu->hide();
            m_action->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QString keys = text(QAccessible::Accelerator);
        return name == pressAction() && !keys.isEmpty() ? QStringList{keys} : QStringList{};
    }

private:
    // Becomes null when the action is deleted, which is why the methods test it before use.
    QPointer<QAction> m_action;
};

QAccessibleInterface* namedMenuItems(const QString& className, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    // Qt may try a subclass's name first and then its base classes; only the QAction step is
    // answered. Null lets Qt go on looking.
    if (!action || className != QLatin1String("QAction") || !action->property(kNameProperty).isValid())
        return nullptr;
    return new NamedMenuItem(action);
}

} // namespace

void setAccessibleMenuName(QAction& action, const QString& name)
{
    // A function-local static runs the lambda on the first call only, so the factory is installed
    // once however many items are named.
    static const bool installed = [] {
        QAccessible::installFactory(namedMenuItems);
        return true;
    }();
    Q_UNUSED(installed);
    action.setProperty(kNameProperty, name);
}

} // namespace platform
