#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/verbs/VerbEnvironment.h"
#include "platform/verbs/VerbOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <span>

namespace platform {

// The verbs a set of objects of one folder offers — those every object
// offers, "paste" and "rename" for one object only — and their default,
// and running one of them by name straight through the file verbs. A menu
// (ContextMenu) is built on top of this only when one is shown.
class ObjectVerbs {
public:
    // Describes `items` (relative lists of `folder`'s objects, at least
    // one). Fails for no items and for items the folder cannot describe.
    static HRESULT describe(const std::shared_ptr<ShellFolder>& folder, std::span<const IdList* const> items,
                            ObjectVerbs& out);

    const QList<VerbObject>& objects() const { return m_objects; }
    // The verbs offered, in no particular order ("open", "copy", …).
    const QList<QByteArray>& verbs() const { return m_verbs; }
    // The default verb ("open" for files, "undelete" for trashed items);
    // empty when the objects have none in common.
    const QByteArray& defaultVerb() const { return m_defaultVerb; }
    bool allTrashed() const { return m_allTrashed; }

    // Runs `verb` ("default": the default verb; letter case ignored) when
    // it is offered. An outcome with E_INVALIDARG and no verb when it is not.
    VerbOutcome run(const QString& verb, const VerbEnvironment& environment) const;

private:
    QList<VerbObject> m_objects;
    QList<QByteArray> m_verbs;
    QByteArray m_defaultVerb;
    bool m_allTrashed = false;
};

} // namespace platform
