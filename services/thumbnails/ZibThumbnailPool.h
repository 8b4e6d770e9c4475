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
// what waits, waits for the extractions in hand and delivers nothing more.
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

    void Request(std::unique_ptr<TZibThumbnailRequest> Request);
    // Forgets every request that has not started; how many there were.
    int DropQueued();
    TCounters Counters() const;

    TOnDone OnDone;

private:
    void StartWorkerIfNeeded();
    void Finished(std::unique_ptr<TZibThumbnailRequest> Request); // on a worker
    void DeliverFinished();

    const int FMaxRunning;
    TZibThumbnailExtractor FExtractor = ExtractThroughEngine;
    TZibThumbnailQueue FQueue;
    std::mutex FFinishedMutex;
    std::vector<std::unique_ptr<TZibThumbnailRequest>> FFinished; // waiting to be delivered
    qint64 FRequested = 0;
    qint64 FDropped = 0;
    qint64 FDelivered = 0;
    std::vector<std::unique_ptr<TZibThumbnailThread>> FThreads; // last: they go first
};
