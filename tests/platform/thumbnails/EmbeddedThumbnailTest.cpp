// The thumbnail a camera embeds in a JPEG: found by walking the segments,
// in either byte order, and never read from outside the data given.
#include "platform/thumbnails/EmbeddedThumbnail.h"
#include "tests/support/ExifJpeg.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace platform::thumbnails;

namespace {

// Builds JPEG files with an embedded thumbnail in memory, damages or rearranges some of them, and
// checks what findEmbeddedThumbnail reports. One table covers good and bad layouts; a separate
// test corrupts a directory's entry count. The solid pictures made here serve as photo and
// thumbnail.
QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(EmbeddedThumbnail, IsFoundOnlyWhereTheExifSegmentHoldsOneWhole)
{
    const QByteArray photo = exifjpeg::jpegOf(filled({600, 400}, Qt::red));
    const QByteArray small = exifjpeg::jpegOf(filled({160, 120}, Qt::green));
    // XMP uses the same APP1 marker as Exif, so a search that stops at the first APP1 would miss
    // the thumbnail behind it.
    const QByteArray xmp = [] {
        static constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>";
        // The size is given because the text contains a null byte; the 1 taken off is the
        // terminator.
        const QByteArray payload(kXmp, sizeof kXmp - 1);
        QByteArray segment("\xFF\xE1", 2);
        // The segment length is big-endian and counts its own two bytes: 41 + 2 = 43, so the high
        // byte is zero.
        segment += char(0);
        segment += char(payload.size() + 2);
        return segment + payload;
    }();
    const QByteArray littleEndian = exifjpeg::withExifThumbnail(photo, small, {.orientation = 6});
    const QByteArray bigEndian = exifjpeg::withExifThumbnail(photo, small, {.orientation = 8, .littleEndian = false});
    // The XMP case inserts its segment after the first two bytes, the start-of-image marker, which
    // must stay in front.
    const struct {
        const char* name;
        QByteArray data;
        int orientation; // 0: nothing found
    } cases[] = {
        {"little-endian", littleEndian, 6},
        {"big-endian", bigEndian, 8},
        {"after another APP1 (XMP)", littleEndian.left(2) + xmp + littleEndian.mid(2), 6},
        {"no Exif", photo, 0},
        {"no second directory", exifjpeg::withExifThumbnail(photo, small, {.withThumbnailDirectory = false}), 0},
        {"length past the segment", exifjpeg::withExifThumbnail(photo, small, {.lengthError = 1}), 0},
        {"length past everything", exifjpeg::withExifThumbnail(photo, small, {.lengthError = 1 << 30}), 0},
        {"cut inside the Exif segment", littleEndian.left(500), 0},
        {"cut before the frame header", littleEndian.left(littleEndian.lastIndexOf("\xFF\xC0")), 0},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n") + littleEndian, 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        const auto found = findEmbeddedThumbnail(c.data);
        ASSERT_EQ(found.has_value(), c.orientation != 0) << c.name;
        if (!found)
            continue;
        // The result must be the embedded file byte for byte, while the size is that of the photo,
        // not of the thumbnail.
        EXPECT_EQ(found->jpeg, QByteArrayView(small)) << c.name;
        EXPECT_EQ(found->pictureSize, QSize(600, 400)) << c.name;
        EXPECT_EQ(found->orientation, c.orientation) << c.name;
    }
}

TEST(EmbeddedThumbnail, ADirectoryClaimingMoreEntriesThanItHoldsIsRefused)
{
    QByteArray data = exifjpeg::withExifThumbnail(exifjpeg::jpegOf(filled({60, 40}, Qt::red)),
                                                  exifjpeg::jpegOf(filled({16, 12}, Qt::green)));
    // Finds the start of the little-endian TIFF block, from which offsets inside the Exif data are
    // counted. Its header takes 8 bytes, with the first directory right behind it here.
    const qsizetype tiff = data.indexOf("II*");
    ASSERT_GT(tiff, 0);
    data[tiff + 8] = char(0xFF); // the first directory's entry count: 255 entries, far past the segment
    EXPECT_FALSE(findEmbeddedThumbnail(data).has_value());
}

} // namespace
