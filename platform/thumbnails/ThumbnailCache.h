#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails): entries are
// PNG files named by the MD5 of the picture's URI, in a folder per size
// class, each carrying the picture's modification time.
namespace platform::thumbnails {

// The file URI of an absolute path as the cache names it: every byte
// except letters, digits and !$&'()*+,-./:=@_~ percent-encoded.
QByteArray fileUri(const QByteArray& absolutePath);

// The cache folder: $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
QString cacheDirectory();

// Whether a cached thumbnail smaller than the one wanted will do.
enum class SmallerSizes { Accepted, Refused };

// The cached thumbnail of the file at `absolutePath`, last modified at
// `modifiedSeconds`, in the smallest cached size that is at least
// `wanted` pixels (else, when smaller sizes are accepted, the largest
// there is). A thumbnail counts only when its Thumb::MTime is the file's
// modification time. Null when none is valid.
QImage cachedThumbnail(const QByteArray& absolutePath, std::int64_t modifiedSeconds, int wanted,
                       SmallerSizes smaller = SmallerSizes::Accepted);

// The edge of the size class a thumbnail of `wanted` pixels is kept in —
// 128 (normal), 256 (large), 512 (x-large) or 1024 (xx-large), the smallest
// that is big enough — or 0 when none is.
int cacheClassFor(int wanted);

// Whether `absolutePath` lies in the cache folder: pictures there are the
// cache's own entries and are never thumbnailed into it.
bool isInsideCache(const QByteArray& absolutePath);

// What an entry records of the picture it was made from.
struct SourceFacts {
    std::int64_t modifiedSeconds = 0;
    std::int64_t size = 0;
    QByteArray mimeType; // may be empty
};

// Writes `thumbnail` (at most `classEdge` pixels, see cacheClassFor) as the
// entry of the file at `absolutePath`, replacing any entry there: PNG with
// Thumb::URI, Thumb::MTime, Thumb::Size and Thumb::Mime, written to a
// temporary file beside it and renamed into place, so a reader never sees
// half an entry. Missing folders are made private (0700), the entry is
// 0600. False when it could not be written; nothing is left behind then.
bool storeThumbnail(const QByteArray& absolutePath, const SourceFacts& source, const QImage& thumbnail, int classEdge);

// Failures, as the thumbnail standard keeps them: a file that was tried and
// gave no picture gets an entry in fail/zavel-explorer-VERSION/ (a 1 x 1
// PNG with Thumb::URI and Thumb::MTime), written like the others, so that
// it is not decoded again on every visit. Whether the file at
// `absolutePath`, modified at `modifiedSeconds`, has a failure entry of
// this program or of any other one; a file changed since is tried again.
bool knownToFail(const QByteArray& absolutePath, std::int64_t modifiedSeconds);
bool storeFailure(const QByteArray& absolutePath, const SourceFacts& source);

} // namespace platform::thumbnails
