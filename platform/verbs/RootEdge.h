#pragma once

#include "platform/verbs/VerbEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace platform {

// The administrator's root is an edge that data does not cross: objects
// named by the clipboard or a drag (which any program can fill) are taken
// only when they lie below the root, so a paste or a drop never brings a
// file in from outside, nor moves or deletes one there.

// The names of the `sources` that lie outside the environment's root
// (none without a root).
QStringList objectsOutsideRoot(const VerbEnvironment& environment, const QList<QByteArray>& sources);
// The message that refuses them.
QString outsideRootMessage(const QStringList& names);

// Whether the object at `path`, with every link followed, lies outside the
// environment's root (never without a root; a link leading nowhere is
// left to the opener, which starts nothing for it). A shortcut is opened
// or entered only where it leads inside.
bool leadsOutsideRoot(const VerbEnvironment& environment, const QByteArray& path);
// The message that refuses opening or entering the shortcut `name`.
QString leadsOutsideRootMessage(const QString& name);

} // namespace platform
