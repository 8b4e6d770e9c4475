#pragma once

#include "platform/icons/SystemImageList.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <vector>

enum TZibImageListSize { si_small, si_large };
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

// An image list bound to the system image list, in its small or large
// form, for the views to hand to their controls. The icon indexes the
// engine reports point into it. While ShareImages is set (the default) it
// only borrows the process-wide list, which also grows as new icons are
// asked for; without ShareImages it keeps its own copy of every image the
// system list held when it was bound.
class TZibSystemImageList : public QObject {
    Q_OBJECT
public:
    explicit TZibSystemImageList(QObject* AOwner = nullptr);

    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool Value);
    TZibImageListSize Size() const { return FSize; }
    void SetSize(TZibImageListSize Value);
    TDrawingStyle DrawingStyle = dsNormal;
    std::function<void(QObject* Sender)> OnChange;

    // The list bound to: the process-wide system image list while images
    // are shared, null while the list holds its own copy.
    const platform::SystemImageList* Handle() const { return FHandle; }
    int Width() const;
    int Height() const { return Width(); }
    int Count() const;
    // The image at Index in the list's size (a null pixmap for none).
    QPixmap GetImage(int Index) const;
    QIcon GetIcon(int Index) const;
    // Overlay images: 0 shared, 1 shortcut.
    QPixmap GetOverlay(int OverlayIndex) const;

private:
    void Bind();
    platform::SystemImageList::Size systemSize() const;

    TZibImageListSize FSize = si_small;
    bool FShareImages = true;
    const platform::SystemImageList* FHandle = nullptr;
    std::vector<QPixmap> FOwnImages;
    QPixmap FOwnOverlays[platform::SystemImageList::kOverlayCount];
};
