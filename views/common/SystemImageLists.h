#pragma once

#include "platform/widgets/ImageList.h"

#include <QObject>

// The system image list as the item controls draw it: a 16 px and a 32 px
// image list over one store, holding the process-wide system list's icons
// under the same indexes, and its overlays. The system list grows as the
// engine meets new icons, so a view calls Sync with an index before it
// shows it; icons the system list gained since are copied then.
class TZibSystemImageLists : public QObject {
    Q_OBJECT
public:
    explicit TZibSystemImageLists(QObject* owner = nullptr);

    platform::ImageList* Small() const { return FSmall; }
    platform::ImageList* Large() const { return FLarge; }

    // Makes `index` drawable (nothing for a negative or known index).
    void Sync(int index);

private:
    platform::ImageList* FSmall;
    platform::ImageList* FLarge;
};
