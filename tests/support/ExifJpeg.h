#pragma once

// JPEG files as cameras write them: an Exif segment right after the start
// marker, with the orientation in the first directory and a thumbnail in
// JPEG form in the second. Used by tests and by the photo-folder benchmark.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace exifjpeg {

struct Options {
    int orientation = 1;
    bool littleEndian = true;
    bool withThumbnailDirectory = true;
    std::int64_t lengthError = 0; // added to the thumbnail's stated length
};

inline QByteArray jpegOf(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// `jpeg` with an Exif segment holding `thumbnail` (JPEG bytes).
inline QByteArray withExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail, const Options& options = {})
{
    QByteArray tiff;
    auto u16 = [&](std::uint32_t v) {
        const char low = char(v & 0xFF);
        const char high = char((v >> 8) & 0xFF);
        tiff += options.littleEndian ? low : high;
        tiff += options.littleEndian ? high : low;
    };
    auto u32 = [&](std::uint32_t v) {
        if (options.littleEndian) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) { // a SHORT sits in the first two of the value's four bytes
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    constexpr std::uint32_t firstDirectory = 8;
    constexpr std::uint32_t secondDirectory = firstDirectory + 2 + 12 + 4;
    constexpr std::uint32_t thumbnailAt = secondDirectory + 2 + 3 * 12 + 4;
    tiff += options.littleEndian ? "II" : "MM";
    u16(42);
    u32(firstDirectory);
    u16(1);
    entry(0x0112, 3, std::uint32_t(options.orientation));
    u32(options.withThumbnailDirectory ? secondDirectory : 0);
    u16(3);
    entry(0x0103, 3, 6); // compression: JPEG
    entry(0x0201, 4, thumbnailAt);
    entry(0x0202, 4, std::uint32_t(thumbnail.size() + options.lengthError));
    u32(0);
    tiff += thumbnail;

    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A camera's 160 x 120 thumbnail of a photo of another shape: `picture`
// scaled into the middle, dark bands filling the rest.
inline QImage paddedThumbnail(const QImage& picture, QSize size = {160, 120})
{
    QImage padded(size, QImage::Format_RGB32);
    padded.fill(Qt::black);
    const QImage inner = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < inner.height(); ++y)
        for (int x = 0; x < inner.width(); ++x)
            padded.setPixel(x + (size.width() - inner.width()) / 2, y + (size.height() - inner.height()) / 2,
                            inner.pixel(x, y));
    return padded;
}

} // namespace exifjpeg
