// The process-wide system image list: indexes, themed icons, both sizes, overlays.
#include "platform/core/IconTheme.h"
#include "platform/icons/SystemImageList.h"

#include <QImage>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::SystemImageList;

namespace {

// The list is one instance for the whole process and other tests add to it, so indexes are
// compared with one another and not with fixed numbers.
TEST(SystemImageList, OneIndexPerNameListFromEveryThread)
{
    SystemImageList& list = SystemImageList::instance();
    const QStringList folder{QStringLiteral("folder")};
    const QStringList png{QStringLiteral("image-png"), QStringLiteral("image-x-generic")};
    const int folderIndex = list.indexOf(folder);
    EXPECT_GE(folderIndex, 0);
    EXPECT_EQ(list.indexOf(folder), folderIndex);
    EXPECT_NE(list.indexOf(png), folderIndex);
    // namesOf undoes indexOf and returns the whole list of names in order, not just the first one.
    EXPECT_EQ(list.namesOf(list.indexOf(png)), png);
    // An empty name list gets no entry. Both ends of the range are tried next: -1 lies before the
    // first index and count() just past the last.
    EXPECT_EQ(list.indexOf({}), -1);
    EXPECT_TRUE(list.namesOf(-1).isEmpty());
    EXPECT_TRUE(list.namesOf(list.count()).isEmpty());

    // Workers asking for the same new names at once all get one index.
    std::vector<int> seen(8, -2);
    std::vector<std::thread> workers;
    // Each worker writes to its own element of seen, so that vector needs no lock; the image list
    // is what they compete for. The number i is captured by value because the loop goes on
    // changing it.
    for (std::size_t i = 0; i < seen.size(); ++i)
        workers.emplace_back([&seen, i, &list] {
            // Each round overwrites the last, so what stays in seen is the index for n = 49, hence
            // "x-test-49" below.
            for (int n = 0; n < 50; ++n)
                seen[i] = list.indexOf({QStringLiteral("x-test-%1").arg(n), QStringLiteral("text-x-generic")});
        });
    // All workers must have ended before seen is read.
    for (std::thread& worker : workers)
        worker.join();
    for (const int index : seen)
        EXPECT_EQ(index, seen.front());
    EXPECT_EQ(list.namesOf(seen.front()).first(), QStringLiteral("x-test-49"));
}

TEST(SystemImageList, IconsComeFromAnInstalledThemeInBothSizes)
{
    // Has to come before the lookups, which need a theme name to be set.
    platform::ensureIconTheme();
    ASSERT_FALSE(QIcon::themeName().isEmpty());
    SystemImageList& list = SystemImageList::instance();
    for (const char* name : {"folder", "folder-open", "drive-harddisk", "drive-removable-media", "computer",
                             "network-workgroup", "user-trash", "user-trash-full", "user-desktop", "user-home",
                             "image-x-generic", "text-x-generic"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(name))) << "theme " << QIcon::themeName().toStdString();
        const int index = list.indexOf({QString::fromLatin1(name)});
        const QPixmap small = list.pixmap(index, SystemImageList::Size::Small);
        const QPixmap large = list.pixmap(index, SystemImageList::Size::Large);
        ASSERT_FALSE(small.isNull());
        ASSERT_FALSE(large.isNull());
        // Sizes are compared in device-independent units: at a scale factor of 2 the small pixmap
        // has 32 pixels a side and still counts as 16.
        EXPECT_EQ(small.deviceIndependentSize().toSize(), QSize(16, 16));
        EXPECT_EQ(large.deviceIndependentSize().toSize(), QSize(32, 32));
        // Something is drawn, not an empty square.
        const QImage image = large.toImage();
        // The scan stops at the first pixel that is not fully transparent.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted);
    }
}

TEST(SystemImageList, UnknownNamesFallBackToGenericAndStandardIcons)
{
    SystemImageList& list = SystemImageList::instance();
    // The type's own icon is missing: its generic icon stands in.
    const int index = list.indexOf({QStringLiteral("application-x-no-such-type"), QStringLiteral("text-x-generic")});
    EXPECT_FALSE(list.pixmap(index, SystemImageList::Size::Small).isNull());
    // Nothing of the theme at all: Qt's own icon of the kind.
    for (const char* name : {"x-no-such-icon", "folder-x-no-such"})
        EXPECT_FALSE(list.pixmap(list.indexOf({QString::fromLatin1(name)}), SystemImageList::Size::Large).isNull()) << name;
    EXPECT_TRUE(list.pixmap(-1, SystemImageList::Size::Small).isNull());
}

TEST(SystemImageList, OverlaysSharedAndShortcut)
{
    SystemImageList& list = SystemImageList::instance();
    for (int overlay : {SystemImageList::kSharedOverlay, SystemImageList::kShortcutOverlay}) {
        const QPixmap emblem = list.overlayPixmap(overlay, SystemImageList::Size::Large);
        ASSERT_FALSE(emblem.isNull()) << overlay;
        // The emblem is 16 by 16 even when the large size is asked for, half the side of the 32 by
        // 32 icon it goes on.
        EXPECT_EQ(emblem.deviceIndependentSize().toSize(), QSize(16, 16));
    }
    // Numbers that stand for no overlay give a null icon.
    EXPECT_TRUE(list.overlay(2).isNull());
    EXPECT_TRUE(list.overlay(-1).isNull());
}

TEST(SystemImageList, WorkerThreadsGetIndexesButDrawNothing)
{
    SystemImageList& list = SystemImageList::instance();
    int index = -1;
    bool drewNothing = false;
    // The worker writes both variables by reference; they are read only after join.
    std::thread worker([&] {
        index = list.indexOf({QStringLiteral("folder")});
        // QPixmap belongs to the GUI thread, so elsewhere the list hands out a null icon instead
        // of drawing.
        drewNothing = list.icon(index).isNull();
    });
    worker.join();
    EXPECT_EQ(index, list.indexOf({QStringLiteral("folder")}));
    EXPECT_TRUE(drewNothing);
    // The null icon given to the worker must not be remembered: the same index draws normally once
    // this thread asks.
    EXPECT_FALSE(list.icon(index).isNull());
}

} // namespace
