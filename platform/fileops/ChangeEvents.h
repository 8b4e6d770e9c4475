#pragma once

#include <QByteArray>

#include <functional>

namespace platform {

// Change events the file operations announce, with the values the
// program's change-notification logic tests.
constexpr long SHCNE_RENAMEITEM = 0x1;
constexpr long SHCNE_CREATE = 0x2;
constexpr long SHCNE_DELETE = 0x4;
constexpr long SHCNE_MKDIR = 0x8;
constexpr long SHCNE_RMDIR = 0x10;
constexpr long SHCNE_UPDATEDIR = 0x1000;
constexpr long SHCNE_UPDATEITEM = 0x2000;
constexpr long SHCNE_RENAMEFOLDER = 0x20000;

// Receives every change an operation makes: the event bits and one or two
// absolute paths (raw name bytes; the second only for renames). The
// operation runner calls it on the thread that started the operation, in
// the order the changes happened.
using ChangeSink = std::function<void(long event, const QByteArray& path1, const QByteArray& path2)>;

} // namespace platform
