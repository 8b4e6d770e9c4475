#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails), read only.
namespace platform::thumbnails {

// The file URI of an absolute path as the cache names it: every byte
// except letters, digits and !$&'()*+,-./:=@_~ percent-encoded.
QByteArray fileUri(const QByteArray& absolutePath);

// The cache folder: $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
QString cacheDirectory();

// The cached thumbnail of the file at `absolutePath`, last modified at
// `modifiedSeconds`, in the smallest cached size that is at least
// `wanted` pixels (else the largest there is). A thumbnail counts only
// when its Thumb::MTime is the file's modification time. Null when none is valid.
QImage cachedThumbnail(const QByteArray& absolutePath, std::int64_t modifiedSeconds, int wanted);

} // namespace platform::thumbnails
