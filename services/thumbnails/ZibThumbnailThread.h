#pragma once

#include "services/thumbnails/ZibThumbnailRequest.h"

#include <QSize>

#include <functional>
#include <memory>
#include <thread>

class TShellScout;
class TZibThumbnailQueue;

// How a worker gets the picture of one item: with the worker's own engine
// object, for the item's absolute list, at most Size. Runs on the worker's
// thread; a null image means no picture.
using TZibThumbnailExtractor = std::function<QImage(TShellScout& Browser, PCItemIDList IDList, QSize Size)>;

// The engine's way: the item's folder bound and the item made current,
// then ExtractThumbnail.
QImage ExtractThroughEngine(TShellScout& Browser, PCItemIDList IDList, QSize Size);

// One worker of a thumbnail pool: takes the newest request, extracts its
// picture on an engine object of its own and hands the request back. The
// engine is made on the worker's thread and never leaves it, and a request
// carries everything the worker reads, so a worker touches nothing of the
// view. Destroying the worker stops it after the extraction in hand.
class TZibThumbnailThread {
public:
    using TDone = std::function<void(std::unique_ptr<TZibThumbnailRequest> Request)>;

    TZibThumbnailThread(TZibThumbnailQueue& Queue, TZibThumbnailExtractor Extractor, TDone Done);
    ~TZibThumbnailThread();
    TZibThumbnailThread(const TZibThumbnailThread&) = delete;
    TZibThumbnailThread& operator=(const TZibThumbnailThread&) = delete;

    // Asks the worker to end without waiting for it (the destructor waits).
    void RequestStop() { FThread.request_stop(); }

private:
    void Execute(std::stop_token Stop);
    QImage Extract(TShellScout& Browser, const TZibThumbnailRequest& Request) const;

    TZibThumbnailQueue& FQueue;
    const TZibThumbnailExtractor FExtractor;
    const TDone FDone;
    std::jthread FThread; // last: the worker starts once everything it uses exists
};
