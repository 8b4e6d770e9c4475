// The file commands (copy, move, link, trash, delete, restore, mkdir) are
// run by main() before the namespace starts, on their raw argument bytes;
// registered here too, they appear in the usage and run the same way when
// dispatched by name.
#include "app/ns/NsCommand.h"
#include "app/nsfile/FileCommands.h"

namespace zavelns {
namespace {

// Makes a handler that puts the command's name back in front of its arguments, since
// runCommandLine() takes it off and runFileCommand() is given it first. For "trash a b" the
// handler receives {a, b} and passes on {trash, a, b}.
CommandHandler fileCommand(const QString& name)
{
    // The name is captured by copy: the handler is stored in the command table and outlives the
    // temporary string.
    return [name](const QStringList& arguments, CommandStreams& io) {
        // Text still buffered goes out first, so it cannot land after what the file command itself
        // writes.
        io.out.flush();
        io.err.flush();
        return nsfile::runFileCommand(QStringList{name} + arguments);
    };
}

// The conflict choices are only help text here; the handler passes options on unparsed.
const CommandRegistration copyRegistration(QStringLiteral("copy"), QStringLiteral("copy SRC… FOLDER"),
                                           QStringLiteral("copy files and folders into a folder (--conflict=replace|skip|keep-both|cancel)"),
                                           fileCommand(QStringLiteral("copy")));
// The name is given twice, as the table's key and to the handler; a mismatch would run another
// command.
const CommandRegistration moveRegistration(QStringLiteral("move"), QStringLiteral("move SRC… FOLDER"),
                                           QStringLiteral("move them (--conflict as for copy)"),
                                           fileCommand(QStringLiteral("move")));
const CommandRegistration linkRegistration(QStringLiteral("link"), QStringLiteral("link SRC… FOLDER"),
                                           QStringLiteral("make a shortcut to each in the folder"),
                                           fileCommand(QStringLiteral("link")));
const CommandRegistration trashRegistration(QStringLiteral("trash"), QStringLiteral("trash PATH…"),
                                            QStringLiteral("move into the Trash"), fileCommand(QStringLiteral("trash")));
const CommandRegistration deleteRegistration(QStringLiteral("delete"), QStringLiteral("delete PATH…"),
                                             QStringLiteral("delete for good"), fileCommand(QStringLiteral("delete")));
const CommandRegistration restoreRegistration(QStringLiteral("restore"), QStringLiteral("restore NAME…"),
                                              QStringLiteral("put Trash items back where they came from"),
                                              fileCommand(QStringLiteral("restore")));
// The table sorts by name, so the order of these definitions does not show in the usage.
const CommandRegistration mkdirRegistration(QStringLiteral("mkdir"), QStringLiteral("mkdir PATH…"),
                                            QStringLiteral("make a folder"), fileCommand(QStringLiteral("mkdir")));

} // namespace
} // namespace zavelns
