// Copying selected names to the clipboard through MultiObjects: 1,000 and
// 10,000 names of a 10,000-file folder. Each name is resolved by one parse
// in the folder, so the time per name should stay flat as the count grows.
#include "platform/clipboard/FileMimeData.h"
#include "shell/ShellScout.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;

const QString& folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    static const bool filled = [] {
        const QByteArray base = QFile::encodeName(dir.path());
        for (int i = 0; i < kFiles; ++i)
            ::close(::open((base + "/file-" + QByteArray::number(i) + ".txt").constData(), O_CREAT | O_WRONLY, 0644));
        return true;
    }();
    (void)filled;
    static const QString path = dir.path();
    return path;
}

void BM_CopyNamesToClipboard(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("file-%1.txt").arg(i);
    TShellScout scout;
    scout.SetFolder(folder());
    for (auto _ : state) {
        scout.MultiObjects() = names;
        if (!scout.ExecuteVerb(QStringLiteral("copy")))
            state.SkipWithError("copy failed");
    }
    if (platform::fileclipboard::contents().localPaths.size() != count)
        state.SkipWithError("the clipboard does not hold every name");
    state.counters["names/s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["us/name"] = benchmark::Counter(double(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyNamesToClipboard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ShellEngine engine;
    QGuiApplication app(argc, argv);
    folder(); // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
