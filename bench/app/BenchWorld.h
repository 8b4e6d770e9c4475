#pragma once

#include <QByteArray>
#include <QString>

// The folders the whole-program benchmark works on, made and emptied with
// plain system calls so that making them costs little next to what is
// measured.
namespace bench {

// `folders` folders "Папка N" and `files` empty files "Документ N.<ext>"
// (six kinds of extension, one in six files without one) in `dir`.
void fillFolder(const QByteArray& dir, int folders, int files);

// Creates the empty files "Файл N.txt", N from 0 to count - 1, in `dir`,
// as fast as a program unpacking an archive would; how many it made.
int createFiles(const QByteArray& dir, int count);
// Removes the files createFiles made; how many it removed.
int removeFiles(const QByteArray& dir, int count);

// A config.ini rooted at `root`, with or without files in the tree.
bool writeConfig(const QString& path, const QString& root, bool showFiles);

} // namespace bench
