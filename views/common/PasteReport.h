#pragma once

#include "platform/verbs/VerbOutcome.h"
#include "views/common/ShellViewTypes.h"

#include <QStringList>

// How an operation that brought objects into a folder is reported, from
// what the operation itself says it did (the verb's typed outcome), never
// from the clipboard, the drag data or the disk afterwards: First, with
// sopMove for a move (into the Trash too) and sopCopy for a copy (a link
// adds nothing), and the objects it did bring — one skipped in a conflict
// or failed is not named. Nothing to report (false) when no file operation
// ran or it changed nothing.
bool ArrivalReport(const platform::VerbOutcome& Outcome, TZibShellOperations First, TZibShellOperations& Operations,
                   QStringList& Files);

// A paste: sopPaste and sopAdd (false for any other verb's outcome).
bool PasteReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files);

// A drop: sopDrop.
bool DropReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files);
