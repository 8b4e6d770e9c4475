// The engine's verbs and context menus: which objects a verb runs on, the
// program's chance to veto it, and the menu merged from the folder's
// commands and the program's own items.
#include "shell/ShellScout.h"

#include "shell/PathHelpers.h"
#include "shell/ShellChangeNotify.h"

#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PopupMenu.h"
#include "platform/core/WaitCursor.h"
#include "platform/verbs/ContextMenu.h"
#include "platform/verbs/ObjectVerbs.h"

#include <QAction>
#include <QMenu>

bool IsVerb(const QString& Verb, const char* Name)
{
    return Verb.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

namespace {

constexpr unsigned kFirstShellCommand = 1;
constexpr unsigned kLastShellCommand = 255;
constexpr unsigned kFirstOwnCommand = 256;

// Clears the MultiObjects however the call ends.
class ClearOnExit {
public:
    explicit ClearOnExit(QStringList& names) : m_names(names) { }
    ~ClearOnExit() { m_names.clear(); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    QStringList& m_names;
};

// A context menu's pointers into the engine, held only while it is shown.
class ShownMenu {
public:
    ShownMenu(platform::ContextMenu*& menuField, QMenu*& mergedField, platform::ContextMenu* menu, QMenu* merged)
        : m_menuField(menuField), m_mergedField(mergedField)
    {
        m_menuField = menu;
        m_mergedField = merged;
    }
    ~ShownMenu()
    {
        m_menuField = nullptr;
        m_mergedField = nullptr;
    }
    ShownMenu(const ShownMenu&) = delete;
    ShownMenu& operator=(const ShownMenu&) = delete;

private:
    platform::ContextMenu*& m_menuField;
    QMenu*& m_mergedField;
};

// The long part of a hint ("short|long"), or the whole hint.
QString longHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar >= 0 ? hint.mid(bar + 1) : hint;
}

void setHint(const QString& hint)
{
    if (platform::Application* app = platform::Application::instance())
        app->setHint(hint);
}

} // namespace

platform::VerbEnvironment TShellScout::VerbEnvironmentFor(QWidget* owner)
{
    platform::VerbEnvironment environment;
    if (ShellEngine* engine = ShellEngine::current())
        environment = engine->verbEnvironment();
    environment.owner = owner;
    if (!environment.changes)
        environment.changes = [](long event, const QByteArray& path1, const QByteArray& path2) {
            SHChangeNotifyRawPaths(event, path1, path2);
        };
    return environment;
}

bool TShellScout::refuseTooManyObjects()
{
    if (FMultiObjects.size() <= MaxMultiObjects)
        return false;
    const qsizetype count = FMultiObjects.size();
    FMultiObjects.clear();
    // Said whatever ShowErrorMessages holds: that option lets the namespace
    // prompt on its own, and the program's panes keep it off. A command
    // refused in silence looks like one that was never given.
    platform::MessageBox::error(qobject_cast<QWidget*>(parent()), QStringLiteral("Слишком много объектов"),
                                QStringLiteral("Выбрано объектов: %1. За один раз можно обработать не более %2.")
                                    .arg(count)
                                    .arg(MaxMultiObjects));
    return true;
}

std::vector<IdListPtr> TShellScout::GetMultiObjectIDLists()
{
    std::vector<IdListPtr> lists;
    lists.reserve(static_cast<std::size_t>(FMultiObjects.size()));
    const IdListPtr remembered = GetObjectIDList();
    struct Restore {
        TShellScout& engine;
        const IdListPtr& object;
        ~Restore() { engine.SetObjectIDList(object.get()); }
    } restore{*this, remembered};
    for (const QString& name : std::as_const(FMultiObjects)) {
        IdListPtr item = PathToPidl(FShellFolder.get(), name);
        if (!item) {
            SetObjectName(name); // searches the folder; raises when the name is not there
            item = GetObjectIDList();
        }
        lists.push_back(std::move(item));
    }
    return lists;
}

bool TShellScout::RunsChosenVerb(const QString& Verb) const
{
    return !(ReadOnly && (IsVerb(Verb, "delete") || IsVerb(Verb, "cut") || IsVerb(Verb, "paste")));
}

bool TShellScout::ExecuteVerb(const QString& Verb)
{
    bool execute = true;
    if (OnContextMenuSelect) {
        OnContextMenuSelect(Verb, execute);
        if (!execute)
            return false;
    }
    if ((!FObjectIDList && FMultiObjects.isEmpty()) || !FShellFolder)
        return false;
    const QString verb = Verb.isEmpty() ? QStringLiteral("default") : Verb;
    if (IsVerb(verb, "delete") && FMultiObjects.isEmpty()
        && !(GetAttributes(platform::SFGAO_CANDELETE) & platform::SFGAO_CANDELETE))
        return false;

    const ClearOnExit clearNames(FMultiObjects);
    FLastOutcome = {};
    if (refuseTooManyObjects())
        return false;
    const platform::WaitCursor hourglass;

    // The objects of the verb.
    std::vector<IdListPtr> owned;
    std::vector<const platform::IdList*> objects;
    QString firstPath;
    if (!FMultiObjects.isEmpty()) {
        owned = GetMultiObjectIDLists();
        for (const IdListPtr& item : owned)
            objects.push_back(item.get());
        firstPath = FFolder + FMultiObjects.first();
    } else {
        objects.push_back(FObjectIDList.get());
        firstPath = FFolder + ObjectName();
    }

    // Straight to the verbs: no menu is built to run a verb by name.
    platform::ObjectVerbs offer;
    platform::HRESULT hr = platform::ObjectVerbs::describe(FShellFolder, objects, offer);
    if (platform::SUCCEEDED(hr)) {
        if (IsVerb(verb, "default") && offer.defaultVerb().isEmpty()) {
            // No default command: nothing runs.
        } else if (IsVerb(verb, "rename")) {
            if (OnRename)
                OnRename(this);
        } else {
            FLastOutcome = offer.run(verb, VerbEnvironmentFor(GetOwnerWindow()));
            hr = FLastOutcome.result;
        }
    }
    bool result = platform::SUCCEEDED(hr);
    // A deletion that was declined or failed leaves its first object behind.
    // Only a folder with a path can be looked at this way.
    if (IsVerb(verb, "delete") && !FFolder.isEmpty() && FileOrDriveExists(firstPath))
        result = false;
    return result;
}

std::unique_ptr<QAction> TShellScout::CloneMenuItem(QAction* Item)
{
    auto clone = std::make_unique<QAction>();
    if (!Item)
        return clone;
    clone->setText(Item->text());
    clone->setShortcut(Item->shortcut());
    clone->setCheckable(Item->isCheckable());
    clone->setChecked(Item->isChecked());
    clone->setEnabled(Item->isEnabled());
    clone->setVisible(Item->isVisible());
    clone->setSeparator(Item->isSeparator());
    clone->setIcon(Item->icon());
    clone->setStatusTip(Item->statusTip());
    clone->setToolTip(Item->toolTip());
    clone->setWhatsThis(Item->whatsThis());
    clone->setData(Item->data());
    clone->setObjectName(Item->objectName());
    clone->setFont(Item->font());
    QObject::connect(clone.get(), &QAction::triggered, Item, [item = QPointer<QAction>(Item)] {
        if (item)
            item->trigger();
    });
    return clone;
}

void TShellScout::ForwardMenuMessage(TShellScout* Engine, QAction* Highlighted)
{
    if (!Engine || !Engine->FContextMenu2)
        return;
    const unsigned id = platform::ContextMenu::commandId(Highlighted);
    if (id >= kFirstShellCommand && id <= kLastShellCommand) {
        QString help;
        Engine->FContextMenu2->getCommandString(id - kFirstShellCommand, platform::GCS_HELPTEXTA, help);
        setHint(help);
    } else if (Engine->FMergedMenu && Highlighted && id >= kFirstOwnCommand) {
        setHint(longHint(Highlighted->statusTip()));
    } else {
        setHint({});
    }
}

void TShellScout::ShowContextMenu(QPoint Point, QMenu* PopupMenu, QString& Verb)
{
    Verb.clear();
    bool execute = true;
    const ClearOnExit clearNames(FMultiObjects);
    if (refuseTooManyObjects()) {
        FLastOutcome = {}; // nothing ran: no earlier verb's outcome is reported again
        return;
    }

    // The merged menu: clones of the program's own items, one level of sub-items.
    QMenu merged;
    std::vector<std::unique_ptr<QAction>> clones;
    unsigned ownId = kFirstOwnCommand;
    int ownCount = 0;
    if (PopupMenu) {
        for (QAction* item : PopupMenu->actions()) {
            std::unique_ptr<QAction> clone = CloneMenuItem(item);
            platform::ContextMenu::setCommandId(clone.get(), item->isSeparator() ? 0 : ownId++);
            if (QMenu* sub = item->menu()) {
                auto* subClone = new QMenu(item->text(), &merged); // owned by the merged menu
                for (QAction* subItem : sub->actions()) {
                    std::unique_ptr<QAction> subItemClone = CloneMenuItem(subItem);
                    platform::ContextMenu::setCommandId(subItemClone.get(), subItem->isSeparator() ? 0 : ownId++);
                    subItemClone->setParent(subClone);
                    subClone->addAction(subItemClone.release());
                }
                clone->setMenu(subClone);
            }
            clone->setParent(&merged);
            merged.addAction(clone.release());
            ++ownCount;
        }
    }

    // The objects: the MultiObjects are given up as soon as their lists are made.
    std::vector<IdListPtr> owned;
    std::vector<const platform::IdList*> objects;
    QString firstPath;
    if (!FMultiObjects.isEmpty()) {
        owned = GetMultiObjectIDLists();
        firstPath = FFolder + FMultiObjects.first();
        FMultiObjects.clear();
        for (const IdListPtr& item : owned)
            objects.push_back(item.get());
    } else {
        if (!FObjectIDList || !FShellFolder)
            return;
        owned.push_back(GetObjectIDList());
        objects.push_back(owned.back().get());
        firstPath = FFolder + ObjectName();
    }

    FLastOutcome = {};
    std::unique_ptr<platform::ContextMenu> menu;
    if (platform::FAILED(platform::ContextMenu::create(FShellFolder, objects, VerbEnvironmentFor(GetOwnerWindow()), menu)))
        return;
    {
        const ShownMenu shown(FContextMenu2, FMergedMenu, menu.get(), &merged);
        const int position = FShowContextMenuOnTop ? 0 : ownCount;
        const unsigned flags = platform::CMF_EXPLORE | (OnRename ? platform::CMF_CANRENAME : 0);
        if (platform::FAILED(menu->queryContextMenu(merged, position, kFirstShellCommand, kLastShellCommand, flags)))
            return;
        QObject::connect(&merged, &QMenu::hovered, &merged, [this](QAction* action) { ForwardMenuMessage(this, action); });
        if (PopupMenu)
            QMetaObject::invokeMethod(PopupMenu, "aboutToShow"); // the own menu's popup handler
        // Own items run their handlers when chosen, as menu items do.
        QAction* chosen = platform::PopupMenu::exec(merged, Point);
        unsigned id = platform::ContextMenu::commandId(chosen);
        if (id >= kFirstOwnCommand)
            id = 0;
        if (id != 0) {
            menu->getCommandString(id - kFirstShellCommand, platform::GCS_VERBA, Verb);
            if (OnContextMenuSelect)
                OnContextMenuSelect(Verb, execute);
            else
                execute = RunsChosenVerb(Verb);
            if (!execute)
                Verb.clear();
            else if (IsVerb(Verb, "rename") && OnRename)
                OnRename(this);
            else if (platform::FAILED(menu->invokeCommand(id - kFirstShellCommand)))
                Verb.clear();
            FLastOutcome = menu->lastOutcome();
        }
        setHint({});
    }
    if (IsVerb(Verb, "delete") && !FFolder.isEmpty() && FileOrDriveExists(firstPath))
        Verb.clear();
}
