#pragma once

#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace platform {

// Thumbnails of one file: the freedesktop thumbnail cache first (read
// only), else the image itself, decoded at reduced size with its aspect
// ratio kept. Decoding is bounded: a picture is never decoded larger than
// kMaxDecodedPixels unless its format can scale while it decodes, and no
// decode allocates more than kAllocationLimitMB. One object per request;
// safe to use on any thread.
class ImageExtractor {
public:
    static constexpr std::int64_t kMaxDecodedPixels = 50'000'000;
    static constexpr int kAllocationLimitMB = 256;

    explicit ImageExtractor(QByteArray filePath);

    // Takes the wanted size and the IEIFLAG_* flags; S_OK when the file can
    // give a thumbnail, E_FAIL for folders, empty files, files that are not
    // pictures and files that cannot be read.
    HRESULT getLocation(QSize size, std::uint32_t& flags);
    // The thumbnail: at most the wanted size, aspect ratio kept; E_FAIL
    // when the picture cannot be decoded (corrupt, truncated, too large).
    HRESULT extract(QImage& out);

private:
    QByteArray m_path;
    QSize m_size;
    std::int64_t m_modified = 0;
    QImage m_cached;
    bool m_located = false;
};

} // namespace platform
