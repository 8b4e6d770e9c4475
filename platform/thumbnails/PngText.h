#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace platform::thumbnails {

// A PNG's text chunks replaced by `texts` (keyword, Latin-1 value), each
// written uncompressed as tEXt right after the header chunk. Readers of the
// thumbnail cache (GLib among them) look for the cache's keys in tEXt
// chunks only, and the keys of the picture a thumbnail was made from
// (its comments, its software) do not belong in the cache. Empty when
// `png` is not a well-formed PNG.
QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& texts);

// The value of the tEXt chunk `keyword` of `png` (empty when there is none).
QByteArray textChunk(const QByteArray& png, const QByteArray& keyword);

} // namespace platform::thumbnails
