// Populating the list pane from folders of 10,000 and 100,000 files, in the
// report and the icon style: wall and CPU time, heap bytes per item, and
// how many items computed their icons and details (only the visible ones).
#include "views/list/ZibShellList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

const char* const kSuffixes[] = {".txt", ".png", ".jpg", ".pdf", ".cpp", ""};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// A folder of `count` files, made once per size outside the timings.
QString folderOf(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zavel-bench-list-XXXXXX"));
        const QByteArray base = QFile::encodeName(dir->path());
        for (int i = 0; i < count; ++i) {
            const QByteArray name = base + "/Документ " + QByteArray::number(i) + kSuffixes[i % std::size(kSuffixes)];
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            ::ftruncate(fd, i * 37);
            ::close(fd);
        }
    }
    return dir->path() + QLatin1Char('/');
}

void populate(benchmark::State& state, TViewStyle style)
{
    const int count = static_cast<int>(state.range(0));
    const QString folder = folderOf(count);
    double bytesPerItem = 0;
    double filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TZibShellList>();
        list->SetViewStyle(style);
        list->resize(800, 600);
        list->show();
        QCoreApplication::processEvents();
        const size_t before = heapInUse();
        state.ResumeTiming();

        list->SetPath(folder);
        list->grab(); // lay out and draw what is visible

        state.PauseTiming();
        bytesPerItem = static_cast<double>(heapInUse() - before) / count;
        filled = 0;
        for (int i = 0; i < list->count(); ++i)
            filled += list->item(i)->isInfoLoaded() ? 1 : 0;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = bytesPerItem;
    state.counters["items_filled"] = filled;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ShellListReport(benchmark::State& state)
{
    populate(state, vsReport);
}

void BM_ShellListIcon(benchmark::State& state)
{
    populate(state, vsIcon);
}

} // namespace

BENCHMARK(BM_ShellListReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ShellListIcon)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv)
{
    const ShellEngine engine;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
