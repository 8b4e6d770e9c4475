#include "shell/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

std::unique_ptr<QStringList> GetHDropFiles(const QMimeData* drop)
{
    if (!drop || !drop->hasUrls())
        return nullptr;
    auto files = std::make_unique<QStringList>();
    for (const QUrl& url : drop->urls()) {
        if (url.isLocalFile())
            files->append(url.toLocalFile());
    }
    if (files->isEmpty())
        return nullptr;
    return files;
}
