// The whole program on a big folder, printed beside the goals:
//  - opening a root of 100,000 entries (5,000 folders, 95,000 files) with
//    and without files in the tree: the real explorer is started headless
//    and measured until it stops using the processor;
//  - bursts of 10,000 creations and deletions in the open root and of
//    10,000 creations in an open sub-folder: processor time, the time until
//    both panes show the final state, the longest stall of the event loop
//    (the real main window, driven in a child process);
//  - the list alone showing the 100,000 entries.
// Usage: zavel-bench-explorer [--entries N] [--burst N] [--explorer PATH]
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

namespace {

struct Options {
    int entries = 100000;
    int burst = 10000;
    QString explorer = QStringLiteral(ZAVEL_EXPLORER_PATH);
};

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

void printOpen(const bench::OpenFigures& files, const bench::OpenFigures& folders)
{
    auto or_ = [](const bench::OpenFigures& f, const QString& text) { return f.ok ? text : QStringLiteral("failed"); };
    row("wall, start until idle", or_(files, seconds(files.wallSeconds)), or_(folders, seconds(folders.wallSeconds)),
        "<= 1.5 s (ShowFiles=1)");
    row("processor", or_(files, seconds(files.cpuSeconds)), or_(folders, seconds(folders.cpuSeconds)), "");
    row("peak memory", or_(files, QString::asprintf("%.1f MB", files.peakMegabytes)),
        or_(folders, QString::asprintf("%.1f MB", folders.peakMegabytes)), "<= 100 MB");
}

void printBurst(const QString& title, const QMap<QString, double>& files, const QMap<QString, double>& folders)
{
    std::printf("%s\n", qPrintable(title));
    auto text = [](const QMap<QString, double>& f, const QString& key, bool ms) {
        if (f.isEmpty() || f.value(QStringLiteral("complete")) != 1)
            return QStringLiteral("incomplete");
        return ms ? QString::asprintf("%.0f ms", f.value(key)) : seconds(f.value(key));
    };
    row("processor for the whole burst", text(files, QStringLiteral("cpu"), false),
        text(folders, QStringLiteral("cpu"), false), "<= 1 s");
    row("both panes show it, after the last change", text(files, QStringLiteral("shown"), false),
        text(folders, QStringLiteral("shown"), false), "<= 2 s");
    row("longest event-loop stall", text(files, QStringLiteral("stall"), true),
        text(folders, QStringLiteral("stall"), true), "<= 100 ms");
    row("  of it the window's own work", text(files, QStringLiteral("stallwork"), true),
        text(folders, QStringLiteral("stallwork"), true), "(the rest: waiting for a core)");
    row("(making the changes took)", text(files, QStringLiteral("change"), false),
        text(folders, QStringLiteral("change"), false), "");
}

int runDriver(const Options& options)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-explorer-XXXXXX"));
    const QString big = dir.path() + QStringLiteral("/big");
    const QString burst = dir.path() + QStringLiteral("/burst");
    const int folders = options.entries / 20;
    std::fprintf(stderr, "making %d entries in %s …\n", options.entries, qPrintable(big));
    bench::fillFolder(QFile::encodeName(big), folders, options.entries - folders);
    QDir().mkpath(burst + QStringLiteral("/Папка"));

    const auto config = [&](const QString& name, const QString& root, bool files) {
        const QString path = dir.path() + u'/' + name;
        bench::writeConfig(path, root, files);
        return path;
    };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", "1");

    std::fprintf(stderr, "opening the big root …\n");
    const auto openFiles = bench::measureUntilIdle(options.explorer, {QStringLiteral("--config"), config(QStringLiteral("open1.ini"), big, true)});
    const auto openFolders = bench::measureUntilIdle(options.explorer, {QStringLiteral("--config"), config(QStringLiteral("open0.ini"), big, false)});

    std::fprintf(stderr, "bursts …\n");
    const QString count = QString::number(options.burst);
    const QString burstFiles = runChild({QStringLiteral("--bursts"), config(QStringLiteral("burst1.ini"), burst, true), burst, count});
    const QString burstFolders = runChild({QStringLiteral("--bursts"), config(QStringLiteral("burst0.ini"), burst, false), burst, count});

    std::fprintf(stderr, "the list alone …\n");
    const auto populate = fieldsOf(runChild({QStringLiteral("--populate"), big}), QStringLiteral("populate"));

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
    printOpen(openFiles, openFolders);
    const QString n = QString::number(options.burst);
    printBurst(QStringLiteral("Burst of %1 creations in the open root").arg(n),
               fieldsOf(burstFiles, QStringLiteral("burst create")), fieldsOf(burstFolders, QStringLiteral("burst create")));
    printBurst(QStringLiteral("Burst of %1 deletions in the open root").arg(n),
               fieldsOf(burstFiles, QStringLiteral("burst delete")), fieldsOf(burstFolders, QStringLiteral("burst delete")));
    printBurst(QStringLiteral("Burst of %1 creations in an open, selected sub-folder").arg(n),
               fieldsOf(burstFiles, QStringLiteral("burst subfolder")),
               fieldsOf(burstFolders, QStringLiteral("burst subfolder")));
    std::printf("The list alone showing the %d entries (icon style, best of 3)\n", options.entries);
    row("wall", populate.isEmpty() ? QStringLiteral("failed") : seconds(populate.value(QStringLiteral("wall"))), QString(),
        "<= 1 s");
    row("processor", populate.isEmpty() ? QStringLiteral("failed") : seconds(populate.value(QStringLiteral("cpu"))),
        QString(), "");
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
    return bench::runListPopulate(args.value(2));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--bursts") == 0 || std::strcmp(argv[1], "--populate") == 0))
        return runChildMode(argc, argv);

    QCoreApplication application(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--entries")
            options.entries = args[i + 1].toInt();
        else if (args[i] == u"--burst")
            options.burst = args[i + 1].toInt();
        else if (args[i] == u"--explorer")
            options.explorer = args[i + 1];
    }
    return runDriver(options);
}
