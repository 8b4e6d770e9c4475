#include "views/common/SystemImageLists.h"

#include "platform/icons/SystemImageList.h"

using platform::SystemImageList;

TZibSystemImageLists::TZibSystemImageLists(QObject* owner)
    : QObject(owner)
    , FSmall(new platform::ImageList(QSize(SystemImageList::kSmallSize, SystemImageList::kSmallSize), this))
    , FLarge(new platform::ImageList(QSize(SystemImageList::kLargeSize, SystemImageList::kLargeSize), *FSmall, this))
{
    SystemImageList& system = SystemImageList::instance();
    for (int overlay = 0; overlay < SystemImageList::kOverlayCount; ++overlay)
        FSmall->setOverlay(overlay, system.overlay(overlay));
}

void TZibSystemImageLists::Sync(int index)
{
    if (index < FSmall->count())
        return;
    // Icons are made when first copied; the store is shared, so adding to
    // the small list serves the large one too.
    const SystemImageList& system = SystemImageList::instance();
    const int known = system.count();
    for (int i = FSmall->count(); i < known; ++i)
        FSmall->add(system.icon(i));
}
