#pragma once

#include "platform/namespace/ShellTypes.h"
#include "platform/thumbnails/PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>

namespace platform {

class RootHandle;

// Thumbnails of one file: the freedesktop thumbnail cache first, else a
// JPEG's embedded thumbnail when it is big enough and shows the photo, else
// the image itself, decoded at reduced size with its aspect ratio kept; what
// was made is written to the cache for the next time. Decoding is bounded: a picture is
// never decoded larger than kMaxDecodedPixels unless its format can scale
// while it decodes, and no decode allocates more than kAllocationLimitMB.
// The file is opened once, by getLocation, and read once, by extract. One
// object per request; safe to use on any thread.
//
// With a root, the file is opened beneath it (see openPictureFile): a
// shortcut that leads outside gives no thumbnail, and nothing is read from
// the cache or written to it for it. An SVG is drawn only when it draws from
// nothing outside itself (see selfContainedSvg).
class ImageExtractor {
public:
    static constexpr std::int64_t kMaxDecodedPixels = 50'000'000;
    static constexpr int kAllocationLimitMB = 256;
    // Files up to this size are read into memory in one pass, which both the
    // JPEG end check and the decoder then use; larger ones are read from
    // the file by each.
    static constexpr std::int64_t kMaxReadAtOnce = 32 * 1024 * 1024;

    // How far into a JPEG its embedded thumbnail is looked for: the Exif
    // segment and the frame header come before the compressed data.
    static constexpr qint64 kEmbeddedSearchBytes = 256 * 1024;

    explicit ImageExtractor(QByteArray filePath, std::shared_ptr<const RootHandle> root = {});

    // Takes the wanted size and the IEIFLAG_* flags; S_OK when the file can
    // give a thumbnail, E_FAIL for folders, empty files, files that are not
    // pictures and files that cannot be read.
    HRESULT getLocation(QSize size, std::uint32_t& flags);
    // The thumbnail: at most the wanted size, aspect ratio kept; E_FAIL
    // when the picture cannot be decoded (corrupt, truncated, too large).
    HRESULT extract(QImage& out);

private:
    struct Decoded {
        QImage image; // at most the box asked for
        QSize full;   // the picture's own size, turned as shown
    };
    Decoded decode(QIODevice& device, const QByteArray& format, QSize box) const;
    // A JPEG's embedded thumbnail when it fills `box` (see EmbeddedThumbnail);
    // a null image otherwise. Leaves the device where it was.
    Decoded fromEmbeddedThumbnail(QIODevice& device, QSize box) const;
    void storeInCache(const QImage& image, int classEdge) const;

    QByteArray m_path;
    std::shared_ptr<const RootHandle> m_root;
    QSize m_size;
    thumbnails::PictureFile m_picture; // open from getLocation to extract
    QByteArray m_format;
    QImage m_cached;
    bool m_located = false;
};

// The thumbnail of the file at `path`, at most `size` with its aspect kept
// (getLocation, then extract); null when there is none.
QImage extractThumbnail(const QByteArray& path, QSize size, std::shared_ptr<const RootHandle> root = {});

} // namespace platform
