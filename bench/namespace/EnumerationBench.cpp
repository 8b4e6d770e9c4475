// Enumerating a folder of 100,000 entries through the engine (NextObject,
// as the views do) against a bare readdir loop over the same folder; prints
// the ratio of the two.
#include "shell/ShellScout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kEntries = 100000;

// The statics are initialised in order on the first call, so the folder is filled before its path
// is handed out. QTemporaryDir removes the folder when the program exits.
const QString& bigFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    static const bool filled = [] {
        const QByteArray base = QFile::encodeName(dir.path());
        // Every tenth entry is a folder without a suffix, the rest are empty files: entry-0 is a
        // folder, entry-1.txt a file, which makes 10,000 folders and 90,000 files.
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray name = base + "/entry-" + QByteArray::number(i) + (i % 10 == 0 ? "" : ".txt");
            if (i % 10 == 0)
                ::mkdir(name.constData(), 0755);
            else
                ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
        }
        return true;
    }();
    (void)filled;
    static const QString path = dir.path();
    return path;
}

long bareReaddir()
{
    long count = 0;
    DIR* dir = ::opendir(QFile::encodeName(bigFolder()).constData());
    // The dot test leaves out . and .., which readdir also returns; no name made above starts with
    // a dot.
    while (const dirent* e = ::readdir(dir))
        count += e->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// Each run makes a new scout, so its construction and SetFolder are part of the measured time, as
// opendir is for the bare loop.
long engineEnumeration()
{
    TShellScout scout;
    scout.SetFolder(bigFolder());
    long count = 0;
    while (scout.NextObject())
        ++count;
    return count;
}

void BM_BareReaddir(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareReaddir());
}
BENCHMARK(BM_BareReaddir)->Unit(benchmark::kMillisecond);

void BM_NextObject(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engineEnumeration());
}
BENCHMARK(BM_NextObject)->Unit(benchmark::kMillisecond);

// Returns seconds. The shortest run is kept because other work on the machine tends to lengthen a
// run.
template <typename F>
double bestOf(int runs, F&& f)
{
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const ShellEngine engine;
    QCoreApplication app(argc, argv);
    bigFolder(); // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Timed apart from the benchmark runs above, to get two plain numbers to divide: 20 ms bare
    // and 50 ms through the scout print as ratio 2.50.
    const double bare = bestOf(5, bareReaddir);
    const double scout = bestOf(5, engineEnumeration);
    std::printf("%d entries: readdir %.1f ms, NextObject %.1f ms, ratio %.2f\n", kEntries, bare * 1000,
                scout * 1000, scout / bare);
    return 0;
}
