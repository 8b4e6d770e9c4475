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

// At most this many lines are named in the warning.
constexpr int kNamedConfigProblems = 50;

// What start-up makes of the configuration file.
struct ConfigReport {
    // One text per line of the file that the explorer does not understand
    // or does not read, in file order: a section header without ']', an
    // unknown section, a known section met again (reading keeps to the
    // first, so none of its keys count), an unknown key in a known section,
    // a known key met again in its section (the first counts), a key before
    // any section, text that is neither a key, a header nor a comment.
    // Names match without regard to case, as the reading does. At most
    // kNamedConfigProblems of them, then one line saying how many more
    // there are; names and lines are quoted cut to 80 characters.
    QStringList warnings;
    // The first line of [Security] that names a root folder (AccesedPath,
    // not empty) which is not read because it repeats the key or its
    // section; 0 when there is none. The kiosk session refuses to start
    // when the root in effect is empty but such a line names one.
    int ignoredRootLine = 0;
};

// Reads the file once, line by line, keeping nothing but the report: a
// file of millions of lines is judged in one pass.
ConfigReport checkConfig(const platform::IniFile& file);
// checkConfig's warnings.
QStringList configWarnings(const platform::IniFile& file);
