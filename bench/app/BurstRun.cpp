/*
 * Measures how the main window keeps up while files appear and vanish in a folder it shows, and
 * prints one line of figures per scenario. runBurstScenarios opens the window, waits in settle
 * until it shows the expected content, then calls runBurst for each round and reduces the rounds
 * with medianOf. runBurst makes the changes on a worker thread while the calling thread runs the
 * event loop, where a probe timer samples delays and CPU time and checks the widgets. Two further
 * runs count the root's reads on opening and time the filling of a list on its own.
 */
#include "bench/app/BurstRun.h"

#include "app/MainForm.h"
#include "bench/app/BenchWorld.h"
#include "bench/app/RootReads.h"
#include "shell/ShellGlobals.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace bench {
namespace {

constexpr int kProbeMs = 5;
constexpr qint64 kQuietMs = 1000;
// Quiet means less than 0.03 s of CPU time used by the process in about one second, some 3% of one
// core.
constexpr double kQuietCpuSeconds = 0.03;
constexpr qint64 kBurstTimeoutMs = 60000;

// User and system time of the whole process, all threads together. The worker's share is in it
// too, which is why runBurst subtracts that.
double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the calling thread alone, so it has to be called on the thread being measured.
double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Items of the list other than the parent-folder item.
int listedObjects(const TZibShellList& list)
{
    int count = list.count();
    if (count > 0) {
        const auto* first = list.item(0)->dataAs<TZibShellListItem>();
        if (first && first->IsParentItem)
            --count;
    }
    return count;
}

// Looks at direct children and returns the first match. A null node gives null, so the result of a
// failed lookup can be passed in.
platform::TreeNode* childNamed(const platform::TreeNode* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (node->child(i)->text() == text)
            return node->child(i);
    }
    return nullptr;
}

// Each burst runs this many times; the figures printed are the medians,
// but for the longest stall, which is the longest of all runs.
constexpr int kRounds = 3;

// Takes its own copy, since sorting would reorder the caller's rounds. The list must not be empty;
// with three rounds the middle is index 1.
double medianBy(std::vector<BurstFigures> runs, double BurstFigures::*field)
{
    std::sort(runs.begin(), runs.end(), [field](const BurstFigures& a, const BurstFigures& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}

BurstFigures medianOf(const std::vector<BurstFigures>& runs)
{
    BurstFigures median;
    // One round that timed out makes the whole figure incomplete.
    median.complete = std::all_of(runs.begin(), runs.end(), [](const BurstFigures& f) { return f.complete; });
    for (double BurstFigures::*field : {&BurstFigures::cpuSeconds, &BurstFigures::shownSeconds, &BurstFigures::changeSeconds})
        median.*field = medianBy(runs, field);
    // The longest stall is the longest of all runs, with its own share of work.
    const auto longest = std::max_element(runs.begin(), runs.end(), [](const BurstFigures& a, const BurstFigures& b) {
        return a.longestStallMs < b.longestStallMs;
    });
    // Both stall values come from the same round, so that the work can be set against the delay it
    // belongs to.
    median.longestStallMs = longest->longestStallMs;
    median.stallWorkMs = longest->stallWorkMs;
    // Reads of the root: the most of any run (a burst should cause none).
    median.rootReads = std::max_element(runs.begin(), runs.end(), [](const BurstFigures& a, const BurstFigures& b) {
                           return a.rootReads < b.rootReads;
                       })->rootReads;
    return median;
}

void printBurst(const char* name, const BurstFigures& f)
{
    std::printf("burst %s complete=%d cpu=%.3f shown=%.3f stall=%.1f stallwork=%.1f change=%.3f reads=%d\n", name,
                f.complete ? 1 : 0, f.cpuSeconds, f.shownSeconds, f.longestStallMs, f.stallWorkMs, f.changeSeconds,
                f.rootReads);
    std::fflush(stdout);
}

} // namespace

// Runs the event loop until `ready` has held once and kQuietMs more have passed, or until the
// timeout. After its first success `ready` isn't asked again: true at 300 ms ends the wait at
// about 1300 ms. The result tells whether it was ever true.
bool settle(const std::function<bool()>& ready, int timeoutSeconds)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    qint64 readyAt = -1;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        if (readyAt < 0 && ready())
            readyAt = now;
        if ((readyAt >= 0 && now - readyAt >= kQuietMs) || now > timeoutSeconds * 1000)
            loop.quit();
    });
    check.start();
    loop.exec();
    return readyAt >= 0;
}

BurstFigures runBurst(const std::function<void()>& makeChanges, const std::function<bool()>& shown)
{
    BurstFigures figures;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processCpuSeconds();

    // `changed` is set last in the worker, so a probe that sees it true also sees the final
    // changedAtMs.
    std::atomic<bool> changed{false};
    std::atomic<qint64> changedAtMs{0};
    double changeCpu = 0;
    std::thread worker([&] {
        makeChanges();
        // The thread is new and its CPU clock began at zero, so this reading is the cost of making
        // the changes.
        changeCpu = threadCpuSeconds();
        changedAtMs = clock.elapsed();
        changed = true;
    });

    struct CpuSample {
        qint64 ms;
        double cpu;
    };
    // Samples of about the last second, oldest first, for judging whether the process has gone
    // quiet.
    std::deque<CpuSample> lastSecond;
    qint64 previousTick = 0;
    double previousTickCpu = threadCpuSeconds();
    qint64 shownAt = -1;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        const double tickCpu = threadCpuSeconds();
        // A late tick means the event loop was held up. Ticks at 100 and 180 ms give a stall of
        // 80; if the thread used 60 ms of CPU time between them, the other 20 went by without it
        // running. The normal probe interval is part of the figure.
        if (static_cast<double>(now - previousTick) > figures.longestStallMs) {
            figures.longestStallMs = static_cast<double>(now - previousTick);
            figures.stallWorkMs = (tickCpu - previousTickCpu) * 1000.0;
        }
        previousTick = now;
        previousTickCpu = tickCpu;
        // Asked after the changes are finished, so a state passed through midway doesn't count as
        // the result. The first success fixes the time.
        if (changed && shownAt < 0 && shown())
            shownAt = now;
        const double cpu = processCpuSeconds();
        lastSecond.push_back({now, cpu});
        // The sample just added has age zero, so the queue can't run empty here and front() stays
        // valid.
        while (now - lastSecond.front().ms > kQuietMs)
            lastSecond.pop_front();
        // The window must span at least 990 ms, a second less two probe intervals. Without this
        // the few samples at the start would pass as quiet.
        const bool quiet = now - lastSecond.front().ms >= kQuietMs - 2 * kProbeMs
            && cpu - lastSecond.front().cpu < kQuietCpuSeconds;
        if ((shownAt >= 0 && quiet) || now > kBurstTimeoutMs)
            loop.quit();
    });
    probe.start();
    loop.exec();
    // The loop can end by timeout while the worker is still busy. changeCpu is a plain variable
    // and may be read only after this join.
    worker.join();

    // shownAt is still -1 after a timeout, so `complete` tells whether shownSeconds means
    // anything. Changes finished at 400 ms and shown at 650 give 0.25.
    figures.complete = shownAt >= 0;
    figures.changeSeconds = static_cast<double>(changedAtMs) / 1000.0;
    figures.shownSeconds = static_cast<double>(shownAt - changedAtMs) / 1000.0;
    // The quiet second at the end is the probe's own ticking; it is counted.
    figures.cpuSeconds = processCpuSeconds() - cpuBefore - changeCpu;
    return figures;
}

int runOpenReads(const QString& configPath, const QString& root, int entries)
{
    // Made before the window, so that the reads caused by opening it fall within its lifetime.
    const RootReads reads(*ShellEngine::current(), QFile::encodeName(root));
    TMainForm form(configPath);
    form.resize(1000, 700);
    form.show();
    TZibShellTree& tree = *form.ShellTree;
    TZibShellList& list = *form.ShellList;
    const bool shown = settle([&] {
        platform::TreeNode* top = tree.firstNode();
        return top && top->isExpanded() && listedObjects(list) == entries;
    });
    std::printf("open complete=%d reads=%d\n", shown ? 1 : 0, reads.count());
    return shown ? 0 : 1;
}

int runBurstScenarios(const QString& configPath, const QString& root, int count)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    const RootReads reads(*ShellEngine::current(), rootBytes);
    // A burst with the reads of the root it started.
    const auto counted = [&](const std::function<void()>& makeChanges, const std::function<bool()>& shown) {
        // The counter runs on across bursts, so the reads of one burst are the difference around
        // it.
        const int before = reads.count();
        BurstFigures figures = runBurst(makeChanges, shown);
        figures.rootReads = reads.count() - before;
        return figures;
    };
    TMainForm form(configPath);
    form.resize(1000, 700);
    form.show();
    TZibShellTree& tree = *form.ShellTree;
    TZibShellList& list = *form.ShellList;
    const bool filesInTree = form.ShowFilesOn;
    const QString sub = QStringLiteral("Папка");

    auto rootNode = [&] { return tree.firstNode(); };
    auto opened = [&] {
        // The root is expected to hold just this one sub-folder at the start, hence one listed
        // object.
        return rootNode() && rootNode()->isExpanded() && childNamed(rootNode(), sub) && listedObjects(list) == 1;
    };
    if (!settle(opened)) {
        std::fprintf(stderr, "the window did not open on %s\n", qPrintable(root));
        return 1;
    }
    // The tree shows the files too only with ShowFiles=1; the sub-folder is always there.
    const int treeWith = filesInTree ? count + 1 : 1;
    std::vector<BurstFigures> creations;
    std::vector<BurstFigures> deletions;
    for (int round = 0; round < kRounds; ++round) {
        // Creating and deleting take turns, so each round begins with the root holding the
        // sub-folder alone.
        creations.push_back(counted([&] { createFiles(rootBytes, count); }, [&] {
            return rootNode()->childCount() == treeWith && listedObjects(list) == count + 1;
        }));
        deletions.push_back(counted([&] { removeFiles(rootBytes, count); },
                                     [&] { return rootNode()->childCount() == 1 && listedObjects(list) == 1; }));
    }
    printBurst("create", medianOf(creations));
    printBurst("delete", medianOf(deletions));

    platform::TreeNode* subNode = childNamed(rootNode(), sub);
    tree.setSelected(subNode);
    tree.expand(*subNode);
    const QString subPath = tree.GetNodePath(subNode);
    // Both end in '/' or neither: compare without it.
    const auto bare = [](QString path) { return path.endsWith(u'/') ? path.chopped(1) : path; };
    // Waits until the list has reached the sub-folder and its node is expanded; the conditions
    // below count the contents of both.
    if (!settle([&] { return bare(list.Path()) == bare(subPath) && subNode->isExpanded(); })) {
        std::fprintf(stderr, "the list did not follow the tree into %s\n", qPrintable(subPath));
        return 1;
    }
    const QByteArray subBytes = QFile::encodeName(subPath);
    const int subWith = filesInTree ? count : 0;
    std::vector<BurstFigures> subCreations;
    for (int round = 0; round < kRounds; ++round) {
        subCreations.push_back(counted([&] { createFiles(subBytes, count); }, [&] {
            // Looked up again at each check instead of keeping subNode across the changes.
            platform::TreeNode* node = childNamed(rootNode(), sub);
            return node && node->childCount() == subWith && listedObjects(list) == count;
        }));
        // Clears up outside the measurement and on this thread. The wait lets the list empty, so
        // that the next round doesn't start with old items.
        removeFiles(subBytes, count);
        settle([&] { return listedObjects(list) == 0; });
    }
    printBurst("subfolder", medianOf(subCreations));
    return 0;
}

int runListPopulate(const QString& folder)
{
    double bestWall = 1e9;
    double bestCpu = 1e9;
    int items = 0;
    // The best of three runs is reported, as the one least disturbed by other work. Each run gets
    // a new list, so none profits from items already loaded.
    for (int run = 0; run < 3; ++run) {
        TZibShellList list;
        list.SetViewStyle(vsIcon); // as the main window shows it
        list.resize(800, 600);
        list.show();
        // Handles the events of showing the empty list before the clock starts.
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuSeconds();
        list.SetPath(folder);
        list.grab(); // lay out and draw what is visible
        bestWall = std::min(bestWall, static_cast<double>(clock.nsecsElapsed()) / 1e9);
        bestCpu = std::min(bestCpu, threadCpuSeconds() - cpuBefore);
        // Taken straight from the list, so a parent-folder item counts here, unlike in
        // listedObjects.
        items = list.count();
    }
    std::printf("populate items=%d wall=%.3f cpu=%.3f\n", items, bestWall, bestCpu);
    return 0;
}

} // namespace bench
