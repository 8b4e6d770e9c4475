/*
 * Turns a command line of raw byte arguments into platform file operations and an exit status.
 * runFileCommand separates options from operands, makes the paths absolute and fills a request. It
 * hands the request to run, which starts a FileOperationRunner, reports progress and problems on
 * the error stream and maps the outcome to an exit code. mkdir calls run once per operand, the
 * other commands at most once. A process-wide pointer ties the SIGINT handler to the cancel flag
 * of the running operation, so two calls of run must not overlap in one process.
 */
#include "app/nsfile/FileCommands.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationRunner.h"
#include "platform/fileops/FileSystem.h"
#include "platform/fileops/ProgressText.h"
#include "platform/trash/TrashLocations.h"
#include "platform/volumes/MountTable.h"

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace nsfile {
namespace {

using platform::ConflictChoice;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

// The order of the values matters: mkdir keeps the larger of two statuses, so a failure has to
// rank above success.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kCancelled = 3;

// A signal handler takes no argument of ours, so the flag to cancel reaches it through this
// pointer. It is null while no operation runs.
std::atomic<platform::CancelFlag*> g_interruptTarget{nullptr};

extern "C" void onInterrupt(int)
{
    // Loaded once into a local, so the null test and the call see the same pointer.
    if (platform::CancelFlag* flag = g_interruptTarget.load())
        flag->cancel();
}

// SIGINT cancels the running operation for the scope's lifetime.
class InterruptCancels {
public:
    explicit InterruptCancels(platform::CancelFlag& flag)
    {
        // Stored before the handler is installed, so that the first SIGINT the handler gets
        // already finds its flag.
        g_interruptTarget.store(&flag);
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptCancels()
    {
        ::sigaction(SIGINT, &m_previous, nullptr);
        // Cleared after the former handler is back, the reverse of the constructor's order: while
        // onInterrupt is installed, the pointer is set.
        g_interruptTarget.store(nullptr);
    }
    // A copy's destructor would put the old handler back and clear the target while the first
    // object still relies on both.
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    struct sigaction m_previous {};
};

void print(std::FILE* err, const QString& text)
{
    std::fprintf(err, "zavel-ns: %s\n", text.toLocal8Bit().constData());
}

// Absolute, with "." and ".." taken away lexically (a link is not resolved).
QByteArray absolute(const QByteArray& path)
{
    QByteArray full = path;
    // If the current folder can't be read, a relative path is taken from "/". In the folder
    // /home/u, "../x//y/." becomes "/home/u/../x//y/.", and the loop below reduces that to
    // /home/x/y.
    if (!path.startsWith('/')) {
        char cwd[4096];
        full = (::getcwd(cwd, sizeof cwd) ? QByteArray(cwd) : QByteArray("/")) + '/' + path;
    }
    QList<QByteArray> parts;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    // With no parts left this is "/". A trailing slash in the input is gone by now, so the last
    // part is a real name for baseName to find.
    return '/' + parts.join('/');
}

platform::TrashLocations trashLocations(const FileCommandEnvironment& environment)
{
    // A given home Trash is combined with the current mount table and the user's id; without one
    // the platform picks the locations for the user.
    if (environment.homeTrash.isEmpty())
        return platform::TrashLocations::forCurrentUser();
    return platform::TrashLocations(environment.homeTrash, platform::MountTable::read(), ::getuid());
}

// The Trash item a name means: its name in the Trash first, else the most
// recently deleted item that had that name (or that absolute path).
QByteArray findTrashItem(const QByteArray& name, const std::vector<platform::TrashEntry>& entries)
{
    // Points into `entries`, which stays unchanged for the whole search.
    const platform::TrashEntry* best = nullptr;
    for (const platform::TrashEntry& entry : entries) {
        // Returns at once, even when an earlier entry already matched by its original name:
        // "a.txt" means the item stored as a.txt, though another a.txt may have been deleted
        // later.
        if (entry.name == name)
            return entry.filePath();
        // The path comparison needs a slash in the name. Without that test a bare name would be
        // resolved against the current folder. "./a.txt" asks for exactly that.
        const bool matches = platform::filenames::baseName(entry.originalPath) == name
            || (name.contains('/') && entry.originalPath == absolute(name));
        // The comparison is strict, so of two matches with equal dates the one listed first stays.
        if (matches && (!best || entry.deletionDate > best->deletionDate))
            best = &entry;
    }
    return best ? best->filePath() : QByteArray();
}

int run(const platform::FileOperationRequest& request, ConflictChoice onConflict,
        const FileCommandEnvironment& environment)
{
    platform::PolicyInteraction policy;
    policy.onConflict = onConflict;
    policy.onError = platform::ErrorChoice::Skip;
    platform::FileOperationRunner runner(request);
    if (environment.fileSystem)
        runner.setFileSystem(environment.fileSystem);
    runner.setHomeTrash(environment.homeTrash);
    // Declared after the runner and so destroyed before it: the handler lets go of the flag while
    // the runner that supplied it still exists. It also stands ahead of start(), so that an early
    // SIGINT isn't missed.
    InterruptCancels interrupt(runner.cancelFlag());
    QElapsedTimer clock;
    clock.start();
    platform::ProgressMeter meter;
    const bool terminal = ::isatty(::fileno(environment.err));
    bool shown = false;
    runner.start(policy);
    const auto result = runner.wait([&] {
        // Operations that end within the delay print no progress. Once it has passed, each call of
        // this function writes one update.
        if (clock.elapsed() < environment.progressDelayMs)
            return;
        const auto progress = runner.progress();
        meter.sample(clock.elapsed(), progress.bytesDone);
        QString line = platform::progresstext::phaseText(progress);
        // Bytes are preferred, then item counts. In other phases, or while both totals are still
        // zero, the phase text stands alone.
        if (progress.phase == platform::FileOperationPhase::Working && progress.bytesTotal > 0) {
            line += QStringLiteral(": %1 из %2, %3").arg(platform::progresstext::size(progress.bytesDone),
                                                         platform::progresstext::size(progress.bytesTotal),
                                                         platform::progresstext::speed(meter.bytesPerSecond()));
            const QString left = platform::progresstext::timeLeft(meter.secondsLeft(progress.bytesDone, progress.bytesTotal));
            if (!left.isEmpty())
                line += QStringLiteral(", ") + left;
        } else if (progress.phase == platform::FileOperationPhase::Working && progress.itemsTotal > 0) {
            line += QStringLiteral(": %1 из %2").arg(progress.itemsDone).arg(progress.itemsTotal);
        }
        // On a terminal the line is redrawn in place: back to the first column, clear to the end,
        // write. In a file or pipe each update is a line of its own.
        std::fprintf(environment.err, terminal ? "\r\033[K%s" : "%s\n", line.toLocal8Bit().constData());
        std::fflush(environment.err);
        shown = true;
    }, 200);
    // Ends the redrawn progress line, so that the messages below don't run on from it.
    if (shown && terminal)
        std::fputc('\n', environment.err);
    for (const auto& problem : result.problems)
        print(environment.err, problem.message);
    switch (result.outcome) {
    case FileOperationOutcome::Done: return kDone;
    case FileOperationOutcome::Incomplete: return kFailed;
    case FileOperationOutcome::Cancelled:
        print(environment.err, QStringLiteral("отменено"));
        return kCancelled;
    }
    return kFailed;
}

int usage(std::FILE* err)
{
    print(err, QStringLiteral("использование: zavel-ns copy|move|link ИСТОЧНИК… ПАПКА | trash|delete ПУТЬ… | "
                              "restore ИМЯ… | mkdir ПУТЬ… [--conflict=replace|skip|keep-both|cancel]"));
    return kFailed;
}

} // namespace

// main also asks this, to choose between the raw byte path and the namespace engine. The list must
// agree with the branches of runFileCommand: a name added here without a branch there would be
// carried out as mkdir.
bool isFileCommand(const QString& command)
{
    static const QStringList commands = {QStringLiteral("copy"), QStringLiteral("move"), QStringLiteral("link"),
                                         QStringLiteral("trash"), QStringLiteral("delete"), QStringLiteral("restore"),
                                         QStringLiteral("mkdir")};
    return commands.contains(command);
}

int runFileCommand(const QStringList& args, const FileCommandEnvironment& environment)
{
    QList<QByteArray> raw;
    for (const QString& arg : args)
        raw.append(QFile::encodeName(arg));
    return runFileCommand(raw, environment);
}

int runFileCommand(const QList<QByteArray>& args, const FileCommandEnvironment& environment)
{
    std::FILE* err = environment.err;
    if (args.isEmpty() || !isFileCommand(QString::fromLatin1(args.first())))
        return usage(err);
    const QByteArray command = args.first();
    ConflictChoice onConflict = ConflictChoice::Skip;
    QList<QByteArray> operands;
    bool optionsEnded = false;
    for (const QByteArray& arg : args.mid(1)) {
        // After the first "--" the rest are operands, so a file called "--old" can be named. A
        // second "--" is an operand as well.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.startsWith("--conflict=")) {
            // Skips the 11 characters of "--conflict=". Options may stand between operands, and
            // the last value given wins.
            const QByteArray value = arg.mid(11);
            if (value == "replace") onConflict = ConflictChoice::Replace;
            else if (value == "skip") onConflict = ConflictChoice::Skip;
            else if (value == "keep-both") onConflict = ConflictChoice::KeepBoth;
            else if (value == "cancel") onConflict = ConflictChoice::Cancel;
            else return usage(err);
        } else if (!optionsEnded && arg.startsWith("--")) {
            // Two dashes mark an unknown option; an argument such as "-a" is taken as a path.
            return usage(err);
        } else {
            operands.append(arg);
        }
    }
    if (operands.isEmpty())
        return usage(err);

    platform::FileOperationRequest request;
    if (command == "copy" || command == "move" || command == "link") {
        if (operands.size() < 2)
            return usage(err);
        request.kind = command == "copy" ? FileOperationKind::Copy
                     : command == "move" ? FileOperationKind::Move
                                         : FileOperationKind::Link;
        // Takes the destination off the list, so what remains in `operands` is the sources.
        request.destination = absolute(operands.takeLast());
        struct stat info {};
        // stat follows links, so a link to a folder is accepted as the destination. The check
        // comes before anything is started.
        if (::stat(request.destination.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            print(err, QStringLiteral("«%1» не является папкой").arg(platform::filenames::displayName(request.destination)));
            return kFailed;
        }
        for (const QByteArray& source : operands)
            request.sources.append(absolute(source));
        return run(request, onConflict, environment);
    }
    if (command == "trash" || command == "delete") {
        request.kind = command == "trash" ? FileOperationKind::Trash : FileOperationKind::Delete;
        for (const QByteArray& source : operands)
            request.sources.append(absolute(source));
        return run(request, onConflict, environment);
    }
    if (command == "restore") {
        request.kind = FileOperationKind::Restore;
        // The Trash is listed once, and each name is looked up in that same list before the first
        // item is restored.
        const auto entries = platform::listTrash(trashLocations(environment).existing());
        bool missing = false;
        for (const QByteArray& name : operands) {
            const QByteArray item = findTrashItem(name, entries);
            if (item.isEmpty()) {
                print(err, QStringLiteral("в корзине нет «%1»").arg(platform::filenames::displayName(name)));
                missing = true;
            } else {
                request.sources.append(item);
            }
        }
        // No sources means that no name was found, so there is nothing to run, and `missing` turns
        // kDone into kFailed below. With some found, those are restored and the status is still
        // kFailed. A cancelled run keeps its own status.
        const int status = request.sources.isEmpty() ? kDone : run(request, onConflict, environment);
        return status == kDone && missing ? kFailed : status;
    }
    // mkdir: one new folder per operand, each in its own parent.
    int status = kDone;
    for (const QByteArray& path : operands) {
        const QByteArray full = absolute(path);
        request.kind = FileOperationKind::NewFolder;
        request.destination = platform::filenames::parentPath(full);
        request.newName = platform::filenames::baseName(full);
        // The request has room for one parent and one new name, hence a run per folder. Both are
        // overwritten in the next round.
        const int one = run(request, onConflict, environment);
        // A cancel ends the whole command; the remaining folders aren't tried.
        if (one == kCancelled)
            return one;
        // One failure sticks: statuses 0, 1, 0 end as 1.
        status = qMax(status, one);
    }
    return status;
}

} // namespace nsfile
