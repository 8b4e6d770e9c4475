#pragma once

#include <QByteArray>

#include <optional>

namespace platform::thumbnails {

// The SVG document in `bytes` (a gzip-compressed one inflated), when it
// draws from nothing outside itself; none otherwise.
//
// Qt's SVG renderer loads the file an <image> names, wherever it lies, with
// no way to switch that off before Qt 6.7, and reads the style sheet an
// `xml-stylesheet` instruction names: a picture outside the root would be
// drawn into the thumbnail, and a fifo named there would block the worker
// for good. So a document is rendered only when every reference in it stays
// inside it, as the XML reader the renderer uses sees it (entities
// expanded): an <image> only from a `data:` URL that holds a picture (an
// SVG held there must itself pass, a few levels deep at most; one that does
// not decode is refused, since Qt may then take the URL for a file name),
// other elements only `#id` links into the document or `data:` URLs, CSS
// only `url(#id)`, no `@import`, no style sheet instruction, no external
// entity; a document that does not parse is refused too. The renderer must
// be given the returned bytes, so what it draws is what was checked.
//
// A document, inflated or not, larger than kMaxSvgDocumentBytes is refused:
// a small compressed file must not grow into gigabytes.
constexpr qsizetype kMaxSvgDocumentBytes = 32 * 1024 * 1024;
std::optional<QByteArray> selfContainedSvg(const QByteArray& bytes);

} // namespace platform::thumbnails
