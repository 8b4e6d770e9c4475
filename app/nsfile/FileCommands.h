#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace platform {
class FileSystem;
}

// The file commands of zavel-ns, on the platform's file operations:
//   copy|move|link SRC… DESTFOLDER
//   trash PATH…          into the freedesktop Trash
//   delete PATH…         for good
//   restore NAME…        Trash items (their name in the Trash, or the original name)
//   mkdir PATH…
// Option --conflict=replace|skip|keep-both|cancel (default skip) answers
// name conflicts; errors are reported and skipped. Progress goes to
// standard error. Exit status: 0 everything done, 1 something failed or
// was skipped (or the command line is wrong), 3 cancelled (SIGINT cancels
// cleanly: the item in progress leaves nothing partial behind).
namespace nsfile {

struct FileCommandEnvironment {
    std::FILE* err = stderr;
    std::shared_ptr<platform::FileSystem> fileSystem; // tests only
    QByteArray homeTrash;                             // tests only; empty: $XDG_DATA_HOME/Trash
    int progressDelayMs = 500;
};

bool isFileCommand(const QString& command);

// `args` start with the command name; paths are raw bytes.
int runFileCommand(const QList<QByteArray>& args, const FileCommandEnvironment& environment = {});
// The same with arguments as Qt gives them (names go through the local 8-bit encoding).
int runFileCommand(const QStringList& args, const FileCommandEnvironment& environment = {});

} // namespace nsfile
