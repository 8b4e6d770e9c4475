#pragma once

#include "platform/verbs/VerbOutcome.h"
#include "views/common/ShellViewTypes.h"

#include <QStringList>

// How a paste is reported, from what the paste itself says it did (the
// verb's typed outcome), never from the clipboard or the disk afterwards:
// sopPaste and sopAdd, with sopMove for a move and sopCopy for a copy, and
// the objects it was given. Nothing to report (false) when the paste did
// not run a file operation or the operation changed nothing.
bool PasteReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files);
