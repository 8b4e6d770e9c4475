#include "services/thumbnails/ZibThumbnailPool.h"

#include <QThread>

#include <algorithm>

int TZibThumbnailPool::DefaultMaxRunning()
{
    return std::max(2, QThread::idealThreadCount());
}

TZibThumbnailPool::TZibThumbnailPool(QObject* Parent, int MaxRunning)
    : QObject(Parent)
    , FMaxRunning(std::max(1, MaxRunning))
{
}

TZibThumbnailPool::~TZibThumbnailPool()
{
    FQueue.DropAll();
    // All workers are asked first, so they end side by side.
    for (const auto& thread : FThreads)
        thread->RequestStop();
    FThreads.clear();
    // Results still waiting go with the pool; a delivery already queued
    // for it is dropped by Qt with the object.
}

void TZibThumbnailPool::Request(std::unique_ptr<TZibThumbnailRequest> Request)
{
    ++FRequested;
    FQueue.Push(std::move(Request));
    StartWorkerIfNeeded();
}

void TZibThumbnailPool::StartWorkerIfNeeded()
{
    const auto threads = static_cast<int>(FThreads.size());
    if (threads >= FMaxRunning || FQueue.Queued() + FQueue.Running() <= threads)
        return;
    FThreads.push_back(std::make_unique<TZibThumbnailThread>(
        FQueue, FExtractor, [this](std::unique_ptr<TZibThumbnailRequest> done) { Finished(std::move(done)); }));
}

int TZibThumbnailPool::DropQueued()
{
    const int dropped = FQueue.DropAll();
    FDropped += dropped;
    return dropped;
}

TZibThumbnailPool::TCounters TZibThumbnailPool::Counters() const
{
    TCounters counters;
    counters.Queued = FQueue.Queued();
    counters.Running = FQueue.Running();
    counters.PeakRunning = FQueue.PeakRunning();
    counters.Threads = static_cast<int>(FThreads.size());
    counters.Requested = FRequested;
    counters.Dropped = FDropped;
    counters.Delivered = FDelivered;
    return counters;
}

void TZibThumbnailPool::Finished(std::unique_ptr<TZibThumbnailRequest> Request)
{
    bool first = false;
    {
        const std::lock_guard lock(FFinishedMutex);
        first = FFinished.empty();
        FFinished.push_back(std::move(Request));
    }
    // One delivery call per batch: it takes everything finished until it runs.
    if (first)
        QMetaObject::invokeMethod(this, &TZibThumbnailPool::DeliverFinished, Qt::QueuedConnection);
}

void TZibThumbnailPool::DeliverFinished()
{
    std::vector<std::unique_ptr<TZibThumbnailRequest>> batch;
    {
        const std::lock_guard lock(FFinishedMutex);
        batch.swap(FFinished);
    }
    for (const auto& request : batch) {
        ++FDelivered;
        if (OnDone)
            OnDone(*request);
    }
}
