/*
 * Copies system icons into the control's list on demand and in index order, after setting the
 * overlays at construction.
 */
#include "views/tree/TreeImages.h"

TreeImages::TreeImages(QObject* owner)
    : FSystem(new TZibSystemImageList(owner))
    , FControl(new platform::ImageList(QSize(FSystem->Width(), FSystem->Height()), owner))
{
    for (int overlay = 0; overlay < platform::SystemImageList::kOverlayCount; ++overlay)
        FControl->setOverlay(overlay, QIcon(FSystem->GetOverlay(overlay)));
}

int TreeImages::Use(int index)
{
    if (index < 0)
        return index;
    // An index past the system list's end stops at its last icon.
    while (FControl->count() <= index && FControl->count() < FSystem->Count())
        FControl->add(FSystem->GetIcon(FControl->count()));
    return index;
}
