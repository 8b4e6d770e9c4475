#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// The command dispatch of zavel-ns. Every subcommand lives in a source file
// of its own and registers itself with a file-scope CommandRegistration:
//
//     const zavelns::CommandRegistration registration(
//         "ls", "ls PLACE", "list a folder", &runList);
//
// The sources are linked as objects (not from an archive), so every
// registration runs before main().
namespace zavelns {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitError = 2;

struct CommandStreams {
    QTextStream& out;
    QTextStream& err;
};

// Runs one subcommand with its arguments (the subcommand's name not
// included); returns the exit status.
using CommandHandler = std::function<int(const QStringList& arguments, CommandStreams& io)>;

class CommandRegistration {
public:
    CommandRegistration(const QString& name, const QString& usage, const QString& summary, CommandHandler handler);
};

// Dispatches `arguments` (without the program name) to the registered
// subcommand; prints the usage and returns kExitError when there is none.
// "--help" (or "-h", "help") prints the usage on the output and gives kExitOk.
int runCommandLine(const QStringList& arguments, CommandStreams& io);

// Prints `message` on the error stream and gives kExitError.
int fail(CommandStreams& io, const QString& message);
// Prints the usage of one subcommand and gives kExitError.
int usageError(CommandStreams& io, const QString& name);

} // namespace zavelns
