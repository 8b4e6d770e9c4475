#pragma once

#include "platform/verbs/VerbEnvironment.h"

namespace platform {

// Takes back the last operation the environment's undo journal holds
// (Ctrl+Z, "Отменить"): runs the operations that reverse it through the
// file operations, under the same root and with the same announcements as
// every other operation. When there is nothing to take back, the root is
// away, or the disk has changed since, it says why in a message and changes
// nothing. True when the step was taken back.
bool undoLastOperation(const VerbEnvironment& environment);

} // namespace platform
