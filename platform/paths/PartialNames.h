#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The names under which the file operations build a copy before placing it
// (".zavel-<hex>.part"). Nobody but the operation that made one has any use
// for it: the folder listings leave these names out, so no pane shows a
// half-made copy, whether or not hidden objects are shown.
namespace platform::partialname {

QByteArray make(quint64 random);
bool isPartial(QByteArrayView name);

} // namespace platform::partialname
