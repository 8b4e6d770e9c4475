/*
 * Checks image lists of different sizes that share one store, then paints an image and an overlay
 * and samples single pixels. Solid icons are used so that one pixel tells which image was drawn.
 */
#include "platform/widgets/ImageList.h"
#include "tests/platform/widgets/WidgetTestHelpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::ImageList;

TEST(ImageList, SharedStoreGivesOneIndexInEverySize)
{
    ImageList small(QSize(16, 16));
    // Built on `small`, this list shares its images: an add through either list takes the next
    // index in both.
    ImageList large(QSize(32, 32), small);
    QSignalSpy largeChanged(&large, &ImageList::changed);
    const int red = small.add(solidIcon(Qt::red));
    const int blue = large.add(solidIcon(Qt::blue));
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(small.count(), 2);
    EXPECT_EQ(large.count(), 2);
    EXPECT_EQ(small.pixmap(blue).size(), QSize(16, 16));
    EXPECT_EQ(large.pixmap(blue).size(), QSize(32, 32));
    EXPECT_EQ(large.pixmap(blue).toImage().pixelColor(5, 5), QColor(Qt::blue));
    // One signal for each add, including the one made through `small`.
    EXPECT_EQ(largeChanged.size(), 2);

    EXPECT_TRUE(small.replace(red, solidIcon(Qt::green)));
    EXPECT_EQ(large.pixmap(red).toImage().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_FALSE(small.replace(5, solidIcon(Qt::green)));
    EXPECT_TRUE(small.icon(-1).isNull());
    EXPECT_TRUE(small.pixmap(7).isNull());

    // Overlays are shared too but numbered apart from images: overlay 0 stays null although image
    // 0 exists.
    small.setOverlay(1, solidIcon(Qt::black));
    EXPECT_FALSE(large.overlay(1).isNull());
    EXPECT_TRUE(large.overlay(0).isNull());
}

TEST(ImageList, PaintsImageAndOverlayEmblemBottomLeft)
{
    ImageList list(QSize(32, 32));
    const int white = list.add(solidIcon(Qt::white));
    list.setOverlay(0, solidIcon(Qt::black));
    QImage canvas(32, 32, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    list.paint(painter, canvas.rect(), white);
    list.paintOverlay(painter, canvas.rect(), 0);
    list.paint(painter, canvas.rect(), 99); // nothing, no crash
    painter.end();
    // The emblem covers the bottom left; the other two corners keep the image's white.
    EXPECT_EQ(canvas.pixelColor(2, 29), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(29, 2), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(29, 29), QColor(Qt::white));
}
