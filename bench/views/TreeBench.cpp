// Opening a tree node of 50,000 sub-folders (enumeration, node records,
// icons, the folder's own order), refreshing it when nothing changed, and
// finding its last child by path.
#include "views/tree/ZibShellTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace {

constexpr int kFolders = 50000;

// The folders are made on the first call and deleted at exit, when the static QTemporaryDir is
// destroyed; later calls return the same path without touching the disk.
const QString& bigRoot()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-tree-XXXXXX"));
    static const bool filled = [] {
        const QByteArray big = QFile::encodeName(dir.path()) + "/big";
        ::mkdir(big.constData(), 0755);
        for (int i = 0; i < kFolders; ++i)
            ::mkdir((big + "/folder-" + QByteArray::number(i)).constData(), 0755);
        return true;
    }();
    (void)filled;
    static const QString path = dir.path();
    return path;
}

// The single folder in the root is "big", so the root node's first child is the node to open; null
// when the tree has no nodes yet.
platform::TreeNode* bigNode(TZibShellTree& tree)
{
    return tree.firstNode() ? tree.firstNode()->firstChild() : nullptr;
}

void BM_ExpandBigNode(benchmark::State& state)
{
    // A new tree each time, so that expand meets a node not opened before. Nothing pauses the
    // clock, so making, rooting and destroying the tree count too.
    for (auto _ : state) {
        TZibShellTree tree;
        tree.Loaded();
        tree.SetRootedAtFileSystemFolder(bigRoot());
        platform::TreeNode* big = bigNode(tree);
        tree.expand(*big);
        benchmark::DoNotOptimize(big->childCount());
    }
}
BENCHMARK(BM_ExpandBigNode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshBigNode(benchmark::State& state)
{
    TZibShellTree tree;
    tree.Loaded();
    tree.SetRootedAtFileSystemFolder(bigRoot());
    tree.expand(*bigNode(tree));
    // The tree is opened once before the loop, which leaves the refresh alone in the timing.
    for (auto _ : state)
        tree.RefreshTree();
}
BENCHMARK(BM_RefreshBigNode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindLastChildByPath(benchmark::State& state)
{
    TZibShellTree tree;
    tree.Loaded();
    tree.SetRootedAtFileSystemFolder(bigRoot());
    tree.expand(*bigNode(tree));
    // The highest number made: with 50000 folders, folder-49999.
    const QString last = bigRoot() + QStringLiteral("/big/folder-%1").arg(kFolders - 1);
    for (auto _ : state) {
        // The selection goes back to the root first; otherwise every pass after the first would
        // ask for the folder already selected.
        tree.setSelected(tree.firstNode());
        tree.SetSelectedFolder(last);
    }
}
BENCHMARK(BM_FindLastChildByPath)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    const ShellEngine engine;
    QApplication app(argc, argv);
    bigRoot(); // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
