#include "platform/thumbnails/ImageExtractor.h"

#include "platform/thumbnails/PictureFile.h"
#include "platform/thumbnails/ThumbnailCache.h"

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

} // namespace

ImageExtractor::ImageExtractor(QByteArray filePath)
    : m_path(std::move(filePath))
{
}

HRESULT ImageExtractor::getLocation(QSize size, std::uint32_t& flags)
{
    m_located = false;
    m_cached = QImage();
    m_size = size.isValid() && !size.isEmpty() ? size : QSize(64, 64);
    const thumbnails::PictureFile picture = thumbnails::openPictureFile(m_path);
    if (!picture.file)
        return E_FAIL;
    m_modified = picture.modified;
    m_cached = thumbnails::cachedThumbnail(m_path, m_modified, std::max(m_size.width(), m_size.height()));
    if (m_cached.isNull() && QImageReader::imageFormat(picture.file.get()).isEmpty())
        return E_FAIL; // not a picture this system can read
    if (!m_cached.isNull())
        flags |= IEIFLAG_CACHE;
    m_located = true;
    return S_OK;
}

HRESULT ImageExtractor::extract(QImage& out)
{
    out = QImage();
    if (!m_located)
        return E_FAIL;
    if (!m_cached.isNull()) {
        const QSize target = fitInside(m_cached.size(), m_size);
        out = target == m_cached.size() ? m_cached
                                        : m_cached.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return S_OK;
    }

    // Opened again: the file may have changed since getLocation; whatever
    // is there now must be a regular file, and a JPEG must be whole.
    const thumbnails::PictureFile picture = thumbnails::openPictureFile(m_path);
    if (!picture.file)
        return E_FAIL;
    QFile& file = *picture.file;
    if (QImageReader::imageFormat(&file) == "jpeg" && !(thumbnails::jpegIsComplete(file) && file.seek(0)))
        return E_FAIL;
    QImageReader reader(&file);
    reader.setAllocationLimit(kAllocationLimitMB);
    reader.setAutoTransform(true);
    reader.setQuality(25); // a thumbnail needs no exact decode: JPEG takes its fast path
    const QSize full = reader.size();
    if (full.isValid()) {
        const std::int64_t pixels = std::int64_t(full.width()) * full.height();
        if (pixels > kMaxDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize))
            return E_FAIL; // would need a full decode of a huge picture
        const QSize target = fitInside(full, m_size);
        if (target != full)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return E_FAIL;
    const QSize target = fitInside(image.size(), m_size);
    if (target != image.size())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out = std::move(image);
    return S_OK;
}

} // namespace platform
