#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, from /proc/self/exe, ending in '/'.
// Empty when the link cannot be read.
QString executableDirectory();

} // namespace platform
