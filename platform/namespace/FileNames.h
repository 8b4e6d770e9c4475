#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include "platform/namespace/ShellTypes.h"

// Helpers on file names and paths (raw bytes).
namespace platform::names {

// `parent` + '/' + `name`, without doubling the '/' of the root.
QByteArray join(QByteArrayView parent, QByteArrayView name);
// The last component of an absolute path ("/" for the root).
QByteArrayView lastComponent(QByteArrayView path);
// An absolute path without empty and "." components and without a trailing
// '/'; empty when it is not absolute or holds a ".." component.
QByteArray normalize(QByteArrayView path);

// Names listed in the folder's `.hidden` file, one per line.
QSet<QByteArray> readHiddenList(const QByteArray& folderPath);

// Whether a name given by a user may become a file name in `folderPath`:
// S_OK, or E_INVALID_NAME (empty, ".", "..", '/', NUL or another control
// character, 0x01 to 0x1F or 0x7F, inside) or E_NAME_TOO_LONG (longer
// than the file system allows). The text form is encoded first and gives
// its bytes in `encoded`.
HRESULT checkNewName(QByteArrayView name, const QByteArray& folderPath);
HRESULT checkNewName(const QString& name, const QByteArray& folderPath, QByteArray* encoded);

// The bytes a name becomes when the user edited its shown text (bytes that
// are not UTF-8 shown as U+FFFD) into `edited`: `oldName` itself when the
// text is unchanged; otherwise the text encoded, except that its unchanged
// start and end keep their original bytes (so "caf\xE9.txt" edited to
// "caf\uFFFD.doc" becomes "caf\xE9.doc"). What the user typed or pasted
// is encoded as UTF-8.
QByteArray editedName(QByteArrayView oldName, const QString& edited);

// Orders two display names naturally: runs of digits by their value,
// letters without regard to case. 0 only for texts that are equal this way.
int naturalCompare(const QString& a, const QString& b);

// Appends to `key` bytes that order as naturalCompare orders names: for any
// two names, comparing their keys byte by byte (shorter first when one is
// the start of the other) gives naturalCompare's sign, and names that
// naturalCompare calls equal get equal keys. No name's key is the start of
// another's (each ends in a zero byte where a character would stand), so
// bytes appended after it only break ties. Sorting by keys works each
// name out once instead of folding case in every comparison.
void appendNaturalKey(QByteArray& key, const QString& name);

} // namespace platform::names
