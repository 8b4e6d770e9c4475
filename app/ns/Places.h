#pragma once

#include <QString>

class TShellScout;

namespace zavelns {

// Binds `scout` to PLACE: an absolute path or one of the named places
// desktop, computer, network, trash, personal. False for a word it does not
// know; the engine's EShellScoutError for a place it cannot find.
bool bindPlace(TShellScout& scout, const QString& place);

} // namespace zavelns
