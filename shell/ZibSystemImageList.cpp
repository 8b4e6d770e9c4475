/*
 * Serves small or large system icons, either straight from the process-wide list or from a private
 * snapshot of it. Bind() chooses the source: it points FHandle at the system list for sharing, or
 * leaves it null and fills FOwnImages and FOwnOverlays. The getters look at FHandle alone to
 * decide where to read, so a snapshot follows a new size only after Bind() has run again.
 */
#include "shell/ZibSystemImageList.h"

using platform::SystemImageList;

TZibSystemImageList::TZibSystemImageList(QObject* AOwner)
    : QObject(AOwner)
{
    FShareImages = true;
    FSize = si_small;
    Bind();
}

void TZibSystemImageList::SetSize(TZibImageListSize Value)
{
    // FSize must change before Bind(), which copies at systemSize(). Setting the same size again
    // still rebinds and calls OnChange.
    FSize = Value;
    Bind();
}

void TZibSystemImageList::SetShareImages(bool Value)
{
    FHandle = nullptr;
    FShareImages = Value;
    Bind();
}

SystemImageList::Size TZibSystemImageList::systemSize() const
{
    return FSize == si_small ? SystemImageList::Size::Small : SystemImageList::Size::Large;
}

void TZibSystemImageList::Bind()
{
    SystemImageList& system = SystemImageList::instance();
    FOwnImages.clear();
    // The overlay array has a fixed length and cannot be cleared like the vector; without this,
    // switching to sharing would keep the old pixmaps alive.
    for (QPixmap& overlay : FOwnOverlays)
        overlay = QPixmap();
    if (FShareImages) {
        FHandle = &system;
    } else {
        // A copy of every image the system list holds now; the system list stays as it is.
        FHandle = nullptr;
        const int count = system.count();
        FOwnImages.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            FOwnImages.push_back(system.pixmap(i, systemSize()));
        for (int i = 0; i < SystemImageList::kOverlayCount; ++i)
            FOwnOverlays[i] = system.overlayPixmap(i, systemSize());
    }
    if (OnChange)
        OnChange(this);
}

int TZibSystemImageList::Width() const
{
    return SystemImageList::pixelSize(systemSize());
}

int TZibSystemImageList::Count() const
{
    return FHandle ? FHandle->count() : static_cast<int>(FOwnImages.size());
}

QPixmap TZibSystemImageList::GetImage(int Index) const
{
    if (FHandle)
        return FHandle->pixmap(Index, systemSize());
    // A snapshot does not grow: with 40 images copied, index 40 gives a null pixmap even if the
    // system list has since gained it.
    if (Index < 0 || static_cast<std::size_t>(Index) >= FOwnImages.size())
        return {};
    return FOwnImages[static_cast<std::size_t>(Index)];
}

QIcon TZibSystemImageList::GetIcon(int Index) const
{
    if (FHandle)
        return FHandle->icon(Index);
    const QPixmap image = GetImage(Index);
    return image.isNull() ? QIcon() : QIcon(image);
}

QPixmap TZibSystemImageList::GetOverlay(int OverlayIndex) const
{
    if (FHandle)
        return FHandle->overlayPixmap(OverlayIndex, systemSize());
    if (OverlayIndex < 0 || OverlayIndex >= SystemImageList::kOverlayCount)
        return {};
    return FOwnOverlays[OverlayIndex];
}
