#pragma once

#include "platform/widgets/ImageList.h"
#include "shell/ZibSystemImageList.h"

// The tree control draws from a platform image list; the engine's icon
// indexes point into the system image list. This keeps the control's list
// a mirror of the system list's small icons, filled up to the highest index
// a node uses, so both lists share every index.
class TreeImages {
public:
    explicit TreeImages(QObject* owner);

    TZibSystemImageList& System() { return *FSystem; }
    platform::ImageList& Control() { return *FControl; }
    // Makes `index` drawable in the control's list; returns it.
    int Use(int index);

private:
    TZibSystemImageList* FSystem;
    platform::ImageList* FControl;
};
