#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

// The small picture a camera or phone stores inside a JPEG's Exif segment
// (IFD1, "JPEGInterchangeFormat"): a few kilobytes at the file's start that
// show the photo at 160 x 120 pixels or more. Decoding it costs a fraction
// of a millisecond where the photo itself costs tens.
namespace platform::thumbnails {

struct EmbeddedThumbnail {
    QByteArrayView jpeg;  // the thumbnail's own JPEG bytes, inside the data searched
    QSize pictureSize;    // the photo's size as stored (its frame header), before turning
    int orientation = 1;  // the photo's Exif orientation, 1–8, which its thumbnail shares
};

// Walks the JPEG's segments from its start up to the compressed data and
// returns the embedded thumbnail with the facts needed to judge it; nothing
// when `head` (the file's first bytes) is no JPEG, has no Exif thumbnail in
// JPEG form, or when any offset or length points outside what it holds.
std::optional<EmbeddedThumbnail> findEmbeddedThumbnail(QByteArrayView head);

// The embedded thumbnail decoded and turned as the photo shows, when it
// shows the photo in at least `edge` pixels along its longer side; null
// otherwise. A thumbnail of another shape than the photo is used only when
// the difference is dark bands along two opposite edges (cameras pad a
// 3:2 photo's 4:3 thumbnail so), which are cut off; any other difference
// means it shows something else (a photo cropped after it was taken).
QImage usableEmbeddedThumbnail(const EmbeddedThumbnail& embedded, int edge);

} // namespace platform::thumbnails
