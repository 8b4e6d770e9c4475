#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The Exec key of a desktop entry, tokenised by freedesktop.org's
// desktop-entry rules. The text given is the key's value with the string
// escapes already undone (DesktopEntry::exec), so "\\\\" in the file is one
// backslash in an argument.
//
// - Arguments are separated by spaces and tabs.
// - An argument (or part of one) may be quoted with double quotes; inside
//   them \" \` \$ \\ stand for the character, any other backslash is kept.
// - Outside quotes a backslash takes the next character literally (what
//   GLib and KDE do; Wine writes launchers that need it).
// - Any other reserved character outside quotes (' > < ~ | & ; $ * ? # ( )
//   ` and line breaks) makes the line malformed: it was meant for a shell,
//   and no shell runs it.
// - Field codes: "%%" is '%'; %f %F %u %U mark where the file goes (outside
//   quotes only); %d %D %n %N %i %c %k %v %m are dropped (an argument made of
//   nothing but dropped codes disappears). An unknown code, a lone '%', a
//   file code inside quotes, an unterminated quote, a trailing backslash or
//   a program name that is empty or holds a field code: malformed.
struct ExecPiece {
    enum Kind { Text, FilePath, FileUrl };
    Kind kind = Text;
    QString text; // for Text
};

struct ExecArgument {
    QList<ExecPiece> pieces;
    // Whether the argument has literal characters or quotes of its own (an
    // argument of field codes alone disappears when they expand to nothing).
    bool literal = false;

    bool hasFileCode() const;
    QString literalText() const; // the Text pieces joined, file codes dropped
};

// The parsed arguments, the program first; empty optional when malformed or
// when there is no program.
std::optional<QList<ExecArgument>> parseExecLine(const QString& exec);

// The arguments with every field code dropped (a launcher opens no file);
// empty optional when the line is malformed.
std::optional<QStringList> splitExecLine(const QString& exec);

// The argument vector (program first) that opens the file `absolutePath`
// (raw bytes): %f %F become the path as one argument piece, %u %U its
// file:// URL; when the line has no file code, the path is appended as the
// last argument. Empty optional when the line is malformed.
std::optional<QList<QByteArray>> execArgumentsForFile(const QString& exec, const QByteArray& absolutePath);

// The file:// URL of an absolute path: QUrl::fromLocalFile(...).toEncoded()
// for names that survive a trip through QString, the raw bytes
// percent-encoded otherwise.
QByteArray fileUrl(const QByteArray& absolutePath);

} // namespace platform
