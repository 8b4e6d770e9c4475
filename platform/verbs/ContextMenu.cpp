#include "platform/verbs/ContextMenu.h"

#include "platform/namespace/ItemData.h"
#include "platform/verbs/FileVerbs.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <array>

namespace platform {
namespace {

using Kind = VerbObject::Kind;

// Every verb a menu may offer, in menu order, with its group (a separator
// stands between groups).
struct VerbDefinition {
    const char* verb;
    const char16_t* caption;
    const char16_t* helpText;
    int group;
};
constexpr std::array kVerbs = {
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

constexpr SFGAOF kAsked = SFGAO_FOLDER | SFGAO_LINK | SFGAO_CANDELETE | SFGAO_CANRENAME | SFGAO_CANMOVE
    | SFGAO_FILESYSTEM;

struct Described {
    VerbObject object;
    SFGAOF attributes = 0;
};

bool describe(const ShellFolder& folder, const IdList* relative, Described& out)
{
    const std::size_t count = idlist::itemCount(relative);
    item::ItemView view;
    if (count == 0 || !item::decode(idlist::itemAt(relative, count - 1), view))
        return false;
    const IdList* one[] = {relative};
    out.attributes = kAsked;
    if (FAILED(folder.getAttributesOf(one, out.attributes)))
        return false;
    VerbObject& object = out.object;
    folder.getDisplayNameOf(relative, SHGDN_NORMAL | SHGDN_INFOLDER, object.displayName);
    folder.contentPathOf(relative, object.path);
    object.location = QFile::decodeName(folder.fileSystemPath());
    object.isFolder = (out.attributes & SFGAO_FOLDER) != 0;
    object.isLink = (out.attributes & SFGAO_LINK) != 0;
    switch (view.kind) {
    case item::ItemKind::Entry: object.kind = Kind::File; break;
    case item::ItemKind::TrashEntry: {
        object.kind = Kind::TrashItem;
        const QByteArray original = view.trashOriginalPath().toByteArray();
        object.location = QFile::decodeName(original.left(std::max<qsizetype>(original.lastIndexOf('/'), 1)));
        if (const ShellColumns* columns = folder.columns()) {
            ShellDetails deleted;
            if (SUCCEEDED(columns->getDetailsOf(relative, 2, deleted)))
                object.deletionDate = deleted.text;
        }
        break;
    }
    case item::ItemKind::Trash: object.kind = Kind::Trash; object.path.clear(); break;
    case item::ItemKind::Home: object.kind = Kind::Place; break;
    case item::ItemKind::Volume:
    case item::ItemKind::NetworkMount: object.kind = Kind::Place; object.isVolume = true; break;
    case item::ItemKind::Computer:
    case item::ItemKind::Network: object.kind = Kind::Virtual; object.path.clear(); break;
    }
    if (object.kind != Kind::Trash && object.kind != Kind::Virtual && object.path.isEmpty())
        return false;
    return true;
}

// The verbs one object offers on its own.
QList<QByteArray> verbsOf(const Described& d)
{
    const VerbObject& o = d.object;
    switch (o.kind) {
    case Kind::File: {
        QList<QByteArray> verbs = {"open"};
        if (d.attributes & SFGAO_CANMOVE)
            verbs << "cut";
        verbs << "copy";
        if (o.isFolder && !o.isLink)
            verbs << "paste";
        verbs << "link";
        if (d.attributes & SFGAO_CANDELETE)
            verbs << "delete";
        if (d.attributes & SFGAO_CANRENAME)
            verbs << "rename";
        verbs << "properties";
        return verbs;
    }
    case Kind::TrashItem: return {"undelete", "delete", "properties"};
    case Kind::Trash: return {"empty", "properties"};
    case Kind::Place: return {"copy", "paste", "properties"};
    case Kind::Virtual: return {"properties"};
    }
    return {};
}

QByteArray defaultVerbOf(Kind kind)
{
    switch (kind) {
    case Kind::File: return "open";
    case Kind::TrashItem: return "undelete";
    default: return {};
    }
}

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
    out.reset();
    if (!folder || items.empty())
        return E_INVALIDARG;
    QList<Described> described;
    described.reserve(static_cast<qsizetype>(items.size()));
    for (const IdList* item : items) {
        Described d;
        if (!item || !describe(*folder, item, d))
            return E_INVALIDARG;
        described.append(std::move(d));
    }
    // The verbs every object offers, in menu order; "paste" and "rename" for one object only.
    QList<QByteArray> offered = verbsOf(described.first());
    for (qsizetype i = 1; i < described.size(); ++i) {
        const QList<QByteArray> own = verbsOf(described[i]);
        offered.removeIf([&own](const QByteArray& verb) { return !own.contains(verb); });
    }
    if (described.size() > 1)
        offered.removeIf([](const QByteArray& verb) { return verb == "paste" || verb == "rename"; });
    QByteArray defaultVerb = defaultVerbOf(described.first().object.kind);
    for (const Described& d : std::as_const(described)) {
        if (defaultVerbOf(d.object.kind) != defaultVerb)
            defaultVerb.clear();
    }
    const bool allTrashed = described.first().object.kind == Kind::TrashItem;

    QList<VerbObject> objects;
    for (Described& d : described)
        objects.append(std::move(d.object));
    std::unique_ptr<ContextMenu> menu(new ContextMenu(std::move(folder), std::move(objects), std::move(environment)));
    for (const VerbDefinition& d : kVerbs) {
        if (!offered.contains(d.verb))
            continue;
        Command command{QLatin1String(d.verb), QString::fromUtf16(d.caption), QString::fromUtf16(d.helpText)};
        if (allTrashed && command.verb == u"delete")
            command.helpText = QStringLiteral("Удалить выбранные объекты навсегда");
        if (command.verb == QLatin1String(defaultVerb))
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
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

void ContextMenu::setCommandId(QAction* action, unsigned id)
{
    if (action)
        action->setProperty(kCommandIdProperty, id);
}

HRESULT ContextMenu::queryContextMenu(QMenu& menu, int position, unsigned firstId, unsigned lastId, unsigned flags)
{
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
        const unsigned id = firstId + static_cast<unsigned>(offset);
        if (id > lastId)
            break;
        const int group = definitionOf(command.verb)->group;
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
    for (const Command& command : m_commands) {
        if (command.verb.compare(verb, Qt::CaseInsensitive) == 0)
            return run(command.verb);
    }
    return E_INVALIDARG;
}

HRESULT ContextMenu::run(const QString& verb)
{
    FileVerbs verbs(m_objects, m_environment);
    return verbs.run(verb);
}

} // namespace platform
