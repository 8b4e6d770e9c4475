// zavel-ns parse PATH: the canonical identifier list of a path and the path it names.
#include "app/ns/NsCommand.h"
#include "shell/ShellScout.h"

namespace zavelns {
namespace {

int runParse(const QStringList& arguments, CommandStreams& io)
{
    if (arguments.size() != 1)
        return usageError(io, QStringLiteral("parse"));
    const QString& path = arguments.first();
    const IdListPtr list = PathToPidl(nullptr, path);
    if (!list)
        return fail(io, QStringLiteral("Cannot Find Folder: ") + path);
    io.out << QString::fromLatin1(platform::idlist::toHex(list.get())) << '\n' << PidlToPath(list.get()) << '\n';
    return kExitOk;
}

const CommandRegistration registration(QStringLiteral("parse"), QStringLiteral("parse PATH"),
                                       QStringLiteral("print the identifier list of a path (items in hex) and its path"),
                                       &runParse);

} // namespace
} // namespace zavelns
