#include "services/thumbnails/ZibThumbnailThread.h"

#include "platform/namespace/ShellFolder.h"
#include "platform/thumbnails/ImageExtractor.h"
#include "services/thumbnails/ZibThumbnailQueue.h"
#include "shell/ShellScout.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<int> gAbandoned{0};

// The worker's private engine, or null when the namespace cannot give one
// (then no request gets a picture).
std::unique_ptr<TShellScout> MakeBrowser()
{
    try {
        auto browser = std::make_unique<TShellScout>();
        browser->SetShowErrorMessages(false); // a worker never shows anything
        return browser;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// What the worker uses, held by the worker and its owner alike, so a worker
// left running never reaches into anything that is gone.
struct TZibThumbnailThread::TShared {
    TShared(std::shared_ptr<TZibThumbnailQueue> Queue, TZibThumbnailExtractor Extractor, TDone Done)
        : Queue(std::move(Queue))
        , Extractor(std::move(Extractor))
        , Done(std::move(Done))
    {
    }

    const std::shared_ptr<TZibThumbnailQueue> Queue;
    const TZibThumbnailExtractor Extractor;
    const TDone Done;

    std::mutex Mutex;
    std::condition_variable Changed;
    bool Ended = false;     // the worker has left its loop and freed its engine
    bool Abandoned = false; // its owner stopped waiting for it
};

QImage ExtractThroughEngine(TShellScout& Browser, PCItemIDList IDList, QSize Size,
                            const std::shared_ptr<const platform::RootHandle>& Root)
{
    Browser.SetAbsoluteIDList(IDList);
    if (!Root)
        return Browser.ExtractThumbnail(Size.width(), Size.height());
    // The same extraction, the file opened beneath the root.
    const platform::ShellFolder* folder = Browser.ShellFolder();
    const IdListPtr item = Browser.GetObjectIDList();
    QByteArray path;
    if (!folder || !item || !folder->contentPathOf(item.get(), path))
        return {};
    const QSize size = Size.width() <= 0 || Size.height() <= 0 ? QSize(64, 64) : Size;
    return platform::extractThumbnail(path, size, Root);
}

TZibThumbnailThread::TZibThumbnailThread(std::shared_ptr<TZibThumbnailQueue> Queue, TZibThumbnailExtractor Extractor,
                                         TDone Done)
    : FShared(std::make_shared<TShared>(std::move(Queue), std::move(Extractor), std::move(Done)))
    , FThread([Shared = FShared](std::stop_token Stop) { Execute(Shared, std::move(Stop)); })
{
}

TZibThumbnailThread::~TZibThumbnailThread()
{
    StopBy(std::chrono::steady_clock::now() + kStopWait);
}

bool TZibThumbnailThread::StopBy(std::chrono::steady_clock::time_point Deadline)
{
    if (!FThread.joinable())
        return true;
    FThread.request_stop();
    {
        std::unique_lock lock(FShared->Mutex);
        if (!FShared->Changed.wait_until(lock, Deadline, [this] { return FShared->Ended; })) {
            // Decided under the lock the worker takes to end, so it is
            // counted off exactly when it was counted on.
            FShared->Abandoned = true;
            ++gAbandoned;
            lock.unlock();
            FThread.detach();
            return false;
        }
    }
    FThread.join(); // it has ended its work; only its return is left
    return true;
}

int TZibThumbnailThread::Abandoned()
{
    return gAbandoned.load();
}

void TZibThumbnailThread::Execute(const std::shared_ptr<TShared>& Shared, std::stop_token Stop)
{
    {
        const std::unique_ptr<TShellScout> browser = MakeBrowser();
        while (!Stop.stop_requested()) {
            std::unique_ptr<TZibThumbnailRequest> request = Shared->Queue->Take(Stop);
            if (!request)
                break;
            if (browser)
                request->FResultBitmap = Extract(*Shared, *browser, *request);
            Shared->Queue->Finish();
            Shared->Done(std::move(request));
        }
    }
    const std::lock_guard lock(Shared->Mutex);
    Shared->Ended = true;
    if (Shared->Abandoned)
        --gAbandoned;
    Shared->Changed.notify_all();
}

QImage TZibThumbnailThread::Extract(const TShared& Shared, TShellScout& Browser, const TZibThumbnailRequest& Request)
{
    // A folder that is gone, a file that vanished or was replaced: no
    // picture, and nothing else happens.
    const QSize size(Request.FWidth, Request.FHeight);
    try {
        if (Shared.Extractor)
            return Shared.Extractor(Browser, Request.FIDList.get(), size);
        return ExtractThroughEngine(Browser, Request.FIDList.get(), size, Request.FRootHandle);
    } catch (...) {
        return {};
    }
}
