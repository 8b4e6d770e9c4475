#pragma once

#include "services/thumbnails/ZibThumbnailQueue.h"
#include "services/thumbnails/ZibThumbnailRequest.h"
#include "services/thumbnails/ZibThumbnailThread.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Extracts thumbnails for a view on a bounded set of worker threads. At most
// MaxRunning extractions run at once, however many items a visitor scrolls
// past; further requests wait, the newest taken first, and a view drops the
// waiting ones that it no longer wants (another folder, another style). Each
// request comes back through OnDone on the pool's thread, picture or not;
// requests that finish together come back in one batch. Workers start when
// there is work for them and end with the pool; destroying the pool drops
// what waits, waits for the extractions in hand — at most
// TZibThumbnailThread::kStopWait, after which a worker still caught in one
// is left to end by itself — and delivers nothing more.
class TZibThumbnailPool : public QObject {
    Q_OBJECT
public:
    using TOnDone = std::function<void(TZibThumbnailRequest& Request)>;

    // What the pool has done so far; for tests and benchmarks.
    struct TCounters {
        int Queued = 0;       // waiting for a worker
        int Running = 0;      // being extracted now
        int PeakRunning = 0;  // the most extractions there were at once
        int Threads = 0;      // workers started, never more than MaxRunning
        qint64 Requested = 0;
        qint64 Dropped = 0;   // dropped before they started
        qint64 Delivered = 0; // handed back through OnDone
    };

    // As many extractions at once as the machine has cores, at least two.
    static int DefaultMaxRunning();

    explicit TZibThumbnailPool(QObject* Parent = nullptr, int MaxRunning = DefaultMaxRunning());
    ~TZibThumbnailPool() override;

    int MaxRunning() const { return FMaxRunning; }
    // How the workers get their pictures (ExtractThroughEngine unless set);
    // for workers started afterwards, so set it before the first request.
    void SetExtractor(TZibThumbnailExtractor Extractor) { FExtractor = std::move(Extractor); }
    // The folder every picture file is opened beneath from the next request
    // on (null: none); see ExtractThroughEngine.
    void SetRootHandle(std::shared_ptr<const platform::RootHandle> Root) { FRootHandle = std::move(Root); }
    const std::shared_ptr<const platform::RootHandle>& RootHandle() const { return FRootHandle; }

    void Request(std::unique_ptr<TZibThumbnailRequest> Request);
    // Forgets every request that has not started; how many there were.
    int DropQueued();
    TCounters Counters() const;

    // Workers of any pool, in the whole process, that were still caught in
    // an extraction when their pool ended, and have not ended since.
    static int AbandonedWorkers() { return TZibThumbnailThread::Abandoned(); }

    TOnDone OnDone;

private:
    // Finished requests on their way from the workers to the pool's thread;
    // shared with the workers, and closed when the pool goes, so a worker
    // that ends later hands its request to no one.
    struct TOutbox {
        std::mutex Mutex;
        TZibThumbnailPool* Pool = nullptr; // null once closed
        std::vector<std::unique_ptr<TZibThumbnailRequest>> Finished;
    };

    void StartWorkerIfNeeded();
    static void Finished(TOutbox& Outbox, std::unique_ptr<TZibThumbnailRequest> Request); // on a worker
    void DeliverFinished();

    const int FMaxRunning;
    TZibThumbnailExtractor FExtractor; // empty: the engine's way
    std::shared_ptr<const platform::RootHandle> FRootHandle;
    const std::shared_ptr<TZibThumbnailQueue> FQueue = std::make_shared<TZibThumbnailQueue>();
    const std::shared_ptr<TOutbox> FOutbox = std::make_shared<TOutbox>();
    qint64 FRequested = 0;
    qint64 FDropped = 0;
    qint64 FDelivered = 0;
    std::vector<std::unique_ptr<TZibThumbnailThread>> FThreads; // last: they go first
};
