/*
 * Checks the image lists the views draw from: the small and large copies of the system icon list,
 * and the images for the checkbox states.
 */
#include "views/common/SystemImageLists.h"
#include "views/common/ShellViewTypes.h"
#include "views/common/ZibSelectionStateImageList.h"

#include "platform/icons/SystemImageList.h"

#include <gtest/gtest.h>

using platform::SystemImageList;

TEST(SystemImageLists, SyncCopiesTheIconsTheSystemListGained)
{
    TZibSystemImageLists images;
    EXPECT_EQ(images.Small()->iconSize(), QSize(16, 16));
    EXPECT_EQ(images.Large()->iconSize(), QSize(32, 32));
    // The index belongs to the system list; after Sync() the copies must reach it, so index 5
    // needs a count of at least 6.
    const int index = SystemImageList::instance().indexOf({QStringLiteral("folder")});
    images.Sync(index);
    EXPECT_GT(images.Small()->count(), index);
    EXPECT_EQ(images.Large()->count(), images.Small()->count()); // one store, two sizes
    EXPECT_FALSE(images.Large()->icon(index).isNull());
    EXPECT_FALSE(images.Small()->overlay(SystemImageList::kShortcutOverlay).isNull());
    images.Sync(-1); // nothing to do
}

TEST(SelectionStateImages, OneImagePerCheckState)
{
    TZibSelectionStateImageList images;
    EXPECT_EQ(images.iconSize(), QSize(16, 16));
    // The check states serve as image indexes counted from 0 and cstGrayed is the last, hence the
    // one added.
    EXPECT_EQ(images.count(), cstGrayed + 1);
    EXPECT_NE(images.pixmap(cstChecked).toImage(), images.pixmap(cstUnchecked).toImage());
}
