// TZibSystemImageList: bound to the system image list, small or large, shared or copied.
#include "shell/ZibSystemImageList.h"

#include <gtest/gtest.h>

namespace {

using platform::SystemImageList;

TEST(ZibSystemImageList, ANewListSharesTheSmallSystemList)
{
    const TZibSystemImageList list;
    EXPECT_EQ(list.Size(), si_small);
    EXPECT_TRUE(list.ShareImages());
    EXPECT_EQ(list.DrawingStyle, dsNormal);
    EXPECT_EQ(list.Handle(), &SystemImageList::instance());
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
}

TEST(ZibSystemImageList, SizeAndSharingBindAnew)
{
    SystemImageList& system = SystemImageList::instance();
    // The index comes from the system list but is used for the own copies as well, which relies on
    // a copy keeping the positions of its images.
    const int folder = system.indexOf({QStringLiteral("folder")});
    TZibSystemImageList list;
    int changes = 0;
    list.OnChange = [&changes, &list](QObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    const struct { TZibImageListSize size; bool share; int pixels; } cases[] = {
        {si_large, true, 32}, {si_small, true, 16}, {si_large, false, 32}, {si_small, false, 16},
    };
    for (const auto& c : cases) {
        const int before = changes;
        list.SetShareImages(c.share);
        list.SetSize(c.size);
        // Each setter notifies once even when the value stays the same: the first case sets
        // sharing to true, which it already is, and still expects two changes.
        EXPECT_EQ(changes - before, 2);
        // A list with its own copy has no system list to hand out, so its handle is null although
        // its images can still be fetched.
        EXPECT_EQ(list.Handle(), c.share ? &system : nullptr);
        EXPECT_EQ(list.Width(), c.pixels);
        const QPixmap image = list.GetImage(folder);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(c.pixels, c.pixels));
        // An overlay covers half the image's side, 16 for a large list and 8 for a small one.
        // Device-independent sizes keep this true on scaled screens.
        EXPECT_EQ(list.GetOverlay(SystemImageList::kShortcutOverlay).deviceIndependentSize().toSize(),
                  QSize(c.pixels / 2, c.pixels / 2));
        EXPECT_TRUE(list.GetImage(-1).isNull());
    }
}

TEST(ZibSystemImageList, AnOwnCopyHoldsTheImagesOfItsMoment)
{
    SystemImageList& system = SystemImageList::instance();
    // Puts at least one image in the system list before the copy is taken.
    system.indexOf({QStringLiteral("computer")});
    TZibSystemImageList shared;
    TZibSystemImageList copy;
    copy.SetShareImages(false);
    const int count = system.count();
    EXPECT_EQ(copy.Count(), count);
    // The first name must be new to the process-wide system list: only then is an image appended,
    // at the index equal to the old count. With 5 images before, the new index is 5, the copy
    // still holds 0 to 4 and returns a null image for 5.
    const int added = system.indexOf({QStringLiteral("x-zib-later"), QStringLiteral("text-x-generic")});
    EXPECT_EQ(added, count);
    EXPECT_EQ(copy.Count(), count);           // the copy stays as it was
    EXPECT_TRUE(copy.GetImage(added).isNull());
    EXPECT_EQ(shared.Count(), count + 1);     // the shared list grows with the system list
    EXPECT_FALSE(shared.GetImage(added).isNull());
    EXPECT_EQ(system.count(), count + 1);     // copying left the system list alone
}

} // namespace
