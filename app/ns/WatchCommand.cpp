// zavel-ns watch PLACE [--recursive] [--count N]: prints every change the
// engine's notifier delivers for PLACE, one line each (event, path1, path2,
// tab-separated), until interrupted or until N changes were printed.
// With --recursive the whole tree below a file-system folder is watched,
// within the change registry's bound on watches, and so is every folder
// that appears in it while watching.
#include "app/ns/FolderWalk.h"
#include "app/ns/NsCommand.h"
#include "app/ns/Places.h"
#include "platform/changes/ChangeRegistry.h"
#include "services/notifier/ZibShellChangeNotifier.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellScout.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zavelns {
namespace {

int g_interruptPipe[2] = {-1, -1};

void onWatchInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_interruptPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end `loop` cleanly for the lifetime of the object.
class InterruptQuits {
public:
    explicit InterruptQuits(QEventLoop& loop)
    {
        if (::pipe2(g_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        struct sigaction action {};
        action.sa_handler = &onWatchInterrupt;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~InterruptQuits()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        m_notifier.reset();
        ::close(g_interruptPipe[0]);
        ::close(g_interruptPipe[1]);
        g_interruptPipe[0] = g_interruptPipe[1] = -1;
    }
    InterruptQuits(const InterruptQuits&) = delete;
    InterruptQuits& operator=(const InterruptQuits&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// The panes have the registry watch the folders the namespace enumerates
// under a recursive registration; the command enumerates nothing, so it
// hands the registry the folders of the tree itself. The deepest go first:
// past the registry's bound its least recently handed folders are let go,
// so the shallow ones, nearest the place, stay watched.
void watchFolders(platform::ChangeRegistry& registry, const std::vector<QByteArray>& folders)
{
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        registry.folderEnumerated(*it);
}

void watchTreeBelow(platform::ChangeRegistry& registry, const QByteArray& folder)
{
    watchFolders(registry, foldersBelow(folder, registry.enumeratedWatchLimit()));
}

// A folder that appeared (made, or moved in with what it holds) and the tree below it.
void watchNewFolder(platform::ChangeRegistry& registry, const QByteArray& folder)
{
    std::vector<QByteArray> folders{folder};
    const std::size_t limit = registry.enumeratedWatchLimit();
    if (limit > 1) {
        const std::vector<QByteArray> below = foldersBelow(folder, limit - 1);
        folders.insert(folders.end(), below.begin(), below.end());
    }
    watchFolders(registry, folders);
}

int runWatch(const QStringList& arguments, CommandStreams& io)
{
    QString place;
    bool recursive = false;
    long count = -1;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--recursive")) {
            recursive = true;
        } else if (arg == QLatin1String("--count") && i + 1 < arguments.size()) {
            bool ok = false;
            count = arguments[++i].toLong(&ok);
            if (!ok || count <= 0)
                return usageError(io, QStringLiteral("watch"));
        } else if (place.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            place = arg;
        } else {
            return usageError(io, QStringLiteral("watch"));
        }
    }
    if (place.isEmpty())
        return usageError(io, QStringLiteral("watch"));

    IdListPtr folder;
    QByteArray folderPath; // empty for places outside the file system
    try {
        TShellScout scout;
        if (!bindPlace(scout, place))
            return usageError(io, QStringLiteral("watch"));
        folder = scout.GetFolderIDList();
        folderPath = QFile::encodeName(scout.Folder());
    } catch (const EShellScoutError& error) {
        return fail(io, error.Message());
    }
    platform::ChangeRegistry* registry = recursive && !folderPath.isEmpty() ? ShellEngine::current()->changeRegistry()
                                                                            : nullptr;

    QEventLoop loop;
    TZibShellChangeNotifier notifier;
    long printed = 0;
    notifier.OnChange = [&](TZibShellChangeNotifier*, TNotificationEvent event, const QString& path1,
                            const QString& path2) {
        if (count > 0 && printed >= count)
            return; // changes already queued when the count was reached
        io.out << EventName(event) << '\t' << path1 << '\t' << path2 << '\n';
        io.out.flush();
        if (registry && event == neFolderCreate)
            watchNewFolder(*registry, QFile::encodeName(path1));
        else if (registry && event == neFolderRename && !path2.isEmpty())
            watchNewFolder(*registry, QFile::encodeName(path2));
        if (count > 0 && ++printed >= count)
            loop.quit();
    };
    notifier.SetEventFilter(EventBit(neUnknown) | TZibShellChangeNotifier::DefaultEventFilter);
    notifier.SetRecursive(recursive);
    notifier.RegisterIDList(folder.get());
    if (notifier.RegistrationNumber() == 0)
        return fail(io, QStringLiteral("Cannot watch: ") + place);
    if (registry)
        watchTreeBelow(*registry, folderPath);

    const InterruptQuits interrupts(loop);
    loop.exec();
    return kExitOk;
}

const CommandRegistration registration(QStringLiteral("watch"), QStringLiteral("watch PLACE [--recursive] [--count N]"),
                                       QStringLiteral("print the changes of a place until interrupted"), &runWatch);

} // namespace
} // namespace zavelns
