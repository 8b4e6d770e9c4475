// A 100 x 100 thumbnail of a 12-megapixel JPEG through the engine against
// a full decode of the same file scaled down afterwards; prints the ratio.
#include "shell/ShellScout.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// The initialiser of path writes the photo, so it needs dir to exist first and runs only on the
// first call; the file goes with dir at program exit.
const QString& photo()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zavel-bench-XXXXXX"));
    static const QString path = [] {
        // 4000 x 3000 with detail everywhere, so the decoder has real work.
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The shift binds tighter than the mask, so blue is the low byte of (x * y) >> 6.
            // Pixel x = 100, y = 50 gets red 750 & 0xFF = 238, green 100 ^ 50 = 86 and blue 5000
            // >> 6 = 78.
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (x * y) >> 6 & 0xFF);
        }
        const QString file = dir.path() + QStringLiteral("/photo.jpg");
        image.save(file, "JPG", 90);
        return file;
    }();
    return path;
}

QSize engineThumbnail()
{
    TShellScout scout;
    scout.SetObjectName(photo());
    return scout.ExtractThumbnail(100, 100).size();
}

// The QImage constructor decodes the whole 4000 x 3000 picture before any scaling starts. With the
// aspect ratio kept, the result is 100 x 75, not 100 x 100.
QSize fullDecodeAndScale()
{
    const QImage full(photo());
    return full.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation).size();
}

void BM_ExtractThumbnail(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engineThumbnail());
}
BENCHMARK(BM_ExtractThumbnail)->Unit(benchmark::kMillisecond);

void BM_FullDecodeAndScale(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fullDecodeAndScale());
}
BENCHMARK(BM_FullDecodeAndScale)->Unit(benchmark::kMillisecond);

// Seconds of the quickest run, the one least disturbed by other load on the machine.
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
    photo(); // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is the full decode over the thumbnail: 200 ms against 20 ms prints 10.00, so above
    // 1 the engine is the faster.
    const double thumbnail = bestOf(5, engineThumbnail);
    const double full = bestOf(5, fullDecodeAndScale);
    std::printf("12 MP JPEG to 100x100: ExtractThumbnail %.1f ms, full decode and scale %.1f ms, ratio %.2f\n",
                thumbnail * 1000, full * 1000, full / thumbnail);
    return 0;
}
