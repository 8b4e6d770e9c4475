// zavel-ns ls [--details] [--filter MASKS] [--files-only] PLACE: one line
// per object of a folder, through the engine.
#include "app/ns/NsCommand.h"
#include "shell/ShellScout.h"

namespace zavelns {
namespace {

const QString kUsage = QStringLiteral("ls [--details] [--filter MASKS] [--files-only] PLACE");

struct ListOptions {
    bool details = false;
    bool filesOnly = false;
    QString filter = QStringLiteral("*");
    QString place;
};

// False for an unknown option, a missing value or a missing PLACE.
bool parseOptions(const QStringList& arguments, ListOptions& options)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--details") {
            options.details = true;
        } else if (argument == u"--files-only") {
            options.filesOnly = true;
        } else if (argument == u"--filter") {
            if (++i >= arguments.size())
                return false;
            options.filter = arguments[i];
        } else if (argument.startsWith(u"--") || !options.place.isEmpty()) {
            return false;
        } else {
            options.place = argument;
        }
    }
    return !options.place.isEmpty();
}

// The details as the list view shows them: columns from 0 up to the first
// without a caption; a header line of captions, then one line per object.
int detailsColumnCount(TShellScout& scout)
{
    int count = 0;
    while (!scout.GetDetailsText(count, true).isEmpty())
        ++count;
    return count;
}

void printDetails(TShellScout& scout, int columns, bool header, QTextStream& out)
{
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            out << '\t';
        out << scout.GetDetailsText(column, header);
    }
    out << '\n';
}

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
    ListOptions options;
    if (!parseOptions(arguments, options))
        return usageError(io, QStringLiteral("ls"));
    try {
        TShellScout scout;
        if (!bindPlace(scout, options.place))
            return usageError(io, QStringLiteral("ls"));
        scout.SetFilter(options.filter);
        scout.SetFileSystemOnly(options.filesOnly);
        const int columns = options.details ? detailsColumnCount(scout) : 0;
        if (options.details)
            printDetails(scout, columns, true, io.out);
        while (scout.NextObject()) {
            if (options.details) {
                printDetails(scout, columns, false, io.out);
                continue;
            }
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
                                       QStringLiteral("list a folder (an absolute path, desktop, computer, network, trash, personal);\n"
                                                      "                           --details: its details columns, --filter: name masks\n"
                                                      "                           (\"*.txt;*.doc\"), --files-only: only objects in or above the file system"),
                                       &runList);

} // namespace
} // namespace zavelns
