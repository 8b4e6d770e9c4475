#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class IniFile;
}

// How start-up judges the club's configuration file before it uses it.
// The explorer fails closed: a file it cannot use stops it, and lines it
// does not understand are named to the administrator instead of being
// skipped in silence (a misspelt AccesedPath would otherwise open every
// folder to visitors).

// Whether anything is at `path`, counting a path this account may not
// look into (a folder on the way denies access) as there: such a file is
// the administrator's and must not be taken for a missing one.
bool configFileIsThere(const QString& path);

// Why the file at `path` cannot be used at all: it is a folder or another
// non-file, or it is there but this account cannot read it. Empty when the
// file can be read or is not there (start-up then writes it with the
// defaults, and reports when that fails).
QString configFileFault(const QString& path);

// One text per line of `file` that the explorer does not understand, in
// file order: a section header without ']', an unknown section, an
// unknown key in a known section, a key before any section, text that is
// neither a key, a header nor a comment. Names match without regard to
// case, as the reading does.
QStringList configWarnings(const platform::IniFile& file);
