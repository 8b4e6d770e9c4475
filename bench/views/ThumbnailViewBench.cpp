// The list pane's thumbnail view over a folder of photos: how long until
// the first screen has its pictures and until every item has, how many
// threads and how much memory that takes, and whether scrolling to the end
// at once serves the items now in view before those scrolled past. A last
// run feeds pictures whose headers claim 20000 x 20000 pixels, to show the
// memory bound with many decodes at once.
//
//   zavel-bench-thumbnail-view [COUNT] [WIDTHxHEIGHT]    (default 1000 3000x2000)
//
// Run from a release build with QT_QPA_PLATFORM=offscreen (set when unset).
#include "services/thumbnails/ZibThumbnailPool.h"
#include "views/list/ZibShellList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

// One line of /proc/self/status, as a number ("Threads", "VmRSS" in kB).
long statusValue(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Samples threads and resident memory every two milliseconds on a thread
// of its own (not counted).
class PeakSampler {
public:
    PeakSampler()
        : m_thread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                m_threads = std::max<long>(m_threads, statusValue("Threads") - 1);
                m_rssKb = std::max<long>(m_rssKb, statusValue("VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    long threads() const { return m_threads; }
    long rssKb() const { return m_rssKb; }

private:
    std::atomic<long> m_threads{0};
    std::atomic<long> m_rssKb{0};
    std::jthread m_thread;
};

QByteArray photo(QSize size)
{
    // Detail everywhere, so the decoder has real work.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (x * y) >> 6 & 0xFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// A small JPEG whose frame header claims width x height pixels.
QByteArray lyingPhoto(quint16 width, quint16 height)
{
    QByteArray jpeg = photo(QSize(800, 600));
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

QString folderOf(const QTemporaryDir& root, const QString& name, int count, const QByteArray& content)
{
    const QString folder = root.path() + u'/' + name;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/Фото %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    return folder + u'/';
}

bool allAnswered(TZibShellList& list)
{
    const auto c = list.ThumbnailPool().Counters();
    return c.Queued == 0 && c.Running == 0 && c.Delivered + c.Dropped == c.Requested;
}

void waitForAnswers(TZibShellList& list)
{
    while (!allAnswered(list))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

std::unique_ptr<TZibShellList> shownList(const QString& folder)
{
    auto list = std::make_unique<TZibShellList>();
    list->resize(1000, 700);
    list->show();
    list->SetPath(folder);
    QCoreApplication::processEvents();
    return list;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM
}

void firstScreenAndAll(const QString& folder, int count)
{
    auto list = shownList(folder);
    const long rssBefore = statusValue("VmRSS");
    resetPeakMemory();
    PeakSampler sampler;
    QElapsedTimer clock;
    clock.start();

    list->SetThumbnails(true);
    list->grab();
    const qint64 visible = list->ThumbnailPool().Counters().Requested;
    waitForAnswers(*list);
    const double firstScreen = clock.nsecsElapsed() / 1e6;

    // Page by page to the end, each page drawn as a visitor's scrolling would.
    for (int i = 0; i < list->count(); i += static_cast<int>(std::max<qint64>(visible, 1))) {
        list->scrollToItem(*list->item(i));
        list->grab();
        QCoreApplication::processEvents();
    }
    list->scrollToItem(*list->item(list->count() - 1));
    list->grab();
    waitForAnswers(*list);
    const double all = clock.nsecsElapsed() / 1e6;

    const auto counters = list->ThumbnailPool().Counters();
    std::printf("%d photos: first screen (%lld pictures) in %.0f ms, all %lld in %.0f ms\n", count,
                static_cast<long long>(visible), firstScreen, static_cast<long long>(counters.Delivered), all);
    std::printf("  extractions at once at most %d (bound %d), worker threads %d, process threads at the peak %ld\n",
                counters.PeakRunning, list->ThumbnailPool().MaxRunning(), counters.Threads, sampler.threads());
    std::printf("  resident memory: %ld MB before, peak growth %ld MB (sampled), %ld MB (VmHWM)\n", rssBefore / 1024,
                (sampler.rssKb() - rssBefore) / 1024, (statusValue("VmHWM") - rssBefore) / 1024);
}

void scrollToTheEndAtOnce(const QString& folder)
{
    auto list = shownList(folder);
    std::map<int, qint64> arrivals; // image index -> arrival order
    qint64 arrived = 0;
    list->SetThumbnails(true);
    TZibThumbnailPool& pool = list->ThumbnailPool();
    auto place = pool.OnDone;
    pool.OnDone = [&](TZibThumbnailRequest& request) {
        arrivals[request.FImageIndex] = arrived++;
        place(request);
    };
    list->grab();
    const int firstPage = static_cast<int>(pool.Counters().Requested);
    // Workers run meanwhile: what they took before the scroll is theirs to finish.
    const auto atScroll = pool.Counters();
    const int startedBeforeScroll = static_cast<int>(atScroll.Requested - atScroll.Queued);
    list->scrollToItem(*list->item(list->count() - 1));
    list->grab();
    const int lastPage = static_cast<int>(pool.Counters().Requested) - firstPage;
    waitForAnswers(*list);

    // Image indexes follow the order of drawing: the first page's come first.
    qint64 lastOfEndPage = 0;
    for (const auto& [index, order] : arrivals) {
        if (index >= firstPage)
            lastOfEndPage = std::max(lastOfEndPage, order);
    }
    int passedBefore = 0;
    for (const auto& [index, order] : arrivals) {
        if (index < firstPage && order < lastOfEndPage)
            ++passedBefore;
    }
    std::printf("scrolled to the end at once: %d pictures in view there, %d scrolled past; %d of those arrived before "
                "the end was complete, %d had been taken by a worker before the scroll\n",
                lastPage, firstPage, passedBefore, startedBeforeScroll);
}

void lyingHeaders(const QTemporaryDir& root)
{
    constexpr int kCount = 60;
    const QString folder = folderOf(root, QStringLiteral("lying"), kCount, lyingPhoto(20000, 20000));
    auto list = shownList(folder);
    const long rssBefore = statusValue("VmRSS");
    resetPeakMemory();
    PeakSampler sampler;
    QElapsedTimer clock;
    clock.start();
    list->SetThumbnails(true);
    list->grab();
    waitForAnswers(*list);
    std::printf("%lld pictures claiming 20000 x 20000: answered in %.0f ms, peak memory growth %ld MB (sampled), "
                "%ld MB (VmHWM)\n",
                static_cast<long long>(list->ThumbnailPool().Counters().Delivered), clock.nsecsElapsed() / 1e6,
                (sampler.rssKb() - rssBefore) / 1024, (statusValue("VmHWM") - rssBefore) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    const ShellEngine engine;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QSize size(3000, 2000);
    if (argc > 2) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split(u'x');
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }

    const QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zavel-bench-thumbnail-view-XXXXXX"));
    std::printf("making %d photos of %dx%d ...\n", count, size.width(), size.height());
    const QString folder = folderOf(root, QStringLiteral("photos"), count, photo(size));
    std::printf("cores %d\n", QThread::idealThreadCount());

    firstScreenAndAll(folder, count);
    scrollToTheEndAtOnce(folder);
    lyingHeaders(root);
    return 0;
}
