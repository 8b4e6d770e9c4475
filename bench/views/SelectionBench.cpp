// One checkbox click in big selections: ticking the last unticked file of
// a folder of 10,000 files (the folder's entry replaces 9,999 others), and
// of a tree of 100,000 items (100 folders of 1,000 files, all others
// ticked), as a view's click does it: tick, find the completed folder,
// tick that. Then the state questions a view asks when it redraws.
#include "views/link/ZibSelectionList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder puts the files straight into root (root/f0), several put them one level down
// (root/d0/f0). With one, the second mkdir finds root already there and changes nothing. The
// caller must keep dir alive while it uses the tree, as its destructor removes it.
QByteArray makeTree(QTemporaryDir& dir, int folders, int filesPerFolder)
{
    const QByteArray base = QFile::encodeName(dir.path()) + "/root";
    ::mkdir(base.constData(), 0755);
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = folders == 1 ? base : base + "/d" + QByteArray::number(f);
        ::mkdir(folder.constData(), 0755);
        for (int i = 0; i < filesPerFolder; ++i)
            ::close(::open((folder + "/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644));
    }
    return base;
}

// The tick comes first because the search has to see it; an empty answer means there is no folder
// to tick as well.
void click(TZibSelectionList& list, const QByteArray& path)
{
    list.CheckPath(path);
    const QByteArray complete = list.FindFullyChecked(path);
    if (!complete.isEmpty())
        list.CheckPath(complete);
}

// Builds the paths exactly as makeTree does, and last must be spelled the same way: the comparison
// is by bytes, and a path that matches none would leave no file out.
void tickAllBut(TZibSelectionList& list, const QByteArray& base, int folders, int files, const QByteArray& last)
{
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = folders == 1 ? base : base + "/d" + QByteArray::number(f);
        for (int i = 0; i < files; ++i) {
            const QByteArray path = folder + "/f" + QByteArray::number(i);
            if (path != last)
                list.CheckPath(path);
        }
    }
}

void BM_LastClick(benchmark::State& state)
{
    const int folders = static_cast<int>(state.range(0));
    const int files = static_cast<int>(state.range(1));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    const QByteArray base = makeTree(dir, folders, files);
    const QByteArray last = (folders == 1 ? base : base + "/d0") + "/f0";
    // The click changes the list, so each iteration needs a fresh one; filling it ticks 9,999 or
    // 99,999 paths and is kept out of the timing.
    for (auto _ : state) {
        state.PauseTiming();
        TZibSelectionList list(nullptr);
        tickAllBut(list, base, folders, files, last);
        state.ResumeTiming();
        click(list, last);
        benchmark::DoNotOptimize(list.RawPaths().size());
    }
    state.counters["items"] = double(folders) * files;
}
// Without a fixed count the library would choose one from the timed part alone, and repeat the
// long untimed setup many times over for a short click.
BENCHMARK(BM_LastClick)->Args({1, 10000})->Args({100, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatesOfAFolder(benchmark::State& state)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    const QByteArray base = makeTree(dir, 1, 10000);
    TZibSelectionList list(nullptr);
    tickAllBut(list, base, 1, 10000, base + "/f0");
    // One list serves all iterations, as the loop only asks for states. Building each path is part
    // of the measured time.
    for (auto _ : state) {
        int checked = 0;
        for (int i = 0; i < 10000; ++i)
            checked += list.GetPathState(base + "/f" + QByteArray::number(i)) == cstChecked;
        benchmark::DoNotOptimize(checked);
    }
    state.counters["states/s"] = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatesOfAFolder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
