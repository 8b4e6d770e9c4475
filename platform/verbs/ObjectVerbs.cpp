/*
 * Works out which verbs a selection offers and runs one of them by name, without a menu. describe
 * turns each item into a VerbObject with its attributes, keeps the verbs that all of them share
 * and picks a default verb. run then checks the requested verb against that result before a
 * FileVerbs carries it out, so describe has to succeed first: a fresh or failed ObjectVerbs offers
 * nothing and refuses each request.
 */
#include "platform/verbs/ObjectVerbs.h"

#include "platform/namespace/ItemData.h"
#include "platform/verbs/FileVerbs.h"

#include <QFile>

#include <algorithm>

namespace platform {
namespace {

using Kind = VerbObject::Kind;

constexpr SFGAOF kAsked = SFGAO_FOLDER | SFGAO_LINK | SFGAO_CANDELETE | SFGAO_CANRENAME | SFGAO_CANMOVE
    | SFGAO_FILESYSTEM;

struct Described {
    VerbObject object;
    SFGAOF attributes = 0;
};

// False when the item cannot be decoded, the folder gives no attributes, or an object that needs a
// path has none.
bool describeOne(const ShellFolder& folder, const IdList* relative, Described& out)
{
    const std::size_t count = idlist::itemCount(relative);
    item::ItemView view;
    // The last item of the list is the object itself; the ones before it only lead there.
    if (count == 0 || !item::decode(idlist::itemAt(relative, count - 1), view))
        return false;
    const IdList* one[] = {relative};
    // Goes in as the set of attributes wanted and comes back as the answer, so a flag tested later
    // must be part of kAsked.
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
        // A trashed object's location is the folder it was deleted from: "/docs/a.txt" gives
        // "/docs". The minimum of 1 keeps the slash for an object from the top folder, so "/a.txt"
        // gives "/" and not an empty location.
        object.location = QFile::decodeName(original.left(std::max<qsizetype>(original.lastIndexOf('/'), 1)));
        if (const ShellColumns* columns = folder.columns()) {
            ShellDetails deleted;
            if (SUCCEEDED(columns->getDetailsOf(relative, 2, deleted)))
                object.deletionDate = deleted.text;
        }
        break;
    }
    // The path is cleared so that FileVerbs::paths passes the trash by and no file operation gets
    // it as a source.
    case item::ItemKind::Trash: object.kind = Kind::Trash; object.path.clear(); break;
    case item::ItemKind::Home: object.kind = Kind::Place; break;
    case item::ItemKind::Volume:
    case item::ItemKind::NetworkMount: object.kind = Kind::Place; object.isVolume = true; break;
    case item::ItemKind::Computer:
    case item::ItemKind::Network: object.kind = Kind::Virtual; object.path.clear(); break;
    }
    // Files, trashed items and places are acted on through their path, so without one the
    // description fails.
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
        // A link to a folder is not a paste target, though it may carry the folder flag.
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

} // namespace

HRESULT ObjectVerbs::describe(const std::shared_ptr<ShellFolder>& folder, std::span<const IdList* const> items,
                              ObjectVerbs& out)
{
    // Reset first, so every failure below leaves an empty offer. A single bad item fails the whole
    // selection.
    out = ObjectVerbs{};
    if (!folder || items.empty())
        return E_INVALIDARG;
    QList<Described> described;
    described.reserve(static_cast<qsizetype>(items.size()));
    for (const IdList* item : items) {
        Described d;
        if (!item || !describeOne(*folder, item, d))
            return E_INVALIDARG;
        described.append(std::move(d));
    }
    // Starts with the first object's verbs and strikes out what any other lacks. A file and a
    // volume together keep "copy" and "properties".
    QList<QByteArray> offered = verbsOf(described.first());
    for (qsizetype i = 1; i < described.size(); ++i) {
        const QList<QByteArray> own = verbsOf(described[i]);
        offered.removeIf([&own](const QByteArray& verb) { return !own.contains(verb); });
    }
    // Both verbs need a single object, even when each object offers them alone.
    if (described.size() > 1)
        offered.removeIf([](const QByteArray& verb) { return verb == "paste" || verb == "rename"; });
    // The default survives only if all objects agree on it. Files with trashed items have none;
    // once cleared it cannot come back. A default that remains is always among the offered verbs.
    QByteArray defaultVerb = defaultVerbOf(described.first().object.kind);
    for (const Described& d : std::as_const(described)) {
        if (defaultVerbOf(d.object.kind) != defaultVerb)
            defaultVerb.clear();
    }
    out.m_allTrashed = described.first().object.kind == Kind::TrashItem;
    out.m_verbs = std::move(offered);
    out.m_defaultVerb = std::move(defaultVerb);
    // Done last, because it moves the objects out of the descriptions read above.
    for (Described& d : described)
        out.m_objects.append(std::move(d.object));
    return S_OK;
}

VerbOutcome ObjectVerbs::run(const QString& verb, const VerbEnvironment& environment) const
{
    // "default" stands for the selection's default verb; when there is none, the empty name is
    // refused like an unknown verb.
    const QByteArray chosen = verb.compare(u"default", Qt::CaseInsensitive) == 0 ? m_defaultVerb : verb.toLower().toUtf8();
    if (chosen.isEmpty() || !m_verbs.contains(chosen)) {
        VerbOutcome refused;
        refused.result = E_INVALIDARG;
        return refused;
    }
    FileVerbs verbs(m_objects, environment);
    // The returned code can be dropped, as the outcome carries it too.
    verbs.run(QString::fromUtf8(chosen));
    return verbs.outcome();
}

} // namespace platform
