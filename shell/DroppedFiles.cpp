/*
 * Turns the local paths of a data object, held as raw bytes, into an owned list of decoded
 * strings, or null without files.
 */
#include "shell/DroppedFiles.h"

#include "platform/clipboard/FileMimeData.h"

#include <QFile>
#include <QMimeData>

std::unique_ptr<QStringList> GetHDropFiles(const QMimeData* drop)
{
    const platform::filemime::Contents contents = platform::filemime::read(drop);
    if (!contents.hasFiles())
        return nullptr;
    auto files = std::make_unique<QStringList>();
    for (const QByteArray& path : contents.localPaths)
        files->append(QFile::decodeName(path));
    return files;
}
