#pragma once

#include "platform/changes/ShellChangeEvents.h"
#include "shell/ShellGlobals.h"

#include <functional>

// Change notification through the engine: registrations with the current
// engine's change registry, and announcements of the program's own changes.

using ShellChangeListener = std::function<void(long Event, PCItemIDList IDList1, PCItemIDList IDList2)>;

// Whether change notification can be had at all (an engine has started).
bool ChangeNotifyAvailable();

// Registers for changes of `Pidl` (and everything below it when
// `Recursive`) matching `EventMask`; the registration number, 0 on failure.
unsigned long SHChangeNotifyRegister(PCItemIDList Pidl, bool Recursive, long EventMask, ShellChangeListener Listener);
void SHChangeNotifyDeregister(unsigned long Registration);

// Announces a change the program made itself (safe from any thread).
void SHChangeNotify(long Event, PCItemIDList IDList1, PCItemIDList IDList2 = nullptr);
void SHChangeNotifyPaths(long Event, const QString& Path1, const QString& Path2 = {});
// The same for paths as raw bytes (names need not be UTF-8).
void SHChangeNotifyRawPaths(long Event, const QByteArray& Path1, const QByteArray& Path2 = {});
