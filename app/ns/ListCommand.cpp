// zavel-ns ls PLACE: one line per object of a folder, through the engine.
#include "app/ns/NsCommand.h"
#include "shell/ShellScout.h"

namespace zavelns {
namespace {

const QString kUsage = QStringLiteral("ls PLACE");

// Binds `scout` to PLACE: an absolute path or a named place. False with a
// message for a word it does not know.
bool bindPlace(TShellScout& scout, const QString& place)
{
    static const std::pair<const char*, TZibShellFolder> kPlaces[] = {
        {"desktop", SF_DESKTOP}, {"computer", SF_DRIVES}, {"network", SF_NETWORK},
        {"trash", SF_BITBUCKET}, {"personal", SF_PERSONAL},
    };
    for (const auto& [word, kind] : kPlaces) {
        if (place == QLatin1String(word)) {
            if (!scout.SetSpecialFolder(kind))
                throw EShellScoutError(QStringLiteral("Cannot Find Folder: ") + place);
            return true;
        }
    }
    if (!place.startsWith(u'/'))
        return false;
    scout.SetFolder(place);
    return true;
}

int runList(const QStringList& arguments, CommandStreams& io)
{
    if (arguments.size() != 1)
        return usageError(io, QStringLiteral("ls"));
    try {
        TShellScout scout;
        if (!bindPlace(scout, arguments.first()))
            return usageError(io, QStringLiteral("ls"));
        while (scout.NextObject()) {
            const unsigned attributes = scout.GetAttributes(0xFFFFFFFFu);
            io.out << scout.GetDisplayName() << '\t' << scout.ObjectName() << '\t'
                   << (scout.IsFolder() ? "folder" : "-") << '\t' << (scout.IsHidden() ? "hidden" : "-") << '\t'
                   << (scout.IsLink() ? "shortcut" : "-") << '\t'
                   << QStringLiteral("%1").arg(attributes, 8, 16, QLatin1Char('0')) << '\n';
        }
    } catch (const EShellScoutError& error) {
        return fail(io, error.Message());
    }
    return kExitOk;
}

const CommandRegistration registration(QStringLiteral("ls"), kUsage,
                                       QStringLiteral("list a folder (an absolute path, desktop, computer, network, trash, personal)"),
                                       &runList);

} // namespace
} // namespace zavelns
