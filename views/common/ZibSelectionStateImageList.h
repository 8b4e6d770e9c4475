#pragma once

#include "platform/widgets/ImageList.h"

// The check-state pictures both views draw before their items' icons:
// image n belongs to check state n (TZibCheckState) — blank, no checkbox
// (checkered grey box), ticked, empty box, and greyed with a tick. 16 x 16
// pixels, a 12 x 12 box with a black border centred in the cell.
class TZibSelectionStateImageList : public platform::ImageList {
    Q_OBJECT
public:
    explicit TZibSelectionStateImageList(QObject* owner = nullptr);
};
