/*
 * Builds the command menu for a selection, inserts it into a Qt menu and runs the chosen command.
 * create asks ObjectVerbs what the selection offers and walks kVerbs to fill m_commands, which
 * stays unchanged afterwards. A command's offset in that list is its key throughout:
 * queryContextMenu adds it to firstId to number an action, and that identifier less firstId is
 * what getCommandString and the numeric invokeCommand take. Both forms of invokeCommand end in
 * run, which passes the verb to a FileVerbs and keeps the outcome for lastOutcome.
 */
#include "platform/verbs/ContextMenu.h"

#include "platform/fileops/UndoJournal.h"
#include "platform/namespace/ItemData.h"
#include "platform/verbs/FileVerbs.h"
#include "platform/verbs/ObjectVerbs.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {
namespace {


// Every verb a menu may offer, in menu order, with its group (a separator
// stands between groups).
struct VerbDefinition {
    const char* verb;
    const char16_t* caption;
    const char16_t* helpText;
    // Compared only for being equal to the previous command's group, never for order, so "undo"
    // can stand first with group 4.
    int group;
};
constexpr std::array kVerbs = {
    VerbDefinition{"undo", u"Отменить", u"Отменить последнюю операцию с файлами", 4},
    VerbDefinition{"open", u"Открыть", u"Открыть выбранный объект", 0},
    VerbDefinition{"undelete", u"Восстановить", u"Вернуть выбранные объекты туда, откуда они были удалены", 0},
    VerbDefinition{"empty", u"Очистить корзину", u"Удалить навсегда все объекты в корзине", 0},
    VerbDefinition{"cut", u"Вырезать", u"Вырезать выбранные объекты в буфер обмена", 1},
    VerbDefinition{"copy", u"Копировать", u"Копировать выбранные объекты в буфер обмена", 1},
    VerbDefinition{"paste", u"Вставить", u"Вставить объекты из буфера обмена в эту папку", 1},
    VerbDefinition{"link", u"Создать ярлык", u"Создать ярлык для выбранных объектов рядом с ними", 2},
    VerbDefinition{"delete", u"Удалить", u"Переместить выбранные объекты в корзину", 2},
    VerbDefinition{"rename", u"Переименовать", u"Переименовать выбранный объект", 2},
    VerbDefinition{"properties", u"Свойства", u"Показать свойства выбранных объектов", 3},
};

// Ignores letter case; null for a verb that is not in kVerbs.
const VerbDefinition* definitionOf(const QString& verb)
{
    for (const VerbDefinition& d : kVerbs) {
        if (verb.compare(QLatin1String(d.verb), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

constexpr const char* kCommandIdProperty = "zavelCommandId";

} // namespace

HRESULT ContextMenu::create(std::shared_ptr<ShellFolder> folder, std::span<const IdList* const> items,
                            VerbEnvironment environment, std::unique_ptr<ContextMenu>& out)
{
    // Cleared first, so a failed call does not leave the caller holding an earlier menu.
    out.reset();
    ObjectVerbs offer;
    if (const HRESULT hr = ObjectVerbs::describe(folder, items, offer); FAILED(hr))
        return hr;
    std::unique_ptr<ContextMenu> menu(new ContextMenu(std::move(folder), offer.objects(), std::move(environment)));
    // Taking back the window's last operation applies whatever is selected.
    const bool canUndo = menu->m_environment.undo && !menu->m_environment.undo->isEmpty();
    for (const VerbDefinition& d : kVerbs) {
        // No object lists "undo" among its verbs, so the journal decides on it; every other verb
        // must be in the selection's offer.
        const bool undo = std::string_view(d.verb) == "undo";
        if (undo ? !canUndo : !offer.verbs().contains(d.verb))
            continue;
        Command command{QLatin1String(d.verb), QString::fromUtf16(d.caption), QString::fromUtf16(d.helpText)};
        if (offer.allTrashed() && command.verb == u"delete")
            command.helpText = QStringLiteral("Удалить выбранные объекты навсегда");
        // Read before push_back, so size() is the offset this command is about to get. For a file
        // the default is "open": offset 1 when "undo" stands before it, else 0. An empty default
        // verb matches no command and leaves m_default at -1.
        if (command.verb == QLatin1String(offer.defaultVerb()))
            menu->m_default = static_cast<int>(menu->m_commands.size());
        menu->m_commands.push_back(std::move(command));
    }
    out = std::move(menu);
    return S_OK;
}

ContextMenu::ContextMenu(std::shared_ptr<ShellFolder> folder, QList<VerbObject> objects, VerbEnvironment environment)
    : m_folder(std::move(folder)), m_objects(std::move(objects)), m_environment(std::move(environment))
{
}

ContextMenu::~ContextMenu() = default;

unsigned ContextMenu::commandId(const QAction* action)
{
    // An action without the property yields an invalid QVariant, which toUInt turns into 0.
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

void ContextMenu::setCommandId(QAction* action, unsigned id)
{
    if (action)
        action->setProperty(kCommandIdProperty, id);
}

HRESULT ContextMenu::queryContextMenu(QMenu& menu, int position, unsigned firstId, unsigned lastId, unsigned flags)
{
    // Taken before anything is inserted, so `position` counts only the actions the menu already
    // had. A negative or too large position leaves `before` null, and Qt then appends.
    const QList<QAction*> existing = menu.actions();
    QAction* before = position >= 0 && position < existing.size() ? existing[position] : nullptr;
    unsigned used = 0;
    int lastGroup = -1;
    const bool hasOwnItems = !existing.isEmpty();
    bool added = false;
    QAction* firstAdded = nullptr;
    for (std::size_t offset = 0; offset < m_commands.size(); ++offset) {
        const Command& command = m_commands[offset];
        const bool isDefault = static_cast<int>(offset) == m_default;
        if ((flags & CMF_DEFAULTONLY) && !isDefault)
            continue;
        if (command.verb == u"rename" && !(flags & CMF_CANRENAME))
            continue;
        // Numbered by offset, not by how many actions were inserted, so skipped commands leave
        // gaps and the identifier still leads back to the right command. With firstId 100 and the
        // default at offset 1, CMF_DEFAULTONLY inserts one action numbered 101 and the call
        // returns 2.
        const unsigned id = firstId + static_cast<unsigned>(offset);
        if (id > lastId)
            break;
        // Never null here: create takes each command's verb from kVerbs.
        const int group = definitionOf(command.verb)->group;
        // Skipped commands do not reach this point, so they cause neither a leading separator nor
        // two in a row.
        if (added && group != lastGroup)
            menu.insertSeparator(before);
        lastGroup = group;
        auto* action = new QAction(command.caption, &menu); // owned by the menu
        action->setStatusTip(command.helpText);
        setCommandId(action, id);
        menu.insertAction(before, action);
        if (isDefault)
            menu.setDefaultAction(action);
        used = std::max(used, static_cast<unsigned>(offset) + 1);
        added = true;
        if (!firstAdded)
            firstAdded = action;
    }
    // A separator between the commands and the program's own items.
    if (firstAdded && hasOwnItems && !(flags & CMF_DEFAULTONLY))
        menu.insertSeparator(before ? before : firstAdded);
    return static_cast<HRESULT>(used);
}

HRESULT ContextMenu::getCommandString(unsigned offset, unsigned type, QString& out) const
{
    out.clear();
    if (offset >= m_commands.size())
        return E_INVALIDARG;
    switch (type) {
    case GCS_VERBA: out = m_commands[offset].verb; return S_OK;
    case GCS_HELPTEXTA: out = m_commands[offset].helpText; return S_OK;
    default: return E_INVALIDARG;
    }
}

HRESULT ContextMenu::invokeCommand(unsigned offset)
{
    if (offset >= m_commands.size())
        return E_INVALIDARG;
    return run(m_commands[offset].verb);
}

HRESULT ContextMenu::invokeCommand(const QString& verb)
{
    // Searches the offered commands only: a verb known to kVerbs but not offered for this
    // selection is refused, and m_lastOutcome keeps its earlier value.
    for (const Command& command : m_commands) {
        if (command.verb.compare(verb, Qt::CaseInsensitive) == 0)
            return run(command.verb);
    }
    return E_INVALIDARG;
}

HRESULT ContextMenu::run(const QString& verb)
{
    // FileVerbs holds references to both members, so it lives for this one call and its outcome is
    // copied out, after a failure too.
    FileVerbs verbs(m_objects, m_environment);
    const HRESULT result = verbs.run(verb);
    m_lastOutcome = verbs.outcome();
    return result;
}

} // namespace platform
