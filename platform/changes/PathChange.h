#pragma once

#include <QByteArray>

namespace platform {

// One change in the file system, by path: event bits (SHCNE_*) and one or
// two absolute paths (raw bytes; the second only for renames).
struct PathChange {
    long event = 0;
    QByteArray path1;
    QByteArray path2;

    friend bool operator==(const PathChange&, const PathChange&) = default;
};

} // namespace platform
