#include "platform/thumbnails/EmbeddedThumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::thumbnails {
namespace {

constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kApp1 = 0xE1;

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagCompression = 0x0103;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
constexpr std::uint16_t kTagThumbnailLength = 0x0202;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint32_t kCompressionJpeg = 6;
constexpr int kMaxIfdEntries = 1000;

// A photo and its thumbnail count as one shape within this share.
constexpr double kAspectTolerance = 0.03;
// Band pixels at most this bright (their brightest channel, 0–255) are padding.
constexpr int kPaddingBrightness = 32;
// How far into a band compression smears the picture's colours.
constexpr int kSmearPixels = 2;

int byteAt(QByteArrayView data, qsizetype at)
{
    return static_cast<unsigned char>(data[at]);
}

int bigEndian16(QByteArrayView data, qsizetype at)
{
    return (byteAt(data, at) << 8) | byteAt(data, at + 1);
}

// Frame headers carry the picture's size: SOF0–SOF15 but for DHT (C4),
// JPG (C8) and DAC (CC), which share the range.
bool isStartOfFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length.
bool standsAlone(int marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == kStartOfImage;
}

// The TIFF structure inside an Exif segment, read in its own byte order.
// Every read is bounds-checked; a read outside gives nullopt.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView tiff)
        : m_tiff(tiff)
    {
    }

    bool readHeader()
    {
        if (m_tiff.size() < 8)
            return false;
        if (m_tiff.first(2) == "II")
            m_littleEndian = true;
        else if (m_tiff.first(2) != "MM")
            return false;
        return u16(2) == 42;
    }

    std::optional<std::uint32_t> u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > m_tiff.size())
            return std::nullopt;
        const std::uint32_t a = byteAt(m_tiff, at);
        const std::uint32_t b = byteAt(m_tiff, at + 1);
        return m_littleEndian ? (b << 8) | a : (a << 8) | b;
    }

    std::optional<std::uint32_t> u32(qsizetype at) const
    {
        const auto low = u16(at + (m_littleEndian ? 0 : 2));
        const auto high = u16(at + (m_littleEndian ? 2 : 0));
        if (!low || !high)
            return std::nullopt;
        return (*high << 16) | *low;
    }

    // One directory's entries: `visit(tag, type, valueAt)` for each, where
    // `valueAt` is where a value of four bytes or less sits. Returns the
    // next directory's offset (0 for none), or nullopt when the directory
    // does not fit.
    template <typename Visit>
    std::optional<std::uint32_t> readDirectory(std::uint32_t offset, Visit visit) const
    {
        const auto count = u16(offset);
        if (!count || *count > kMaxIfdEntries)
            return std::nullopt;
        const qsizetype entries = qsizetype(offset) + 2;
        const auto next = u32(entries + 12 * qsizetype(*count));
        if (!next)
            return std::nullopt;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const qsizetype entry = entries + 12 * qsizetype(i);
            visit(*u16(entry), *u16(entry + 2), entry + 8);
        }
        return next;
    }

    // A SHORT or LONG value of one entry.
    std::optional<std::uint32_t> number(std::uint32_t type, qsizetype valueAt) const
    {
        if (type == kTypeShort)
            return u16(valueAt);
        if (type == kTypeLong)
            return u32(valueAt);
        return std::nullopt;
    }

private:
    QByteArrayView m_tiff;
    bool m_littleEndian = false;
};

struct ExifFacts {
    QByteArrayView thumbnail;
    int orientation = 1;
};

std::optional<ExifFacts> readExif(QByteArrayView tiff)
{
    TiffReader reader(tiff);
    const auto first = reader.readHeader() ? reader.u32(4) : std::nullopt;
    if (!first)
        return std::nullopt;
    ExifFacts facts;
    const auto second = reader.readDirectory(*first, [&](std::uint32_t tag, std::uint32_t type, qsizetype at) {
        if (tag == kTagOrientation)
            if (const auto value = reader.number(type, at); value && *value >= 1 && *value <= 8)
                facts.orientation = int(*value);
    });
    if (!second || *second == 0 || *second == *first)
        return std::nullopt;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
    std::uint32_t compression = kCompressionJpeg;
    const auto end = reader.readDirectory(*second, [&](std::uint32_t tag, std::uint32_t type, qsizetype at) {
        if (tag == kTagThumbnailOffset)
            offset = reader.number(type, at);
        else if (tag == kTagThumbnailLength)
            length = reader.number(type, at);
        else if (tag == kTagCompression)
            compression = reader.number(type, at).value_or(0);
    });
    if (!end || !offset || !length || compression != kCompressionJpeg || *length < 4
        || std::uint64_t(*offset) + *length > std::uint64_t(tiff.size()))
        return std::nullopt;
    facts.thumbnail = tiff.sliced(*offset, *length);
    if (byteAt(facts.thumbnail, 0) != 0xFF || byteAt(facts.thumbnail, 1) != kStartOfImage)
        return std::nullopt;
    return facts;
}

// The part of `thumbnail` that shows a picture of `picture`'s shape: all of
// it, the middle between two dark bands, or nothing (a null rectangle).
QRect pictureArea(const QImage& thumbnail, QSize picture)
{
    const double wanted = double(picture.width()) / picture.height();
    const double have = double(thumbnail.width()) / thumbnail.height();
    if (std::abs(have - wanted) <= kAspectTolerance * wanted)
        return thumbnail.rect();
    QRect inner;
    if (have < wanted) { // bands above and below
        const int height = std::max(1, int(std::lround(thumbnail.width() / wanted)));
        inner = QRect(0, (thumbnail.height() - height) / 2, thumbnail.width(), height);
    } else { // bands left and right
        const int width = std::max(1, int(std::lround(thumbnail.height() * wanted)));
        inner = QRect((thumbnail.width() - width) / 2, 0, width, thumbnail.height());
    }
    // Every band pixel must be dark, not only their mean: a dark edge of the
    // photo itself is no padding. The pixels next to the picture are passed
    // over: compression smears its colours a little into the band.
    const QRect smeared = inner.adjusted(-kSmearPixels, -kSmearPixels, kSmearPixels, kSmearPixels);
    for (int y = 0; y < thumbnail.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(thumbnail.constScanLine(y));
        for (int x = 0; x < thumbnail.width(); ++x) {
            if (smeared.contains(x, y))
                continue;
            const QRgb p = line[x];
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) > kPaddingBrightness)
                return {};
        }
    }
    return inner;
}

// Turns an image as Exif orientation `orientation` says the photo is shown.
QImage turned(QImage image, int orientation)
{
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

} // namespace

std::optional<EmbeddedThumbnail> findEmbeddedThumbnail(QByteArrayView head)
{
    if (head.size() < 4 || byteAt(head, 0) != 0xFF || byteAt(head, 1) != kStartOfImage)
        return std::nullopt;
    std::optional<ExifFacts> exif;
    QSize picture;
    qsizetype at = 2;
    while (at + 4 <= head.size()) {
        if (byteAt(head, at) != 0xFF)
            return std::nullopt;
        const int marker = byteAt(head, at + 1);
        if (marker == 0xFF) { // a fill byte
            ++at;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            break;
        if (standsAlone(marker)) {
            at += 2;
            continue;
        }
        const int length = bigEndian16(head, at + 2);
        if (length < 2 || at + 2 + length > head.size())
            return std::nullopt;
        const QByteArrayView segment = head.sliced(at + 4, length - 2);
        if (marker == kApp1 && !exif && segment.size() > 6 && segment.first(6) == QByteArrayView("Exif\0\0", 6))
            exif = readExif(segment.sliced(6));
        else if (isStartOfFrame(marker) && segment.size() >= 5)
            picture = QSize(bigEndian16(segment, 3), bigEndian16(segment, 1));
        at += 2 + length;
    }
    if (!exif || picture.isEmpty())
        return std::nullopt;
    return EmbeddedThumbnail{exif->thumbnail, picture, exif->orientation};
}

QImage usableEmbeddedThumbnail(const EmbeddedThumbnail& embedded, int edge)
{
    if (embedded.pictureSize.isEmpty())
        return {};
    QByteArray bytes = QByteArray::fromRawData(embedded.jpeg.data(), embedded.jpeg.size());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "jpeg");
    reader.setAllocationLimit(8); // a thumbnail is small; anything bigger is no thumbnail
    reader.setAutoTransform(false); // it has no orientation of its own; the photo's counts
    const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    if (decoded.isNull())
        return {};
    const QRect area = pictureArea(decoded, embedded.pictureSize);
    if (area.isNull() || std::max(area.width(), area.height()) < edge)
        return {};
    return turned(area == decoded.rect() ? decoded : decoded.copy(area), embedded.orientation);
}

} // namespace platform::thumbnails
