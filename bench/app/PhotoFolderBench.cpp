// A folder of 10,000 photos in the list pane's thumbnail view, as a visitor
// meets it: how long until the first screenful shows its pictures, how long
// until the last one does after Ctrl+End, and how much more memory the
// process holds at its peak while the visitor scrolls page by page to the
// end; then the same again on a second visit, when the pictures come from
// the freedesktop cache the first visit wrote. Each visit runs in a process
// of its own. Each figure is printed beside its goal.
//
//   zavel-bench-photo-folder [--photos N] [--distinct N] [--size WxH] [--page-ms MS] [--embedded yes|no]
//
// The photos are `distinct` camera-like JPEGs (gradients, shapes and
// sensor noise) hard-linked under `photos` names; each carries the small
// Exif thumbnail cameras embed unless `--embedded no` (pictures from other
// sources, which must be decoded whole). The cache goes to a
// temporary XDG_CACHE_HOME, removed at the end. Run from a release build
// (QT_QPA_PLATFORM=offscreen is set when unset).
#include "services/thumbnails/ZibThumbnailPool.h"
#include "platform/widgets/ItemRoles.h"
#include "views/list/ZibShellList.h"
#include "tests/support/ExifJpeg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kFirstScreenGoalMs = 500;
constexpr double kLastScreenGoalMs = 1000;
constexpr long kMemoryGoalMB = 60;

// One line of /proc/self/status as a number (kB for the Vm lines).
long statusValue(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM starts again from VmRSS
}

// A camera-like photo: a sky-to-ground gradient, a few soft shapes and
// sensor noise, saved as a JPEG of quality 92 (1 to 3 MB at 6 megapixels),
// with the 160 x 120 Exif thumbnail a camera embeds (dark bands above and
// below for a 3:2 photo) unless `embedThumbnail` is false.
QByteArray cameraPhoto(QSize size, quint32 seed, bool embedThumbnail)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
        sky.setColorAt(0.6, QColor::fromHsv(int(random.bounded(360)), 60, 200));
        sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 150, 90));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 140, 60 + int(random.bounded(180)), 160));
            const int w = 50 + int(random.bounded(size.width() / 3));
            const int h = 50 + int(random.bounded(size.height() / 3));
            painter.drawEllipse(int(random.bounded(size.width())) - w / 2, int(random.bounded(size.height())) - h / 2, w, h);
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                           std::clamp(qBlue(p) + noise, 0, 255));
        }
    }
    const QByteArray photo = exifjpeg::jpegOf(image, 92);
    if (!embedThumbnail)
        return photo;
    return exifjpeg::withExifThumbnail(photo, exifjpeg::jpegOf(exifjpeg::paddedThumbnail(image)));
}

// `photos` names over `distinct` pictures (hard links), made on two threads.
QString makePhotos(const QString& root, int photos, int distinct, QSize size, bool embedThumbnails, double& averageMB)
{
    const QString folder = root + QStringLiteral("/photos");
    QDir().mkpath(folder);
    std::vector<QString> originals(static_cast<size_t>(distinct));
    std::vector<qint64> bytes(static_cast<size_t>(distinct));
    auto make = [&](int first, int step) {
        for (int i = first; i < distinct; i += step) {
            const QByteArray jpeg = cameraPhoto(size, quint32(i) * 7919u + 1u, embedThumbnails);
            originals[size_t(i)] = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(originals[size_t(i)]);
            file.open(QIODevice::WriteOnly);
            file.write(jpeg);
            bytes[size_t(i)] = jpeg.size();
        }
    };
    {
        std::jthread other(make, 1, 2);
        make(0, 2);
    }
    for (int i = distinct; i < photos; ++i) {
        const QString name = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(originals[size_t(i % distinct)]).constData(), QFile::encodeName(name).constData()) != 0)
            QFile::copy(originals[size_t(i % distinct)], name);
    }
    qint64 total = 0;
    for (const qint64 b : bytes)
        total += b;
    averageMB = double(total) / distinct / (1024.0 * 1024.0);
    return folder + u'/';
}

// The rows of the items the list shows now. Rows are laid out in order,
// so the first one in view is found by halving.
std::vector<int> rowsInView(TZibShellList& list)
{
    const QRect sight = list.rect();
    int low = 0;
    int high = list.count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (list.itemRect(*list.item(middle)).bottom() < sight.top())
            low = middle + 1;
        else
            high = middle;
    }
    std::vector<int> rows;
    for (int i = low; i < list.count(); ++i) {
        const QRect r = list.itemRect(*list.item(i));
        if (r.top() > sight.bottom())
            break;
        if (r.intersects(sight))
            rows.push_back(i);
    }
    return rows;
}

// Waits until every item in view has its picture; the milliseconds since
// `clock` started. Like a screen, the loop draws the view again only when
// pictures arrived and sleeps in the event loop in between, so the workers
// have the processor to themselves as they would in the program.
double untilViewComplete(TZibShellList& list, const std::set<int>& delivered, const QElapsedTimer& clock)
{
    QTimer wake; // never sleeps for good, whatever arrives
    wake.start(50);
    std::size_t drawnWith = std::numeric_limits<std::size_t>::max();
    for (;;) {
        if (delivered.size() != drawnWith) {
            drawnWith = delivered.size();
            list.grab(); // what a visitor's screen draws
            const std::vector<int> rows = rowsInView(list);
            bool complete = !rows.empty();
            // Asked through the model, as the view's painting asks: an item
            // not drawn yet is filled (placeholder and request) first.
            const QAbstractItemModel& model = *list.activeView()->model();
            for (const int row : rows)
                complete = complete && delivered.count(model.index(row, 0).data(platform::ImageIndexRole).toInt()) != 0;
            if (complete)
                return clock.nsecsElapsed() / 1e6;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Lets the event loop run for `ms` milliseconds, sleeping when it has nothing to do.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Where Ctrl+End and Ctrl+Home take the visitor: the last or the first item
// current and in view.
void jumpTo(TZibShellList& list, int row)
{
    platform::ListItem& item = *list.item(row);
    item.setFocused(true);
    list.scrollToItem(item);
}

struct VisitFigures {
    double firstScreenMs = 0;
    int firstScreenPictures = 0;
    double lastScreenMs = 0;
    long peakGrowthMB = 0;
    qint64 made = 0;
    int kept = 0;
    int pages = 0;
};

VisitFigures visit(const QString& folder, int pageMs)
{
    VisitFigures figures;
    auto list = std::make_unique<TZibShellList>();
    list->resize(1000, 700);
    list->show();
    list->SetPath(folder);
    QCoreApplication::processEvents();
    const long rssBefore = statusValue("VmRSS");
    resetPeakMemory();

    // Which image indexes have their pictures (cleared when the list repopulates).
    std::set<int> delivered;
    TZibThumbnailPool& pool = list->ThumbnailPool();
    pool.OnDone = [&, place = pool.OnDone](TZibThumbnailRequest& request) {
        if (!request.FResultBitmap.isNull())
            delivered.insert(request.FImageIndex);
        place(request);
    };

    QElapsedTimer clock;
    clock.start();
    list->SetThumbnails(true);
    figures.firstScreenMs = untilViewComplete(*list, delivered, clock);
    figures.firstScreenPictures = int(rowsInView(*list).size());

    clock.restart();
    jumpTo(*list, list->count() - 1);
    figures.lastScreenMs = untilViewComplete(*list, delivered, clock);

    // From the top to the end a page at a time, at a visitor's pace.
    jumpTo(*list, 0);
    QScrollBar* bar = list->activeView()->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        list->grab();
        idleFor(pageMs);
        ++figures.pages;
    }
    untilViewComplete(*list, delivered, clock);
    figures.peakGrowthMB = (statusValue("VmHWM") - rssBefore) / 1024;
    figures.made = pool.Counters().Delivered;
    figures.kept = list->KeptThumbnails();
    return figures; // the list goes: waiting requests dropped, workers joined
}

void printVisit(const char* name, const VisitFigures& f, int cap)
{
    std::printf("%s\n", name);
    std::printf("  first screenful shows its pictures    %7.0f ms   goal <= %.0f ms\n", f.firstScreenMs, kFirstScreenGoalMs);
    std::printf("  last screenful after Ctrl+End         %7.0f ms   goal <= %.0f ms\n", f.lastScreenMs, kLastScreenGoalMs);
    std::printf("  peak memory growth, scrolling to end  %7ld MB   goal <= %ld MB\n", f.peakGrowthMB, kMemoryGoalMB);
    std::printf("  (%d pictures a screenful; %d pages; %lld pictures made or read, %d kept at the end, at most %d)\n",
                f.firstScreenPictures, f.pages, static_cast<long long>(f.made), f.kept, cap);
    std::fflush(stdout);
}

// Runs this program again on `folder` for one visit, in a process of its
// own, so each visit's memory starts from a fresh process; its lines are
// passed on.
bool visitInChild(const char* self, const QString& folder, int pageMs, const char* title)
{
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--visit"), folder, QStringLiteral("--page-ms"),
                                               QString::number(pageMs), QStringLiteral("--title"), QString::fromLatin1(title)});
    return child.waitForFinished(-1) && child.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const ShellEngine engine;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int photos = 10000;
    int distinct = 200;
    int pageMs = 100;
    bool embedThumbnails = true;
    QSize size(3000, 2000);
    QString visitFolder;
    const char* title = "";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--distinct"))
            distinct = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--page-ms"))
            pageMs = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--embedded"))
            embedThumbnails = std::strcmp(argv[i + 1], "no") != 0;
        else if (!std::strcmp(argv[i], "--visit"))
            visitFolder = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--title"))
            title = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) {
            const QStringList parts = QString::fromLocal8Bit(argv[i + 1]).split(u'x');
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(), parts[1].toInt());
        }
    }
    distinct = std::min(distinct, photos);

    if (!visitFolder.isEmpty()) { // one visit, in the child
        QApplication application(argc, argv);
        int cap = 0;
        {
            const TZibShellList probe;
            cap = probe.MaxKeptThumbnails();
        }
        printVisit(title, visit(visitFolder, pageMs), cap);
        return 0;
    }

    const QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zavel-bench-photo-folder-XXXXXX"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.path() + QStringLiteral("/cache")));
    QCoreApplication application(argc, argv);

    double averageMB = 0;
    std::printf("making %d photos (%d distinct, %dx%d) ...\n", photos, distinct, size.width(), size.height());
    const QString folder = makePhotos(root.path(), photos, distinct, size, embedThumbnails, averageMB);
    std::printf("%d photos of %.1f MB on average, %s; %d cores\n\n", photos, averageMB,
                embedThumbnails ? "each with a camera's embedded thumbnail" : "no embedded thumbnails",
                QThread::idealThreadCount());

    if (!visitInChild(argv[0], folder, pageMs, "first visit (pictures decoded, the cache written)"))
        return 1;
    const int entries = int(QDir(root.path() + QStringLiteral("/cache/thumbnails/normal")).entryList(QDir::Files).size());
    std::printf("  (%d entries in the cache afterwards)\n", entries);
    if (!visitInChild(argv[0], folder, pageMs, "second visit (pictures read from the cache)"))
        return 1;
    return 0;
}
