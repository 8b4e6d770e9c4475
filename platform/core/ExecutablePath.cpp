/*
 * Finds the program's folder by cutting its resolved path after the last slash, so a file name can
 * be appended directly.
 */
#include "platform/core/ExecutablePath.h"

#include <QFile>

#include <limits.h>
#include <unistd.h>

namespace platform {

QString executableDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink truncates silently, so a full buffer counts as failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer))
        return {};
    QString path = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace platform
