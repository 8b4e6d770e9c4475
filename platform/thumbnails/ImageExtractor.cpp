#include "platform/thumbnails/ImageExtractor.h"

#include "platform/paths/RootHandle.h"
#include "platform/thumbnails/EmbeddedThumbnail.h"
#include "platform/thumbnails/SelfContainedSvg.h"
#include "platform/thumbnails/ThumbnailCache.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {
namespace {

QSize fitInside(QSize image, QSize box)
{
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    QSize fitted = image.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

QImage shrunkInto(QImage image, QSize box)
{
    const QSize target = fitInside(image.size(), box);
    if (target == image.size())
        return image;
    // A picture of a palette (1-bit, 8-bit indexed) is scaled in full
    // colour: scaled in its own format it would lose its palette's colours.
    if (image.colorCount() > 0)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The target keeps the aspect already; fitting it again would round a
    // pixel off (160 x 107 into 128 x 85 gives 127 x 85).
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The MIME type of a format QImageReader names, for the cache's Thumb::Mime;
// empty for formats without a plain image/ name.
QByteArray mimeTypeOf(const QByteArray& format)
{
    static constexpr const char* kPlain[] = {"jpeg", "png", "gif", "bmp", "webp", "tiff", "avif", "heic", "jxl"};
    for (const char* plain : kPlain)
        if (format == plain)
            return "image/" + format;
    if (format == "svg")
        return "image/svg+xml";
    return {};
}

} // namespace

ImageExtractor::ImageExtractor(QByteArray filePath, std::shared_ptr<const RootHandle> root)
    : m_path(std::move(filePath))
    , m_root(std::move(root))
{
}

HRESULT ImageExtractor::getLocation(QSize size, std::uint32_t& flags)
{
    m_located = false;
    m_cached = QImage();
    m_format.clear();
    m_size = size.isValid() && !size.isEmpty() ? size : QSize(64, 64);
    // The descriptor stays open for extract: what it was checked to be (a
    // regular file) is what gets read, whatever takes the name meanwhile.
    m_picture = thumbnails::openPictureFile(m_path, m_root.get());
    if (!m_picture.file)
        return E_FAIL;
    // Tried before, by this program or another, and given no picture: not
    // again until the file changes.
    if (thumbnails::knownToFail(m_path, m_picture.modified))
        return E_FAIL;
    const int wanted = std::max(m_size.width(), m_size.height());
    m_cached = thumbnails::cachedThumbnail(m_path, m_picture.modified, wanted, thumbnails::SmallerSizes::Refused);
    if (m_cached.isNull()) {
        // Peeks at the header; the bytes stay in the file's buffer for extract.
        m_format = QImageReader::imageFormat(m_picture.file.get());
        // A picture is decoded (and cached) at the size wanted rather than
        // shown from a smaller entry; what this system cannot decode (a
        // film another program thumbnailed) takes what the cache has.
        if (m_format.isEmpty())
            m_cached = thumbnails::cachedThumbnail(m_path, m_picture.modified, wanted);
        if (m_cached.isNull() && m_format.isEmpty())
            return E_FAIL; // not a picture this system can read
    }
    if (!m_cached.isNull()) {
        m_picture.file.reset(); // nothing more to read
        flags |= IEIFLAG_CACHE;
    }
    m_located = true;
    return S_OK;
}

HRESULT ImageExtractor::extract(QImage& out)
{
    out = QImage();
    if (!m_located)
        return E_FAIL;
    if (!m_cached.isNull()) {
        out = shrunkInto(m_cached, m_size);
        return S_OK;
    }
    if (!m_picture.file)
        return E_FAIL;
    // A picture that was tried and gave nothing is remembered as a failure,
    // so it is not decoded again on the next visit.
    const auto failed = [this] {
        thumbnails::SourceFacts source;
        source.modifiedSeconds = m_picture.modified;
        source.size = m_picture.size;
        thumbnails::storeFailure(m_path, source);
        return E_FAIL;
    };
    // Held to the end: a file too large to read at once is decoded from it.
    const std::unique_ptr<QFile> held = std::move(m_picture.file);
    QFile& file = *held;
    if (file.pos() != 0 && !file.seek(0))
        return E_FAIL;

    // One pass over the file: the end check and the decoder read the same bytes.
    QByteArray content;
    QBuffer buffer(&content);
    QIODevice* device = &file;
    const bool svg = m_format.startsWith("svg");
    if (m_picture.size <= kMaxReadAtOnce) {
        content = file.readAll();
        if (content.isEmpty())
            return E_FAIL;
        device = &buffer;
        file.close(); // nothing more to read
    } else if (svg) {
        return failed(); // checked in memory only
    }
    QByteArray decodeFormat = m_format;
    if (svg) {
        // The renderer gets the very document that was checked, inflated.
        std::optional<QByteArray> document = thumbnails::selfContainedSvg(content);
        if (!document)
            return failed();
        content = std::move(*document);
        decodeFormat = "svg";
    }
    if (device == &buffer && !buffer.open(QIODevice::ReadOnly))
        return E_FAIL;

    // A JPEG must be whole: a cut-off one decodes into grey without an error.
    if (m_format == "jpeg" && !(thumbnails::jpegIsComplete(*device) && device->seek(0)))
        return failed();

    // Decoded at the cache's size class when the result goes into the cache,
    // so other programs find an entry of the size they expect.
    const int wanted = std::max(m_size.width(), m_size.height());
    const int classEdge = thumbnails::isInsideCache(m_path) ? 0 : thumbnails::cacheClassFor(wanted);
    const QSize box = classEdge > 0 ? QSize(classEdge, classEdge) : m_size;
    Decoded decoded;
    if (m_format == "jpeg")
        decoded = fromEmbeddedThumbnail(*device, box);
    if (decoded.image.isNull())
        decoded = decode(*device, decodeFormat, box);
    if (decoded.image.isNull())
        return failed();
    if (classEdge > 0)
        storeInCache(decoded.image, classEdge);
    // Sized from the picture's own size, not from the cache's entry, so the
    // view gets the same size as from a decode made for it.
    const QSize target = fitInside(decoded.full, m_size);
    if (target == decoded.image.size())
        out = decoded.image;
    else
        out = decoded.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return S_OK;
}

ImageExtractor::Decoded ImageExtractor::decode(QIODevice& device, const QByteArray& format, QSize box) const
{
    QImageReader reader(&device, format);
    // Only the format the content was found to be: an SVG is never read but
    // as the document checked above.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kAllocationLimitMB);
    reader.setAutoTransform(true);
    reader.setQuality(25); // a thumbnail needs no exact decode: JPEG takes its fast path
    const QSize full = reader.size();
    if (full.isValid()) {
        const std::int64_t pixels = std::int64_t(full.width()) * full.height();
        if (pixels > kMaxDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize))
            return {}; // would need a full decode of a huge picture
        // Only JPEG (which decodes at a fraction of its size) and SVG (which
        // draws at any size) are asked to scale while reading; the others'
        // readers decode in full and then scale in the picture's own format,
        // which loses a palette's colours (a 1-bit PNG came out black and white).
        const QSize target = fitInside(full, box);
        const QByteArray kind = reader.format();
        const bool scalesWhileReading = kind == "jpeg" || kind == "jpg" || kind == "svg" || kind == "svgz";
        if (target != full && scalesWhileReading)
            reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QSize shown = full.isValid() ? full : image.size();
    if (full.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        shown.transpose();
    return {shrunkInto(image, box), shown};
}

ImageExtractor::Decoded ImageExtractor::fromEmbeddedThumbnail(QIODevice& device, QSize box) const
{
    const QByteArray head = device.peek(kEmbeddedSearchBytes);
    const auto embedded = thumbnails::findEmbeddedThumbnail(head);
    if (!embedded)
        return {};
    const QImage image = thumbnails::usableEmbeddedThumbnail(*embedded, std::max(box.width(), box.height()));
    if (image.isNull())
        return {};
    QSize shown = embedded->pictureSize;
    if (embedded->orientation >= 5) // the four orientations that turn it a quarter
        shown.transpose();
    return {shrunkInto(image, box), shown};
}

void ImageExtractor::storeInCache(const QImage& image, int classEdge) const
{
    // A cache that cannot be written (full disk, read-only home) costs
    // only the next visit's decode.
    thumbnails::SourceFacts source;
    source.modifiedSeconds = m_picture.modified;
    source.size = m_picture.size;
    source.mimeType = mimeTypeOf(m_format);
    thumbnails::storeThumbnail(m_path, source, image, classEdge);
}

QImage extractThumbnail(const QByteArray& path, QSize size, std::shared_ptr<const RootHandle> root)
{
    ImageExtractor extractor(path, std::move(root));
    std::uint32_t flags = IEIFLAG_ASPECT;
    QImage image;
    if (FAILED(extractor.getLocation(size, flags)) || FAILED(extractor.extract(image)))
        return {};
    return image;
}

} // namespace platform
