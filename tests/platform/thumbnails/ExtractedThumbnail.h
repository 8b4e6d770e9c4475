#pragma once

#include "platform/thumbnails/ImageExtractor.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// The thumbnail the extractor makes of the file at `path` at `size`
// (aspect kept), or a null image when it makes none.
inline QImage extractedThumbnail(const QByteArray& path, QSize size)
{
    platform::ImageExtractor extractor(path);
    std::uint32_t flags = platform::IEIFLAG_ASPECT;
    QImage image;
    if (platform::FAILED(extractor.getLocation(size, flags)) || platform::FAILED(extractor.extract(image)))
        return {};
    return image;
}
