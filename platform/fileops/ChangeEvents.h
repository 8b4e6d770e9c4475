#pragma once

#include "platform/changes/ShellChangeEvents.h"

#include <QByteArray>

#include <functional>

namespace platform {

// Receives every change an operation makes: the event bits and one or two
// absolute paths (raw name bytes; the second only for renames). The
// operation runner calls it on the thread that started the operation, in
// the order the changes happened.
using ChangeSink = std::function<void(long event, const QByteArray& path1, const QByteArray& path2)>;

} // namespace platform
