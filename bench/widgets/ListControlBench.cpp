// Filling and showing large lists and trees: wall and CPU time, and heap
// bytes per item (the item record, its caption and the views' own share).
#include "platform/widgets/ImageList.h"
#include "platform/widgets/ListControl.h"
#include "platform/widgets/TreeControl.h"

#include <functional>

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

namespace {

// Counts the whole process's heap, so a single reading says nothing about a list; only the
// difference of two does.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

QString entryName(int i)
{
    return QStringLiteral("Документ %1 — отчёт за год.txt").arg(i);
}

// A pane's first-shown fill and a folder's reading on opening, as the
// controls' subclasses do them.
class FilledList : public platform::ListControl {
public:
    // Must be set before an item is loaded: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(platform::ListItem&)> fill;

protected:
    void loadItemInfo(platform::ListItem& item) override { fill(item); }
};

class ExpandingTree : public platform::TreeControl {
public:
    // Must be set before a node is opened, for the same reason as FilledList's fill.
    std::function<bool(platform::TreeNode&)> expanding;

protected:
    bool canExpand(platform::TreeNode& node) override { return expanding(node); }
};

// Each pass builds an empty, shown list with the clock stopped, times the filling, sorting and
// drawing, then stops the clock again to measure and destroy it.
void populate(benchmark::State& state, platform::ViewStyle style)
{
    const int count = static_cast<int>(state.range(0));
    // The lists get plain pointers to these two, which live outside the loop and so outlast each
    // list.
    platform::ImageList small(QSize(16, 16));
    platform::ImageList large(QSize(32, 32), small);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkCyan);
    small.add(QIcon(pixmap));
    // Adds up over all passes of one run and is divided by their number at the end.
    int fills = 0;
    double bytesPerItem = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<FilledList>();
        list->setSmallImages(&small);
        list->setLargeImages(&large);
        list->addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 250);
        list->addColumn(QStringLiteral("Размер"), Qt::AlignRight, 80);
        list->setViewStyle(style);
        list->fill = [&fills](platform::ListItem& item) {
            ++fills;
            item.setImageIndex(0);
            item.setSubItems({QStringLiteral("12 КБ")});
        };
        list->resize(800, 600);
        list->show();
        // Showing the empty window allocates too; handling its events before the first reading
        // keeps that out of the bytes per item.
        QCoreApplication::processEvents();
        const size_t before = heapInUse();
        state.ResumeTiming();

        list->beginUpdate();
        for (int i = 0; i < count; ++i)
            list->addItem(entryName(i));
        // Puts the later item first: for a at 2 and b at 5 the result is 3, so b goes before a.
        // The items were added in ascending order, so the sort has to reverse them.
        list->sortItems([](const platform::ListItem& a, const platform::ListItem& b) {
            return b.index() - a.index();
        });
        list->endUpdate();
        list->grab(); // lay out and draw what is visible

        state.PauseTiming();
        // Read while the list is still alive. Each pass overwrites the value, so the last one is
        // reported; growth of 5,000,000 bytes over 10,000 items gives 500.
        bytesPerItem = static_cast<double>(heapInUse() - before) / count;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = bytesPerItem;
    state.counters["fills_per_run"] = static_cast<double>(fills) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ListPopulateReport(benchmark::State& state)
{
    populate(state, platform::ViewStyle::Report);
}

void BM_ListPopulateIcon(benchmark::State& state)
{
    populate(state, platform::ViewStyle::Icon);
}

void BM_TreeExpandManyChildren(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<ExpandingTree>();
        platform::TreeNode& root = tree->addNode(nullptr, QStringLiteral("root"));
        // The root has no children yet, so it is marked as having some; they are made only when it
        // is opened.
        root.setHasChildren(true);
        // Holds the tree's pointer by reference and is stored in that same tree, so it may run
        // only until tree.reset() below.
        tree->expanding = [&tree, count](platform::TreeNode& node) {
            tree->beginUpdate();
            for (int i = 0; i < count; ++i)
                tree->addNode(&node, entryName(i));
            node.sortChildren([](const platform::TreeNode& a, const platform::TreeNode& b) {
                return b.index() - a.index();
            });
            tree->endUpdate();
            return true;
        };
        tree->resize(300, 600);
        tree->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        // The children are added and sorted in the callback during this call, which puts their
        // making inside the timing.
        root.expand();
        tree->grab();

        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// CPU time is taken for the whole process, other threads included, while wall time decides how
// many passes run.
BENCHMARK(BM_ListPopulateReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ListPopulateIcon)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_TreeExpandManyChildren)->Arg(50000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv)
{
    // Set before QApplication is made, which picks its platform plugin then; a value given by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
