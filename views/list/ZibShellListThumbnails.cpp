// The thumbnail view: in the icon style with Thumbnails on, every item the
// list draws gets a framed placeholder with its large icon at once and a
// request to the list's thumbnail pool; the picture replaces the
// placeholder when it comes back, unless the list has moved on since.

#include "views/list/ZibShellList.h"

#include "services/thumbnails/ZibThumbnailPool.h"
#include "shell/ShellScout.h"
#include "views/common/SystemImageLists.h"

#include <QPainter>
#include <QPixmap>


using platform::ListItem;

namespace {

// The one-pixel frame of placeholders and pictures alike.
void DrawThumbnailFrame(QPainter& Painter, QSize Size)
{
    Painter.setPen(QColor(0xC0, 0xC0, 0xC0)); // silver
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(0, 0, Size.width() - 1, Size.height() - 1);
}

} // namespace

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
    // Images of the old size are gone; they come back with the next population.
    ClearThumbnails();
}

TZibThumbnailPool& TZibShellList::ThumbnailPool()
{
    if (!FThumbnailPool) {
        FThumbnailPool = new TZibThumbnailPool(this);
        FThumbnailPool->OnDone = [this](TZibThumbnailRequest& Request) { ThumbnailDone(Request); };
    }
    return *FThumbnailPool;
}

bool TZibShellList::ShowsThumbnails() const
{
    return FThumbnails && ViewStyle() == vsIcon;
}

void TZibShellList::ClearThumbnails()
{
    FThumbnailImages->clear();
    FThumbnailPlaceholders.clear();
    DropThumbnailRequests();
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
    // Items with the same icon share one picture.
    if (const auto found = FThumbnailPlaceholders.constFind(IconIndex); found != FThumbnailPlaceholders.cend())
        return *found;
    const QSize size = FThumbnailImages->iconSize();
    QPixmap placeholder(size);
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
    const int index = FThumbnailImages->add(ThumbnailPlaceholder(IconIndex));
    Item.setImageIndex(index);
    const IdListPtr folder = GetFolderIDList();
    if (index < 0 || !folder)
        return;
    // The request carries its own copy of the item's list: the engine's
    // current object moves on with the next item drawn.
    auto request = std::make_unique<TZibThumbnailRequest>();
    request->FImageIndex = index;
    request->FolderIdentity = FBrowser->ShellFolder();
    request->FGeneration = FThumbnailGeneration;
    request->FIDList = Relative ? ConcatPidls(folder.get(), Relative) : CopyPidl(folder.get());
    request->FWidth = ThumbnailWidth();
    request->FHeight = ThumbnailHeight();
    ThumbnailPool().Request(std::move(request));
}

void TZibShellList::ThumbnailDone(TZibThumbnailRequest& Request)
{
    const QImage& picture = Request.FResultBitmap;
    if (picture.isNull())
        return; // the placeholder stays
    // Asked for in an earlier population or for another folder: not ours any more.
    if (Request.FGeneration != FThumbnailGeneration || Request.FolderIdentity != FBrowser->ShellFolder()
        || Request.FImageIndex >= FThumbnailImages->count())
        return;
    // The picture sits in the top-left corner on the window's colour,
    // framed like the placeholder; what lies beyond the frame is cut.
    const QSize size = FThumbnailImages->iconSize();
    QPixmap framed(size);
    framed.fill(palette().color(QPalette::Base));
    {
        QPainter painter(&framed);
        painter.drawImage(0, 0, picture);
        DrawThumbnailFrame(painter, size);
    }
    FThumbnailImages->replace(Request.FImageIndex, QIcon(framed));
}
