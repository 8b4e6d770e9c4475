// The details texts (every column) of all items of a 10,000-file folder,
// as the list view asks for them in the report style; and the same through
// the default columns, where the find data is fetched once per object.
#include "shell/ShellScout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
const char* const kSuffixes[] = {".txt", ".png", ".jpg", ".pdf", ".cpp", ""};

const QString& folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    static const bool filled = [] {
        const QByteArray base = QFile::encodeName(dir.path());
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = base + "/file-" + QByteArray::number(i) + kSuffixes[i % std::size(kSuffixes)];
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            ::ftruncate(fd, i * 37);
            ::close(fd);
        }
        return true;
    }();
    (void)filled;
    static const QString path = dir.path();
    return path;
}

void BM_DetailsOfAllItems(benchmark::State& state)
{
    for (auto _ : state) {
        TShellScout scout;
        scout.SetFolder(folder());
        int columns = 0;
        while (!scout.GetDetailsText(columns, true).isEmpty())
            ++columns;
        long characters = 0;
        while (scout.NextObject())
            for (int column = 0; column < columns; ++column)
                characters += scout.GetDetailsText(column, false).size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["items/s"] = benchmark::Counter(double(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetailsOfAllItems)->Unit(benchmark::kMillisecond);

void BM_EnumerationOnly(benchmark::State& state)
{
    for (auto _ : state) {
        TShellScout scout;
        scout.SetFolder(folder());
        long count = 0;
        while (scout.NextObject())
            ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_EnumerationOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const ShellEngine engine;
    QCoreApplication app(argc, argv);
    folder(); // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
