// zavel-ns watch PLACE [--recursive] [--count N]: prints every change the
// engine's notifier delivers for PLACE, one line each (event, path1, path2,
// tab-separated), until interrupted or until N changes were printed.
#include "app/ns/NsCommand.h"
#include "app/ns/Places.h"
#include "services/notifier/ZibShellChangeNotifier.h"
#include "shell/ShellScout.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zavelns {
namespace {

int g_interruptPipe[2] = {-1, -1};

extern "C" void onInterrupt(int)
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
        action.sa_handler = &onInterrupt;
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
    try {
        TShellScout scout;
        if (!bindPlace(scout, place))
            return usageError(io, QStringLiteral("watch"));
        folder = scout.GetFolderIDList();
    } catch (const EShellScoutError& error) {
        return fail(io, error.Message());
    }

    QEventLoop loop;
    TZibShellChangeNotifier notifier;
    long printed = 0;
    notifier.OnChange = [&](TZibShellChangeNotifier*, TNotificationEvent event, const QString& path1,
                            const QString& path2) {
        if (count > 0 && printed >= count)
            return; // changes already queued when the count was reached
        io.out << EventName(event) << '\t' << path1 << '\t' << path2 << '\n';
        io.out.flush();
        if (count > 0 && ++printed >= count)
            loop.quit();
    };
    notifier.SetEventFilter(EventBit(neUnknown) | TZibShellChangeNotifier::DefaultEventFilter);
    notifier.SetRecursive(recursive);
    notifier.RegisterIDList(folder.get());
    if (notifier.RegistrationNumber() == 0)
        return fail(io, QStringLiteral("Cannot watch: ") + place);

    const InterruptQuits interrupts(loop);
    loop.exec();
    return kExitOk;
}

const CommandRegistration registration(QStringLiteral("watch"), QStringLiteral("watch PLACE [--recursive] [--count N]"),
                                       QStringLiteral("print the changes of a place until interrupted"), &runWatch);

} // namespace
} // namespace zavelns
