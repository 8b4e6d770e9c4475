#pragma once

#include "views/common/ShellViewTypes.h"

#include <QStringList>

#include <memory>

// The files a paste brings: the clipboard's local files, in order; null
// when it holds none. Read before the paste runs (a pasted cut empties the
// clipboard).
std::unique_ptr<QStringList> ClipboardFiles();

// How a paste of ClipFiles is reported, decided after it ran: sopPaste and
// sopAdd, with sopMove when the first file no longer exists at all (neither
// file nor folder: it was moved), else sopCopy.
TZibShellOperations PasteOperations(const QStringList* ClipFiles);
