#pragma once

#include "views/common/ShellViewTypes.h"

class TShellScout;

// Whether the engine's current object is shown under `Options`: hidden
// objects only with soShowHidden, network places only with soShowNethood,
// the Trash only with soShowRecycleBin, and non-folders only with soShowFiles.
bool IsObjectVisible(TShellScout& Browser, TZibShellShowOptions Options);
