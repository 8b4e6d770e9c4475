// The thumbnail pool: a bound on extractions at once, the newest request
// first, dropped requests never started, results handed back on the
// pool's thread, and a clean end while extractions run.
#include "services/thumbnails/ZibThumbnailPool.h"
#include "shell/ShellScout.h"
#include "tests/services/thumbnails/GatedExtractor.h"
#include "tests/shell/EngineFixture.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScopedVariable.h"

#include <QBuffer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>

namespace {

// Builds requests for files in a temporary world and points the cache there too, so no thumbnail
// kept from an earlier run can answer for a worker. Tests that need the pool to stand still hold
// its workers at a closed gate, read the counters, then open the gate and run the event loop until
// the deliveries are in.
class ThumbnailPool : public EngineTest {
protected:
    // A request for the file home/`name` of the world (made empty when missing).
    std::unique_ptr<TZibThumbnailRequest> requestFor(const QString& name, int imageIndex = 0)
    {
        const QString file = QStringLiteral("home/") + name;
        // A file already there is left alone, so a test can write a real picture first and then
        // build a request for it, as is done for wide.png.
        if (!QFile::exists(path(file)))
            world.tree.file(file);
        auto request = std::make_unique<TZibThumbnailRequest>();
        request->FImageIndex = imageIndex;
        request->FIDList = PathToPidl(nullptr, path(file));
        // The box the picture has to fit, which is why a 300 x 150 picture is expected back as 100
        // x 50.
        request->FWidth = 100;
        request->FHeight = 100;
        return request;
    }

    static bool allDelivered(const TZibThumbnailPool& pool)
    {
        // One snapshot serves the whole sum, as separate calls could straddle a delivery. Dropped
        // requests never reach OnDone and must be added: 3 delivered and 8 dropped settle 11
        // requests.
        const auto c = pool.Counters();
        return c.Delivered + c.Dropped == c.Requested;
    }

    // Thumbnails made go to a cache of the test's own.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", world.tree.path(QStringLiteral("cache"))};
};

TEST_F(ThumbnailPool, ThousandsOfRequestsNeverRunMoreThanTheBoundAtOnce)
{
    GatedExtractor extractor;
    TZibThumbnailPool pool;
    // The default bound is the number of cores but at least two, so a single-core machine still
    // gets two workers.
    EXPECT_EQ(pool.MaxRunning(), std::max(2, QThread::idealThreadCount()));
    pool.SetExtractor(extractor.Function());
    int delivered = 0;
    pool.OnDone = [&](TZibThumbnailRequest&) { ++delivered; };

    constexpr int kRequests = 3000;
    for (int i = 0; i < kRequests; ++i)
        pool.Request(requestFor(QStringLiteral("a.png"), i));
    // The closed gate keeps the running count from falling again, so the counters read next cannot
    // move. With a bound of 8, 8 requests run and 2992 of the 3000 wait.
    ASSERT_TRUE(extractor.WaitUntilRunning(pool.MaxRunning()));
    const auto held = pool.Counters();
    EXPECT_EQ(held.Running, pool.MaxRunning());
    EXPECT_EQ(held.Queued, kRequests - pool.MaxRunning());
    EXPECT_EQ(held.Threads, pool.MaxRunning());

    extractor.Open();
    ASSERT_TRUE(waitUntil([&] { return delivered == kRequests; }, 60000));
    // The peak is measured twice, by the extractor at its gate and by the pool itself, so a
    // miscount in one of them shows.
    EXPECT_EQ(extractor.PeakRunning(), pool.MaxRunning());
    EXPECT_EQ(pool.Counters().PeakRunning, pool.MaxRunning());
    EXPECT_EQ(pool.Counters().Threads, pool.MaxRunning()) << "no thread beyond the bound was ever started";
}

TEST_F(ThumbnailPool, TheNewestRequestIsServedFirst)
{
    GatedExtractor extractor;
    // With a single worker the extractions cannot overlap, so the order of the deliveries is the
    // order in which requests were taken.
    TZibThumbnailPool pool(nullptr, 1);
    pool.SetExtractor(extractor.Function());
    std::vector<int> order;
    pool.OnDone = [&](TZibThumbnailRequest& request) { order.push_back(request.FImageIndex); };

    pool.Request(requestFor(QStringLiteral("0.png"), 0));
    // Request 0 has to be at the gate before the others are queued. Otherwise the worker could
    // take a newer one first and the expected order would not begin with 0.
    ASSERT_TRUE(extractor.WaitUntilRunning(1));
    for (int i = 1; i <= 5; ++i)
        pool.Request(requestFor(QStringLiteral("%1.png").arg(i), i));
    extractor.Open();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (std::vector<int>{0, 5, 4, 3, 2, 1}));
}

TEST_F(ThumbnailPool, DroppedRequestsNeverStart)
{
    GatedExtractor extractor;
    TZibThumbnailPool pool(nullptr, 2);
    pool.SetExtractor(extractor.Function());
    std::vector<int> done;
    pool.OnDone = [&](TZibThumbnailRequest& request) { done.push_back(request.FImageIndex); };

    for (int i = 0; i < 10; ++i)
        pool.Request(requestFor(QStringLiteral("old.png"), i));
    // Both workers are now held, so exactly 10 - 2 = 8 requests are left for DropQueued to remove
    // and count.
    ASSERT_TRUE(extractor.WaitUntilRunning(2));
    EXPECT_EQ(pool.DropQueued(), 8);
    pool.Request(requestFor(QStringLiteral("new.png"), 100));
    extractor.Open();
    ASSERT_TRUE(waitUntil([&] { return allDelivered(pool); }));

    const auto counters = pool.Counters();
    EXPECT_EQ(counters.Dropped, 8);
    EXPECT_EQ(counters.Delivered, 3) << "the two running ones and the new one";
    EXPECT_EQ(extractor.Started().size(), 3u);
    // The new request was made while both workers were held, so it can only start after them and
    // must be the last path recorded.
    EXPECT_EQ(extractor.Started().back(), path(QStringLiteral("home/new.png")));
    EXPECT_EQ(done.size(), 3u);
}

TEST_F(ThumbnailPool, PicturesComeBackOnThePoolsThreadWithTheirRequest)
{
    QImage wide(300, 150, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "png");
    world.tree.file(QStringLiteral("home/wide.png"), png);
    world.tree.file(QStringLiteral("home/notes.txt"), "not a picture");

    TZibThumbnailPool pool; // the engine's own extraction
    std::map<int, QSize> sizes;
    bool onPoolThread = true;
    pool.OnDone = [&](TZibThumbnailRequest& request) {
        // The flag latches: one delivery on a wrong thread keeps it false, whatever the later ones
        // do.
        onPoolThread = onPoolThread && QThread::currentThread() == pool.thread();
        // Several workers may finish in any order, so the sizes are filed under the request's own
        // index and not by arrival.
        sizes[request.FImageIndex] = request.FResultBitmap.size();
    };
    pool.Request(requestFor(QStringLiteral("wide.png"), 7));
    pool.Request(requestFor(QStringLiteral("notes.txt"), 8));
    // The request is built while the file exists and the file is removed before it is queued, so
    // the extraction meets a path that is gone.
    auto vanished = requestFor(QStringLiteral("vanished.png"), 9);
    QFile::remove(path(QStringLiteral("home/vanished.png")));
    pool.Request(std::move(vanished));
    // Requests without a picture are delivered as well, with an empty bitmap. If they were not,
    // this wait would run out.
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 3; }));
    EXPECT_TRUE(onPoolThread);
    EXPECT_EQ(sizes[7], QSize(100, 50));
    EXPECT_TRUE(sizes[8].isEmpty()) << "no picture";
    EXPECT_TRUE(sizes[9].isEmpty()) << "no picture";
}

TEST_F(ThumbnailPool, AnExtractionThatThrowsGivesNoPicture)
{
    TZibThumbnailPool pool;
    // An exception leaving a thread's function would end the whole program, so the pool has to
    // turn it into an empty result on the worker.
    pool.SetExtractor([](TShellScout&, PCItemIDList, QSize) -> QImage { throw EShellScoutError(QStringLiteral("gone")); });
    bool done = false;
    // Starts as a real picture, so the null check at the end passes only if the delivery replaced
    // it.
    QImage picture(1, 1, QImage::Format_RGB32);
    pool.OnDone = [&](TZibThumbnailRequest& request) {
        done = true;
        picture = request.FResultBitmap;
    };
    pool.Request(requestFor(QStringLiteral("a.png")));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(picture.isNull());
}

TEST_F(ThumbnailPool, DestroyedWhileExtractingItEndsAndDeliversNothingMore)
{
    // Atomic because the workers count here, while the delivery count next to it is only touched
    // by OnDone.
    std::atomic<int> extracted{0};
    int delivered = 0;
    {
        TZibThumbnailPool pool;
        pool.SetExtractor([&](TShellScout&, PCItemIDList, QSize) {
            QThread::msleep(2);
            ++extracted;
            return QImage(4, 4, QImage::Format_RGB32);
        });
        pool.OnDone = [&](TZibThumbnailRequest&) { ++delivered; };
        for (int i = 0; i < 500; ++i)
            pool.Request(requestFor(QStringLiteral("a.png"), i));
        // Leaving the block as soon as one extraction is done ends the pool with most of the 500
        // requests still waiting.
        ASSERT_TRUE(waitUntil([&] { return extracted > 0; }));
    }
    // Read after the pool's destructor returned. A worker still extracting would push the count
    // past this value.
    const int atEnd = extracted;
    // A delivery queued for the pool before its end must not run: it would
    // have run before a call queued after it.
    ASSERT_TRUE(waitForQueuedMarker());
    EXPECT_EQ(extracted, atEnd);
    // A finished extraction may lose its delivery when the pool ends, so fewer deliveries than
    // extractions are right, but more are not.
    EXPECT_LE(delivered, atEnd);
}

// A worker caught in a call that never ends (a fifo, a hung mount) must not
// hold whoever ends the pool: the window closing, the program's exit.
TEST_F(ThumbnailPool, AWorkerThatNeverEndsIsLeftBehindAfterABoundedWait)
{
    GatedExtractor extractor; // outlives the workers: its destructor waits for them
    int delivered = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        TZibThumbnailPool pool(nullptr, 2);
        pool.SetExtractor(extractor.Function());
        pool.OnDone = [&](TZibThumbnailRequest&) { ++delivered; };
        for (int i = 0; i < 5; ++i)
            pool.Request(requestFor(QStringLiteral("stuck.png"), i));
        // Both workers must be stuck before the block ends, or the pool would have nobody to leave
        // behind.
        ASSERT_TRUE(extractor.WaitUntilRunning(2));
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    // The clock also covers queuing the requests and waiting for the workers to start, hence the
    // margin on top of the stop wait.
    EXPECT_LT(waited, TZibThumbnailThread::kStopWait + std::chrono::seconds(10)) << "the pool's end waited for good";
    EXPECT_EQ(TZibThumbnailPool::AbandonedWorkers(), 2);

    // When the call ends at last, the workers end by themselves and hand
    // nothing to the pool that is gone.
    extractor.Open();
    // The count of abandoned workers belongs to the class and not to one pool, so it has to be
    // back at zero before the test ends.
    ASSERT_TRUE(waitUntil([] { return TZibThumbnailPool::AbandonedWorkers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(extractor.Started().size(), 2u) << "the waiting requests were dropped, never started";
}

} // namespace
