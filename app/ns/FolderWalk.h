#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace zavelns {

// The folders below `root` (not `root` itself), breadth first, at most
// `limit` of them: with more, the shallow ones are kept. Symbolic links are
// not followed, so nothing outside the tree is reached; folders that cannot
// be read are left out with what lies below them. Paths are raw bytes
// without a trailing '/'.
std::vector<QByteArray> foldersBelow(const QByteArray& root, std::size_t limit);

} // namespace zavelns
