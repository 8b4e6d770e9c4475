#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace platform {

// A program to start: everything as raw bytes, since file names need not
// be UTF-8. The program is an absolute path (no PATH search happens at
// start), the arguments reach its argv[1…] one element each, untouched by
// any shell.
struct StartRequest {
    QByteArray program;
    QList<QByteArray> arguments;
    QByteArray workingDirectory;
};

// Starts a request detached from the explorer; true when the program was
// executed (a missing interpreter, a refused permission or a working
// directory that cannot be entered all give false).
using ProcessStarter = std::function<bool(const StartRequest&)>;

// Whether bytes come back unchanged from QFile::decodeName → encodeName
// (valid UTF-8 in the UTF-8 locale Qt 6 assumes; other bytes decode to
// U+FFFD and are lost).
bool survivesQString(const QByteArray& bytes);

// The default starter. When every piece survives a trip through QString it
// calls QProcess::startDetached(program, arguments, workingDirectory);
// otherwise QProcess cannot carry the bytes, and it starts the program
// itself the same way QProcess does (fork, setsid, fork, chdir, execve,
// the exec error reported back through a close-on-exec pipe). Pieces
// holding a NUL byte are refused.
bool startDetached(const StartRequest& request);

// The raw-bytes path of startDetached, public for tests.
bool startDetachedRaw(const StartRequest& request);

} // namespace platform
