#include "services/thumbnails/ZibThumbnailPool.h"

#include <QThread>

#include <algorithm>
#include <chrono>

int TZibThumbnailPool::DefaultMaxRunning()
{
    return std::max(2, QThread::idealThreadCount());
}

TZibThumbnailPool::TZibThumbnailPool(QObject* Parent, int MaxRunning)
    : QObject(Parent)
    , FMaxRunning(std::max(1, MaxRunning))
{
    FOutbox->Pool = this;
}

TZibThumbnailPool::~TZibThumbnailPool()
{
    {
        // Nothing is handed back from here on; a delivery already queued
        // for the pool is dropped by Qt with the object.
        const std::lock_guard lock(FOutbox->Mutex);
        FOutbox->Pool = nullptr;
        FOutbox->Finished.clear();
    }
    FQueue->DropAll();
    // All workers are asked first, so they end side by side, within one
    // shared wait.
    for (const auto& thread : FThreads)
        thread->RequestStop();
    const auto deadline = std::chrono::steady_clock::now() + TZibThumbnailThread::kStopWait;
    for (const auto& thread : FThreads)
        thread->StopBy(deadline);
    FThreads.clear();
}

void TZibThumbnailPool::Request(std::unique_ptr<TZibThumbnailRequest> Request)
{
    ++FRequested;
    Request->FRootHandle = FRootHandle;
    FQueue->Push(std::move(Request));
    StartWorkerIfNeeded();
}

void TZibThumbnailPool::StartWorkerIfNeeded()
{
    const auto threads = static_cast<int>(FThreads.size());
    if (threads >= FMaxRunning || FQueue->Queued() + FQueue->Running() <= threads)
        return;
    FThreads.push_back(std::make_unique<TZibThumbnailThread>(
        FQueue, FExtractor,
        [outbox = FOutbox](std::unique_ptr<TZibThumbnailRequest> done) { Finished(*outbox, std::move(done)); }));
}

int TZibThumbnailPool::DropQueued()
{
    const int dropped = FQueue->DropAll();
    FDropped += dropped;
    return dropped;
}

TZibThumbnailPool::TCounters TZibThumbnailPool::Counters() const
{
    TCounters counters;
    counters.Queued = FQueue->Queued();
    counters.Running = FQueue->Running();
    counters.PeakRunning = FQueue->PeakRunning();
    counters.Threads = static_cast<int>(FThreads.size());
    counters.Requested = FRequested;
    counters.Dropped = FDropped;
    counters.Delivered = FDelivered;
    return counters;
}

void TZibThumbnailPool::Finished(TOutbox& Outbox, std::unique_ptr<TZibThumbnailRequest> Request)
{
    std::unique_ptr<TZibThumbnailRequest> unwanted;
    const std::lock_guard lock(Outbox.Mutex);
    if (!Outbox.Pool) {
        unwanted = std::move(Request); // the pool is gone; freed after the lock
        return;
    }
    const bool first = Outbox.Finished.empty();
    Outbox.Finished.push_back(std::move(Request));
    // One delivery call per batch: it takes everything finished until it
    // runs. Queued under the lock, so the pool cannot be destroyed meanwhile.
    if (first)
        QMetaObject::invokeMethod(Outbox.Pool, &TZibThumbnailPool::DeliverFinished, Qt::QueuedConnection);
}

void TZibThumbnailPool::DeliverFinished()
{
    std::vector<std::unique_ptr<TZibThumbnailRequest>> batch;
    {
        const std::lock_guard lock(FOutbox->Mutex);
        batch.swap(FOutbox->Finished);
    }
    for (const auto& request : batch) {
        ++FDelivered;
        if (OnDone)
            OnDone(*request);
    }
}
