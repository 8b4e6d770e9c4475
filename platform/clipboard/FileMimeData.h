#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QMimeData;

namespace platform {

// The data object that carries files between this program and other file
// managers, on the clipboard and in drag and drop. Written with every
// format the common Linux file managers read:
//   text/uri-list                 file:// URIs, CRLF after each (RFC 2483)
//   x-special/gnome-copied-files  "copy" or "cut", then one URI per line
//   application/x-kde-cutselection "1" for cut, "0" for copy
//   text/plain                    the paths, one per line, as UTF-8 text
// Paths are raw bytes: the URIs percent-encode every byte that needs it,
// so a name that is not valid UTF-8 survives the trip. text/plain (and
// the UTF8_STRING the system clipboard derives from it) is text, so it is
// valid UTF-8: a byte that belongs to no valid UTF-8 sequence shows there
// as U+FFFD, the replacement character, as the panes show such a name.
// It is for people and text fields; files are taken from the URIs.
namespace filemime {

inline constexpr char kUriList[] = "text/uri-list";
inline constexpr char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelection[] = "application/x-kde-cutselection";
inline constexpr char kPlainText[] = "text/plain";

// A file:// URI for an absolute path.
QByteArray uriFromPath(const QByteArray& path);
// A path as UTF-8 text: its bytes where they are UTF-8, U+FFFD for each
// byte that is not.
QByteArray textFromPath(const QByteArray& path);
// The local path of a file:// URI (empty host or "localhost"); empty for
// anything else (other schemes, remote hosts, relative or malformed URIs).
QByteArray pathFromUri(QByteArrayView uri);

std::unique_ptr<QMimeData> make(const QList<QByteArray>& paths, bool cut);

// What a data object holds, read the way the file managers write it: the
// GNOME list first, else the URI list with KDE's cut flag.
struct Contents {
    bool cut = false;
    QList<QByteArray> localPaths; // in order
    QStringList others;           // entries that are no local file (remote URIs and the like)
    bool hasFiles() const { return !localPaths.isEmpty(); }
};
Contents read(const QMimeData* data);

} // namespace filemime

// The system clipboard's files.
namespace fileclipboard {

// Puts `paths` on the clipboard, marked as cut or copied.
void put(const QList<QByteArray>& paths, bool cut);
filemime::Contents contents();
// Empties the clipboard (after a cut has been pasted).
void clear();

} // namespace fileclipboard
} // namespace platform
