#pragma once

#include <QString>

#include <cstdint>

// Path and file helpers of the engine. The path delimiter is '/'.

// Empty stays empty; a path ending in '/' is returned unchanged; else '/' is appended.
QString AddBackslash(const QString& s);

// True when `path` names an existing directory (a symbolic link to one counts).
bool FolderExists(const QString& path);

// Size in bytes of the file at `path`; -1 when there is none.
std::int64_t GetFileSize(const QString& path);

// The part of `path` behind its common beginning with `base`, compared
// character by character (case-sensitive, as the file system is); "."
// when nothing is left. At most 260 characters.
QString ExtractRelativePath(const QString& base, const QString& path);

// True when `s` (with or without its trailing '/') is the root of a volume
// that Computer or Network shows ("/", "/media/stick").
bool IsDrivePath(const QString& s);

// True when something (a file, folder or shortcut, even a dangling one)
// exists at `path`, or when it is a volume root.
bool FileOrDriveExists(const QString& path);
