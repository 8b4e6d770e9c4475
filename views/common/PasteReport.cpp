#include "views/common/PasteReport.h"

#include "shell/DroppedFiles.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <sys/stat.h>

std::unique_ptr<QStringList> ClipboardFiles()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? GetHDropFiles(clipboard->mimeData()) : nullptr;
}

TZibShellOperations PasteOperations(const QStringList* ClipFiles)
{
    TZibShellOperations operations = Operation(sopPaste) | Operation(sopAdd);
    struct stat info {};
    const bool firstGone = ClipFiles && !ClipFiles->isEmpty()
        && ::lstat(QFile::encodeName(ClipFiles->first()).constData(), &info) != 0;
    return operations | (firstGone ? Operation(sopMove) : Operation(sopCopy));
}
