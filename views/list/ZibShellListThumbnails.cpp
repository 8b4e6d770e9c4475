// The thumbnail view: in the icon style with Thumbnails on, every item the
// list draws gets a framed placeholder with its large icon at once and a
// request to the list's thumbnail pool; the picture replaces the
// placeholder when it comes back, unless the list has moved on since.
// At most MaxKeptThumbnails pictures are kept: beyond that, the pictures of
// items out of sight go back to their placeholders, drawn longest ago
// first, and are asked for again when their items are drawn again.
// Pictures are made for the screen's pixels: on a screen of pixel ratio 2 a
// 100 x 100 thumbnail is a 200 x 200 pixmap of ratio 2, asked for at 200
// pixels (so the shared cache's "large" 256 entry serves it, not a blurred
// upscale of the "normal" 128 one).

#include "views/list/ZibShellList.h"

#include "platform/paths/RootHandle.h"
#include "services/thumbnails/ZibThumbnailPool.h"
#include "shell/ShellScout.h"
#include "views/common/SystemImageLists.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

using platform::ListItem;

namespace {

// Pictures below a screenful would be given up while scrolling one screen.
constexpr int kMinKeptThumbnails = 64;

// The one-pixel frame of placeholders and pictures alike (one logical
// pixel: its line runs along the inside of the edge at any pixel ratio).
void DrawThumbnailFrame(QPainter& Painter, QSize Size)
{
    const QColor silver(0xC0, 0xC0, 0xC0);
    const int w = Size.width();
    const int h = Size.height();
    // Filled edges, not a pen: a pen's line straddles pixel boundaries and
    // misses a device pixel at some ratios.
    Painter.fillRect(QRect(0, 0, w, 1), silver);
    Painter.fillRect(QRect(0, h - 1, w, 1), silver);
    Painter.fillRect(QRect(0, 0, 1, h), silver);
    Painter.fillRect(QRect(w - 1, 0, 1, h), silver);
}

// The pixels of `Logical` at pixel ratio `Ratio`, rounded up.
QSize DevicePixels(QSize Logical, qreal Ratio)
{
    return QSize(int(std::ceil(Logical.width() * Ratio)), int(std::ceil(Logical.height() * Ratio)));
}

} // namespace

qreal TZibShellList::ThumbnailPixelRatio() const
{
    return std::max<qreal>(1, devicePixelRatioF());
}

void TZibShellList::SetThumbnails(bool Value)
{
    if (Value == FThumbnails)
        return;
    FThumbnails = Value;
    // Nothing asked for under the other setting is wanted any more, even
    // when the list cannot repopulate now.
    DropThumbnailRequests();
    if (Value) {
        setLargeImages(FThumbnailImages);
        SetViewStyle(vsIcon);
    } else {
        setLargeImages(FSystemImages->Large());
    }
    Populate();
}

void TZibShellList::SetThumbnailHeight(int Value)
{
    ResizeThumbnails(QSize(ThumbnailWidth(), Value));
}

void TZibShellList::SetThumbnailWidth(int Value)
{
    ResizeThumbnails(QSize(Value, ThumbnailHeight()));
}

void TZibShellList::ResizeThumbnails(QSize Size)
{
    Size = Size.expandedTo(QSize(1, 1));
    if (Size == FThumbnailImages->iconSize())
        return;
    FThumbnailImages->setIconSize(Size);
    FollowThumbnailBudget();
    // Images of the old size are gone; they come back with the next population.
    ClearThumbnails();
}

void TZibShellList::FollowThumbnailBudget()
{
    if (FKeptThumbnailsSet)
        return;
    // A framed picture is a pixmap of the thumbnail size in the screen's
    // pixels, 4 bytes a pixel.
    const QSize size = DevicePixels(FThumbnailImages->iconSize(), ThumbnailPixelRatio());
    const qint64 bytes = std::max<qint64>(1, qint64(size.width()) * size.height() * 4);
    FThumbnailKeeper.SetCapacity(int(std::max<qint64>(kMinKeptThumbnails, kKeptThumbnailBytes / bytes)));
}

void TZibShellList::SetMaxKeptThumbnails(int Value)
{
    FKeptThumbnailsSet = true;
    FThumbnailKeeper.SetCapacity(Value);
}

TZibThumbnailPool& TZibShellList::ThumbnailPool()
{
    if (!FThumbnailPool) {
        FThumbnailPool = new TZibThumbnailPool(this);
        FThumbnailPool->OnDone = [this](TZibThumbnailRequest& Request) { ThumbnailDone(Request); };
        FThumbnailPool->SetRootHandle(FRootHandle);
    }
    return *FThumbnailPool;
}

void TZibShellList::SetRootHandle(std::shared_ptr<const platform::RootHandle> Root)
{
    FRootHandle = std::move(Root);
    FRootHandleKnown = true;
    // No handle while the engine is confined to a root: the root could not
    // be held, and a picture opened by its path could lead outside.
    ShellEngine* engine = ShellEngine::current();
    FRootUnavailable = !FRootHandle && engine && !engine->verbEnvironment().allowedRoot.isEmpty();
    if (FThumbnailPool)
        FThumbnailPool->SetRootHandle(FRootHandle);
}

bool TZibShellList::ThumbnailRootHeld()
{
    if (!FRootHandleKnown) {
        FRootHandleKnown = true;
        ShellEngine* engine = ShellEngine::current();
        const QByteArray root = engine ? engine->verbEnvironment().allowedRoot : QByteArray();
        if (!root.isEmpty()) {
            FRootHandle = platform::RootHandle::open(root);
            FRootUnavailable = !FRootHandle;
            if (FThumbnailPool)
                FThumbnailPool->SetRootHandle(FRootHandle);
        }
    }
    // Without the root held, a picture could only be opened by its path,
    // and a shortcut would lead outside.
    return !FRootUnavailable;
}

bool TZibShellList::ShowsThumbnails() const
{
    return FThumbnails && ViewStyle() == vsIcon;
}

void TZibShellList::ClearThumbnails()
{
    FThumbnailImages->clear();
    FThumbnailPlaceholders.clear();
    FThumbnailSlots.clear();
    FThumbnailKeeper.Clear();
    DropThumbnailRequests();
}

ListItem* TZibShellList::ThumbnailOwner(int Index) const
{
    return Index >= 0 && size_t(Index) < FThumbnailSlots.size() ? FThumbnailSlots[size_t(Index)].Item : nullptr;
}

void TZibShellList::deleting(ListItem& Item)
{
    // The item's picture goes with it; its slot is never used again.
    const int index = Item.imageIndex();
    if (ThumbnailOwner(index) == &Item) {
        FThumbnailSlots[size_t(index)].Item = nullptr;
        if (FThumbnailKeeper.Holds(index)) {
            FThumbnailKeeper.Remove(index);
            FThumbnailImages->replace(index, QIcon());
        }
    }
    // An item that goes under a drag (a refresh) is no longer its target.
    FDrop.forget(Item);
    platform::ListControl::deleting(Item);
}

bool TZibShellList::ItemInSight(const ListItem& Item) const
{
    const QWidget* viewport = activeView()->viewport();
    const QRect sight(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    return itemRect(Item).intersects(sight);
}

void TZibShellList::KeepThumbnail(int Index)
{
    FThumbnailKeeper.Add(Index);
    const std::vector<int> surplus = FThumbnailKeeper.TakeSurplus([this](int Kept) {
        const ListItem* owner = ThumbnailOwner(Kept);
        return owner && ItemInSight(*owner);
    });
    for (const int given : surplus)
        GiveUpThumbnail(given);
}

void TZibShellList::GiveUpThumbnail(int Index)
{
    ListItem* owner = ThumbnailOwner(Index);
    if (!owner) {
        FThumbnailImages->replace(Index, QIcon());
        return;
    }
    // The placeholder again, and a new request when the item is next drawn.
    FThumbnailImages->replace(Index, ThumbnailPlaceholder(FThumbnailSlots[size_t(Index)].IconIndex));
    owner->invalidateInfo();
}

void TZibShellList::DropThumbnailRequests()
{
    // Results of requests made before now are discarded when they arrive;
    // those that have not started never will.
    ++FThumbnailGeneration;
    if (FThumbnailPool)
        FThumbnailPool->DropQueued();
}

QIcon TZibShellList::ThumbnailPlaceholder(int IconIndex)
{
    // Placeholders made for another pixel ratio (the window moved to another
    // screen) are made again, and the budget follows the new pixel size.
    const qreal ratio = ThumbnailPixelRatio();
    if (ratio != FThumbnailPlaceholderRatio) {
        FThumbnailPlaceholders.clear();
        FThumbnailPlaceholderRatio = ratio;
        FollowThumbnailBudget();
    }
    // Items with the same icon share one picture.
    if (const auto found = FThumbnailPlaceholders.constFind(IconIndex); found != FThumbnailPlaceholders.cend())
        return *found;
    const QSize size = FThumbnailImages->iconSize();
    QPixmap placeholder(DevicePixels(size, ratio));
    placeholder.setDevicePixelRatio(ratio);
    placeholder.fill(Qt::white);
    {
        QPainter painter(&placeholder);
        DrawThumbnailFrame(painter, size);
        const platform::ImageList& large = *FSystemImages->Large();
        const QSize icon = large.iconSize();
        const QPoint centred((size.width() - icon.width()) / 2, (size.height() - icon.height()) / 2);
        large.paint(painter, QRect(centred, icon), IconIndex);
    }
    const QIcon made(placeholder);
    FThumbnailPlaceholders.insert(IconIndex, made);
    return made;
}

void TZibShellList::LoadThumbnail(ListItem& Item, int IconIndex, PCItemIDList Relative)
{
    // An item drawn again after its picture was given up keeps its image
    // index (the placeholder is there already) and asks again.
    int index = Item.imageIndex();
    if (ThumbnailOwner(index) == &Item) {
        if (FThumbnailKeeper.Holds(index))
            return; // the picture is still there
    } else {
        index = FThumbnailImages->add(ThumbnailPlaceholder(IconIndex));
        Item.setImageIndex(index);
        if (index >= 0) {
            FThumbnailSlots.resize(std::max(FThumbnailSlots.size(), size_t(index) + 1));
            FThumbnailSlots[size_t(index)] = {&Item, IconIndex};
        }
    }
    const IdListPtr folder = GetFolderIDList();
    if (index < 0 || !folder || !ThumbnailRootHeld())
        return;
    // The request carries its own copy of the item's list: the engine's
    // current object moves on with the next item drawn.
    auto request = std::make_unique<TZibThumbnailRequest>();
    request->FImageIndex = index;
    request->FolderIdentity = FBrowser->ShellFolder();
    request->FGeneration = FThumbnailGeneration;
    request->FIDList = Relative ? ConcatPidls(folder.get(), Relative) : CopyPidl(folder.get());
    // Asked for in the screen's pixels: the extractor picks the cache's size
    // class from them.
    const QSize pixels = DevicePixels(QSize(ThumbnailWidth(), ThumbnailHeight()), ThumbnailPixelRatio());
    request->FWidth = pixels.width();
    request->FHeight = pixels.height();
    ThumbnailPool().Request(std::move(request));
}

void TZibShellList::ThumbnailDone(TZibThumbnailRequest& Request)
{
    const QImage& picture = Request.FResultBitmap;
    if (picture.isNull())
        return; // the placeholder stays
    // Asked for in an earlier population or for another folder, or its item
    // is gone: not ours any more.
    if (Request.FGeneration != FThumbnailGeneration || Request.FolderIdentity != FBrowser->ShellFolder()
        || Request.FImageIndex >= FThumbnailImages->count() || !ThumbnailOwner(Request.FImageIndex))
        return;
    // The picture sits in the top-left corner on the window's colour,
    // framed like the placeholder; what lies beyond the frame is cut.
    // The frame is in the pixels the picture was asked for (a new thumbnail
    // size discards the requests made before it), at their pixel ratio.
    const QSize size = FThumbnailImages->iconSize();
    const qreal ratio = std::max<qreal>(1, qreal(Request.FWidth) / size.width());
    QPixmap framed(QSize(Request.FWidth, Request.FHeight));
    framed.setDevicePixelRatio(ratio);
    framed.fill(palette().color(QPalette::Base));
    {
        QPainter painter(&framed);
        // A picture is never enlarged: one smaller than asked for is shown
        // at the size it would have had at ratio 1 (its own pixels, or the
        // frame's size), not at a fraction of it.
        const qreal fits = std::max(qreal(picture.width()) / size.width(), qreal(picture.height()) / size.height());
        QImage shown = picture;
        shown.setDevicePixelRatio(std::clamp(fits, qreal(1), ratio));
        painter.drawImage(0, 0, shown);
        DrawThumbnailFrame(painter, size);
    }
    FThumbnailImages->replace(Request.FImageIndex, QIcon(framed));
    KeepThumbnail(Request.FImageIndex);
}
