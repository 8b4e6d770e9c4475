#pragma once

#include "services/thumbnails/ZibThumbnailRequest.h"

#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class TShellScout;
class TZibThumbnailQueue;

namespace platform {
class RootHandle;
}

// How a worker gets the picture of one item: with the worker's own engine
// object, for the item's absolute list, at most Size. Runs on the worker's
// thread; a null image means no picture.
using TZibThumbnailExtractor = std::function<QImage(TShellScout& Browser, PCItemIDList IDList, QSize Size)>;

// The engine's way: the item's folder bound and the item made current,
// then its file's thumbnail; with a Root, the file is opened beneath it.
QImage ExtractThroughEngine(TShellScout& Browser, PCItemIDList IDList, QSize Size,
                            const std::shared_ptr<const platform::RootHandle>& Root = {});

// One worker of a thumbnail pool: takes the newest request, extracts its
// picture on an engine object of its own and hands the request back. The
// engine is made on the worker's thread and never leaves it, and a request
// carries everything the worker reads, so a worker touches nothing of the
// view.
//
// A worker can be caught in a call the kernel never ends (a read from a
// hung network mount); waiting for it would hold whoever waits for good,
// the window closing or the program's end. So it is stopped with a
// deadline: one that has not ended by then is left to end by itself. It
// shares the queue and its done function with the pool (so they outlive
// both), keeps its own copy of the extraction, and is counted in
// Abandoned() until it ends.
class TZibThumbnailThread {
public:
    using TDone = std::function<void(std::unique_ptr<TZibThumbnailRequest> Request)>;

    // How long the destructor waits for a worker to end.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    // Extractor empty: the engine's way (ExtractThroughEngine with the
    // request's root).
    TZibThumbnailThread(std::shared_ptr<TZibThumbnailQueue> Queue, TZibThumbnailExtractor Extractor, TDone Done);
    // Stops the worker, waiting at most kStopWait (see StopBy).
    ~TZibThumbnailThread();
    TZibThumbnailThread(const TZibThumbnailThread&) = delete;
    TZibThumbnailThread& operator=(const TZibThumbnailThread&) = delete;

    // Asks the worker to end without waiting for it.
    void RequestStop() { FThread.request_stop(); }
    // Asks the worker to end and waits until it has, or until Deadline:
    // true when it ended; false when it was left running (then it ends by
    // itself, hands nothing back that anyone waits for, and is counted in
    // Abandoned() until then).
    bool StopBy(std::chrono::steady_clock::time_point Deadline);

    // Workers of the whole process that were left running and have not
    // ended yet. The program's end does not wait for them.
    static int Abandoned();

private:
    struct TShared;
    static void Execute(const std::shared_ptr<TShared>& Shared, std::stop_token Stop);
    static QImage Extract(const TShared& Shared, TShellScout& Browser, const TZibThumbnailRequest& Request);

    const std::shared_ptr<TShared> FShared;
    std::jthread FThread; // last: the worker starts once everything it uses exists
};
