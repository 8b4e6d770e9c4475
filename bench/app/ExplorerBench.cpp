// The whole program on a big folder, printed beside the goals:
//  - opening a root of 100,000 entries (5,000 folders, 95,000 files) with
//    and without files in the tree: the real explorer is started headless
//    and measured until it stops using the processor;
//  - bursts of 10,000 creations and deletions in the open root and of
//    10,000 creations in an open sub-folder: processor time, the time until
//    both panes show the final state, the longest stall of the event loop
//    (the real main window, driven in a child process);
//  - the list alone showing the 100,000 entries;
//  - how many times the root is read: while the window opens on the big
//    root, and during the burst of creations in the open root (the real
//    main window in a child process, the reads counted as the namespace
//    reports them, see RootReads);
//  - how the cost of opening grows: an empty root (what Qt, the fonts and
//    the libraries cost before any entry), 10,000, 100,000 and 300,000
//    entries, with the resident bytes each entry adds, and whether it grows
//    linearly or better.
// Usage: zavel-bench-explorer [--entries N] [--burst N] [--explorer PATH]
//                             [--open-only] [--no-scaling] [--help]
// Goals are printed beside the figures; none is asserted.
#include "app/MainForm.h"
#include "bench/app/BenchWorld.h"
#include "bench/app/BurstRun.h"
#include "bench/app/OpenMeter.h"
#include "platform/core/Application.h"
#include "shell/ShellGlobals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct Options {
    int entries = 100000;
    int burst = 10000;
    QString explorer = QStringLiteral(ZAVEL_EXPLORER_PATH);
    bool openOnly = false; // no bursts, no list alone
    bool scaling = true;
};

// The goals, printed beside the figures.
constexpr const char* kOpenWallGoal = "<= 0.55 s, stretch <= 0.3 s (ShowFiles=1)";
constexpr const char* kOpenMemoryGoal = "<= 55 MB (ShowFiles=1)";
constexpr const char* kCreationCpuGoal = "<= 0.15 s";
constexpr const char* kOpenReadsGoal = "1";
constexpr const char* kBurstReadsGoal = "0";
constexpr const char* kScalingGoal = "linear or better";
constexpr const char* kOtherBurstCpuGoal = "<= 1 s";
constexpr const char* kStallGoal = "<= 50 ms";

constexpr const char* kUsage =
    "Usage: zavel-bench-explorer [--entries N] [--burst N] [--explorer PATH] [--open-only] [--no-scaling]\n"
    "The whole program on a big root, each figure beside its goal (goals are never asserted):\n"
    "  opening a root of N entries (default 100,000; 1 in 20 a folder) with and without files in the tree:\n"
    "    wall until idle, processor, peak memory, and full reads of the root while opening;\n"
    "  bursts of N changes (default 10,000): creations and deletions in the open root, creations in an\n"
    "    open sub-folder: processor, time until both panes show them, longest stall, full reads of the root;\n"
    "  the list alone showing the N entries;\n"
    "  how opening grows: an empty root, 10,000, 100,000 and 300,000 entries (--no-scaling: not run).\n"
    "  --open-only: no bursts, no list alone. --explorer PATH: the zavel-explorer to open with.\n"
    "A full read is an enumeration of the root started by any pane or service (the namespace reports\n"
    "each start; every reader reads to the end unless superseded).\n";

// Sizes of the roots the growth of the opening cost is measured on,
// besides the main one.
constexpr int kScalingEntries[] = {0, 10000, 100000, 300000};

// "key=value" fields of the child's line that starts with `prefix`.
QMap<QString, double> fieldsOf(const QString& output, const QString& prefix)
{
    QMap<QString, double> fields;
    for (const QString& line : output.split(u'\n')) {
        if (!line.startsWith(prefix + u' '))
            continue;
        for (const QString& word : line.mid(prefix.size() + 1).split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype eq = word.indexOf(u'=');
            if (eq > 0)
                fields.insert(word.left(eq), word.mid(eq + 1).toDouble());
        }
    }
    return fields;
}

QString runChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return QString::fromUtf8(child.readAllStandardOutput());
}

QString seconds(double value) { return QString::asprintf("%.2f s", value); }

void row(const char* what, const QString& files, const QString& folders, const char* goal)
{
    std::printf("  %-44s %-14s %-14s %s\n", what, qPrintable(files), qPrintable(folders), goal);
}

QString orFailed(const bench::OpenFigures& f, const QString& text) { return f.ok ? text : QStringLiteral("failed"); }
QString megabytes(const bench::OpenFigures& f) { return orFailed(f, QString::asprintf("%.1f MB", f.peakMegabytes)); }

// Opening a root with and without files in the tree.
struct OpenPair {
    bench::OpenFigures files;
    bench::OpenFigures folders;
};

void printOpen(const OpenPair& open, bool withGoals)
{
    row("wall, start until idle", orFailed(open.files, seconds(open.files.wallSeconds)),
        orFailed(open.folders, seconds(open.folders.wallSeconds)), withGoals ? kOpenWallGoal : "");
    row("processor", orFailed(open.files, seconds(open.files.cpuSeconds)),
        orFailed(open.folders, seconds(open.folders.cpuSeconds)), "");
    row("peak memory", megabytes(open.files), megabytes(open.folders), withGoals ? kOpenMemoryGoal : "");
}

// Per entry: what the peak grew by from the empty root's.
QString bytesPerEntry(const bench::OpenFigures& f, const bench::OpenFigures& empty, int entries)
{
    if (!f.ok || !empty.ok || entries <= 0)
        return QStringLiteral("-");
    return QString::asprintf("%.0f B", (f.peakMegabytes - empty.peakMegabytes) * 1048576.0 / entries);
}

// How a figure grew from one root to a bigger one, over the empty root's
// (what opening costs before any entry): "x9.4" for 10 times the entries.
QString growth(double smaller, double bigger, double empty)
{
    const double from = smaller - empty;
    const double to = bigger - empty;
    if (from <= 0)
        return QStringLiteral("-");
    return QString::asprintf("x%.1f", to / from);
}

// The growth from 10,000 to 100,000 and to 300,000 entries, beside the
// growth of the entries (x10, x3): linear or better when no larger.
void printGrowth(const std::map<int, OpenPair>& opened)
{
    const auto at = [&](int entries) { return opened.find(entries); };
    const auto empty = at(0);
    const auto small = at(10000);
    const auto middle = at(100000);
    const auto big = at(300000);
    if (empty == opened.end() || small == opened.end() || middle == opened.end() || big == opened.end())
        return;
    const auto text = [&](bool files, double bench::OpenFigures::*figure) {
        const auto pick = [files](const OpenPair& pair) -> const bench::OpenFigures& { return files ? pair.files : pair.folders; };
        const bench::OpenFigures& e = pick(empty->second);
        const bench::OpenFigures& s = pick(small->second);
        const bench::OpenFigures& m = pick(middle->second);
        const bench::OpenFigures& b = pick(big->second);
        if (!e.ok || !s.ok || !m.ok || !b.ok)
            return QStringLiteral("failed");
        return growth(s.*figure, m.*figure, e.*figure) + u' ' + growth(m.*figure, b.*figure, e.*figure);
    };
    std::printf("  growth 10,000 -> 100,000 -> 300,000 entries (x10, x3), over the empty root\n");
    row("  wall", text(true, &bench::OpenFigures::wallSeconds), text(false, &bench::OpenFigures::wallSeconds), kScalingGoal);
    row("  processor", text(true, &bench::OpenFigures::cpuSeconds), text(false, &bench::OpenFigures::cpuSeconds),
        kScalingGoal);
    row("  peak memory", text(true, &bench::OpenFigures::peakMegabytes),
        text(false, &bench::OpenFigures::peakMegabytes), kScalingGoal);
}

void printScaling(const std::map<int, OpenPair>& opened)
{
    std::printf("How the cost of opening grows (folders are 1 in 20 entries)\n");
    const auto emptyRoot = opened.find(0);
    for (const auto& [entries, open] : opened) {
        if (entries == 0) {
            std::printf("  an empty root (Qt, fonts, libraries: no entry)\n");
        } else {
            std::printf("  %d entries\n", entries);
        }
        const char* indent = "    ";
        std::printf("%s", indent);
        row("wall, start until idle", orFailed(open.files, seconds(open.files.wallSeconds)),
            orFailed(open.folders, seconds(open.folders.wallSeconds)), "");
        std::printf("%s", indent);
        row("processor", orFailed(open.files, seconds(open.files.cpuSeconds)),
            orFailed(open.folders, seconds(open.folders.cpuSeconds)), "");
        std::printf("%s", indent);
        row("peak memory", megabytes(open.files), megabytes(open.folders), "");
        if (entries > 0 && emptyRoot != opened.end()) {
            std::printf("%s", indent);
            row("resident bytes per entry (over the empty root)",
                bytesPerEntry(open.files, emptyRoot->second.files, entries),
                bytesPerEntry(open.folders, emptyRoot->second.folders, entries), "");
        }
    }
    printGrowth(opened);
}

void printBurst(const QString& title, const QMap<QString, double>& files, const QMap<QString, double>& folders,
                const char* cpuGoal, const char* readsGoal = nullptr)
{
    std::printf("%s\n", qPrintable(title));
    auto text = [](const QMap<QString, double>& f, const QString& key, bool ms) {
        if (f.isEmpty() || f.value(QStringLiteral("complete")) != 1)
            return QStringLiteral("incomplete");
        return ms ? QString::asprintf("%.0f ms", f.value(key)) : seconds(f.value(key));
    };
    row("processor for the whole burst", text(files, QStringLiteral("cpu"), false),
        text(folders, QStringLiteral("cpu"), false), cpuGoal);
    row("both panes show it, after the last change", text(files, QStringLiteral("shown"), false),
        text(folders, QStringLiteral("shown"), false), "<= 2 s");
    row("longest event-loop stall", text(files, QStringLiteral("stall"), true),
        text(folders, QStringLiteral("stall"), true), kStallGoal);
    row("  of it the window's own work", text(files, QStringLiteral("stallwork"), true),
        text(folders, QStringLiteral("stallwork"), true), "(the rest: waiting for a core)");
    row("(making the changes took)", text(files, QStringLiteral("change"), false),
        text(folders, QStringLiteral("change"), false), "");
    if (readsGoal) {
        auto reads = [](const QMap<QString, double>& f) {
            if (f.isEmpty() || !f.contains(QStringLiteral("reads")) || f.value(QStringLiteral("reads")) < 0)
                return QStringLiteral("not counted");
            return QString::number(f.value(QStringLiteral("reads")));
        };
        row("full reads of the root (most of 3 runs)", reads(files), reads(folders), readsGoal);
    }
}

// A root of `entries` entries (one in 20 a folder) in `dir`, opened with and
// without files in the tree.
OpenPair openRoot(const Options& options, const QString& dir, int entries)
{
    const QString root = dir + QStringLiteral("/root-%1").arg(entries);
    const int folders = entries / 20;
    std::fprintf(stderr, "making %d entries in %s …\n", entries, qPrintable(root));
    bench::fillFolder(QFile::encodeName(root), folders, entries - folders);
    const auto open = [&](bool files) {
        const QString config = dir + QStringLiteral("/open-%1-%2.ini").arg(entries).arg(files ? 1 : 0);
        bench::writeConfig(config, root, files);
        return bench::measureUntilIdle(options.explorer, {QStringLiteral("--config"), config});
    };
    std::fprintf(stderr, "opening it …\n");
    OpenPair pair;
    pair.files = open(true);
    pair.folders = open(false);
    return pair;
}

int runDriver(const Options& options)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-explorer-XXXXXX"));
    const QString burst = dir.path() + QStringLiteral("/burst");
    const QString big = dir.path() + QStringLiteral("/root-%1").arg(options.entries);
    const int folders = options.entries / 20;
    QDir().mkpath(burst + QStringLiteral("/Папка"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", "1");

    std::map<int, OpenPair> opened;
    opened[options.entries] = openRoot(options, dir.path(), options.entries);
    if (options.scaling) {
        for (int entries : kScalingEntries) {
            if (!opened.count(entries))
                opened[entries] = openRoot(options, dir.path(), entries);
        }
    }

    // The reads of the big root while the real window opens on it.
    std::fprintf(stderr, "reads at opening …\n");
    const auto openReads = [&](bool files) {
        const QString config = dir.path() + QStringLiteral("/reads-%1.ini").arg(files ? 1 : 0);
        bench::writeConfig(config, big, files);
        return fieldsOf(runChild({QStringLiteral("--open-reads"), config, big, QString::number(options.entries)}),
                        QStringLiteral("open"));
    };
    const QMap<QString, double> readsFiles = openReads(true);
    const QMap<QString, double> readsFolders = openReads(false);

    QString burstFiles;
    QString burstFolders;
    QMap<QString, double> populate;
    if (!options.openOnly) {
        const auto config = [&](const QString& name, bool files) {
            const QString path = dir.path() + u'/' + name;
            bench::writeConfig(path, burst, files);
            return path;
        };
        std::fprintf(stderr, "bursts …\n");
        const QString count = QString::number(options.burst);
        burstFiles = runChild({QStringLiteral("--bursts"), config(QStringLiteral("burst1.ini"), true), burst, count});
        burstFolders = runChild({QStringLiteral("--bursts"), config(QStringLiteral("burst0.ini"), false), burst, count});
        std::fprintf(stderr, "the list alone …\n");
        populate = fieldsOf(runChild({QStringLiteral("--populate"), big}), QStringLiteral("populate"));
    }

    std::printf("\nZavel Explorer, whole program (%d cores, %s build)\n", QThread::idealThreadCount(),
#ifdef NDEBUG
                "release"
#else
                "debug"
#endif
    );
    std::printf("  %-44s %-14s %-14s %s\n", "", "ShowFiles=1", "ShowFiles=0", "goal");
    std::printf("Opening a root of %d entries (%d folders, %d files)\n", options.entries, folders,
                options.entries - folders);
    printOpen(opened[options.entries], options.entries == 100000);
    const auto reads = [](const QMap<QString, double>& f) {
        return f.value(QStringLiteral("complete")) == 1 ? QString::number(f.value(QStringLiteral("reads")))
                                                         : QStringLiteral("failed");
    };
    row("full reads of the root while opening", reads(readsFiles), reads(readsFolders), kOpenReadsGoal);
    if (!options.openOnly) {
        const QString n = QString::number(options.burst);
        printBurst(QStringLiteral("Burst of %1 creations in the open root").arg(n),
                   fieldsOf(burstFiles, QStringLiteral("burst create")),
                   fieldsOf(burstFolders, QStringLiteral("burst create")), kCreationCpuGoal, kBurstReadsGoal);
        printBurst(QStringLiteral("Burst of %1 deletions in the open root").arg(n),
                   fieldsOf(burstFiles, QStringLiteral("burst delete")),
                   fieldsOf(burstFolders, QStringLiteral("burst delete")), kOtherBurstCpuGoal);
        printBurst(QStringLiteral("Burst of %1 creations in an open, selected sub-folder").arg(n),
                   fieldsOf(burstFiles, QStringLiteral("burst subfolder")),
                   fieldsOf(burstFolders, QStringLiteral("burst subfolder")), kCreationCpuGoal);
        std::printf("The list alone showing the %d entries (icon style, best of 3)\n", options.entries);
        row("wall", populate.isEmpty() ? QStringLiteral("failed") : seconds(populate.value(QStringLiteral("wall"))),
            QString(), "<= 1 s");
        row("processor", populate.isEmpty() ? QStringLiteral("failed") : seconds(populate.value(QStringLiteral("cpu"))),
            QString(), "");
    }
    if (options.scaling)
        printScaling(opened);
    return 0;
}

// Times every event the application hands out (not those handed out
// inside another): with ZAVEL_BENCH_SLOW_STEPS=ms set, the steps that took
// longer go to standard error, to see what a stall was made of.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv)
        : QApplication(argc, argv)
        , m_reportMs(qEnvironmentVariableIntValue("ZAVEL_BENCH_SLOW_STEPS"))
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_reportMs <= 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        QByteArray what = receiver->metaObject()->className();
        if (receiver->parent()) // a timer says little; its owner says more
            what += QByteArray(" of ") + receiver->parent()->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (clock.elapsed() >= m_reportMs)
            std::fprintf(stderr, "slow step: %lld ms, %s, event %d\n", clock.elapsed(), what.constData(), type);
        return result;
    }

private:
    int m_reportMs;
    int m_depth = 0;
};

// The child modes run the real window (or the list) in this process.
int runChildMode(int argc, char** argv)
{
    const ShellEngine engine;
    TimedApplication application(argc, argv);
    if (!engine.started())
        return 2;
    platform::Application app;
    app.setTitle(QStringLiteral("Zavel Explorer"));
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == u"--bursts")
        return bench::runBurstScenarios(args.value(2), args.value(3), args.value(4).toInt());
    if (args.value(1) == u"--open-reads")
        return bench::runOpenReads(args.value(2), args.value(3), args.value(4).toInt());
    return bench::runListPopulate(args.value(2));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1
        && (std::strcmp(argv[1], "--bursts") == 0 || std::strcmp(argv[1], "--populate") == 0
            || std::strcmp(argv[1], "--open-reads") == 0))
        return runChildMode(argc, argv);
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", kUsage);
        return 0;
    }

    QCoreApplication application(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--open-only")
            options.openOnly = true;
        else if (args[i] == u"--no-scaling")
            options.scaling = false;
        else if (i + 1 >= args.size())
            break;
        else if (args[i] == u"--entries")
            options.entries = args[++i].toInt();
        else if (args[i] == u"--burst")
            options.burst = args[++i].toInt();
        else if (args[i] == u"--explorer")
            options.explorer = args[++i];
    }
    return runDriver(options);
}
