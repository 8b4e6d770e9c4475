/*
 * Keeps a table of subcommands, filled by registrations before main() and read when a command line
 * is dispatched. runCommandLine() looks up the first argument and passes the rest to its handler;
 * fail() and usageError() give handlers one way to report an error and get the exit status.
 */
#include "app/ns/NsCommand.h"

#include <map>

namespace zavelns {
namespace {

struct Command {
    QString usage;
    QString summary;
    CommandHandler handler;
};

// A local static is built at first use, so it exists whichever source file's registration runs
// first.
std::map<QString, Command>& commands()
{
    static std::map<QString, Command> registered;
    return registered;
}

void printUsage(QTextStream& stream)
{
    stream << "usage: zavel-ns COMMAND [ARGUMENTS]\n";
    // A usage longer than 24 characters is not cut and pushes its summary to the right.
    for (const auto& [name, command] : commands())
        stream << "  " << command.usage.leftJustified(24) << ' ' << command.summary << '\n';
    stream.flush();
}

int printUsage(CommandStreams& io)
{
    printUsage(io.err);
    return kExitError;
}

} // namespace

CommandRegistration::CommandRegistration(const QString& name, const QString& usage, const QString& summary,
                                         CommandHandler handler)
{
    // A second registration of a name replaces the first.
    commands()[name] = Command{usage, summary, std::move(handler)};
}

int fail(CommandStreams& io, const QString& message)
{
    // Keeps earlier output ahead of the message on a shared terminal.
    io.out.flush();
    io.err << message << '\n';
    io.err.flush();
    return kExitError;
}

int usageError(CommandStreams& io, const QString& name)
{
    const auto it = commands().find(name);
    return fail(io, QStringLiteral("usage: zavel-ns ") + (it != commands().end() ? it->second.usage : name));
}

int runCommandLine(const QStringList& arguments, CommandStreams& io)
{
    if (arguments.isEmpty())
        return printUsage(io);
    // Asked for: the usage on standard output, and success.
    if (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")
        || arguments.first() == QLatin1String("help")) {
        printUsage(io.out);
        return kExitOk;
    }
    const auto it = commands().find(arguments.first());
    if (it == commands().end()) {
        io.err << "zavel-ns: unknown command " << arguments.first() << '\n';
        return printUsage(io);
    }
    const int status = it->second.handler(arguments.mid(1), io);
    io.out.flush();
    io.err.flush();
    return status;
}

} // namespace zavelns
