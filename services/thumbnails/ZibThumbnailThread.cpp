#include "services/thumbnails/ZibThumbnailThread.h"

#include "services/thumbnails/ZibThumbnailQueue.h"
#include "shell/ShellScout.h"

namespace {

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

QImage ExtractThroughEngine(TShellScout& Browser, PCItemIDList IDList, QSize Size)
{
    Browser.SetAbsoluteIDList(IDList);
    return Browser.ExtractThumbnail(Size.width(), Size.height());
}

TZibThumbnailThread::TZibThumbnailThread(TZibThumbnailQueue& Queue, TZibThumbnailExtractor Extractor, TDone Done)
    : FQueue(Queue)
    , FExtractor(std::move(Extractor))
    , FDone(std::move(Done))
    , FThread([this](std::stop_token Stop) { Execute(std::move(Stop)); })
{
}

TZibThumbnailThread::~TZibThumbnailThread() = default; // the thread is asked to stop and joined

void TZibThumbnailThread::Execute(std::stop_token Stop)
{
    const std::unique_ptr<TShellScout> browser = MakeBrowser();
    while (std::unique_ptr<TZibThumbnailRequest> request = FQueue.Take(Stop)) {
        if (browser)
            request->FResultBitmap = Extract(*browser, *request);
        FQueue.Finish();
        FDone(std::move(request));
    }
}

QImage TZibThumbnailThread::Extract(TShellScout& Browser, const TZibThumbnailRequest& Request) const
{
    // A folder that is gone, a file that vanished or was replaced: no
    // picture, and nothing else happens.
    try {
        return FExtractor(Browser, Request.FIDList.get(), QSize(Request.FWidth, Request.FHeight));
    } catch (...) {
        return {};
    }
}
