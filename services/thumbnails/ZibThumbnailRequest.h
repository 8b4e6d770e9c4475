#pragma once

#include "shell/ShellGlobals.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace platform {
class RootHandle;
}

// One item's thumbnail, from the view that wants it to a worker and back.
// The worker reads FIDList, the size and the root and writes FResultBitmap
// only; the rest is the view's, read again when the request is handed back
// on the view's thread.
struct TZibThumbnailRequest {
    int FImageIndex = -1;                 // the image the picture is to replace
    const void* FolderIdentity = nullptr; // the view's folder object when asked; only ever compared
    std::uint64_t FGeneration = 0;        // the view's population when asked
    IdListPtr FIDList;                    // the item's absolute list: the request's own copy
    int FWidth = 0;
    int FHeight = 0;
    // The folder the file must be opened beneath; null when the view is not
    // confined to one.
    std::shared_ptr<const platform::RootHandle> FRootHandle;
    QImage FResultBitmap; // null when there is no picture
};
