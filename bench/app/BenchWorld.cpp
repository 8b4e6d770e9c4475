/*
 * Makes and removes the folders and files a benchmark needs, and writes the settings file for its
 * window. createFiles and removeFiles build their names through burstName, so the same folder and
 * count lead both to the same files.
 */
#include "bench/app/BenchWorld.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

QByteArray burstName(const QByteArray& dir, int i)
{
    return dir + "/Файл " + QByteArray::number(i) + ".txt";
}

} // namespace

void fillFolder(const QByteArray& dir, int folders, int files)
{
    static const char* const kSuffixes[] = {".txt", ".png", ".jpg", ".pdf", ".cpp", ""};
    ::mkdir(dir.constData(), 0755);
    for (int i = 0; i < folders; ++i)
        ::mkdir((dir + "/Папка " + QByteArray::number(i)).constData(), 0755);
    for (int i = 0; i < files; ++i) {
        // The suffixes go round by index: file 0 gets .txt, file 5 gets none and file 6 gets .txt
        // again.
        const QByteArray name = dir + "/Документ " + QByteArray::number(i) + kSuffixes[i % std::size(kSuffixes)];
        // Without O_EXCL or O_TRUNC a file already there is opened and left as it is.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

int createFiles(const QByteArray& dir, int count)
{
    int made = 0;
    for (int i = 0; i < count; ++i) {
        // O_EXCL makes an existing name fail, so a leftover file isn't counted as made.
        const int fd = ::open(burstName(dir, i).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        ::close(fd);
        ++made;
    }
    return made;
}

int removeFiles(const QByteArray& dir, int count)
{
    int removed = 0;
    // A name that can't be removed adds nothing, and the loop goes on.
    for (int i = 0; i < count; ++i)
        removed += ::unlink(burstName(dir, i).constData()) == 0 ? 1 : 0;
    return removed;
}

bool writeConfig(const QString& path, const QString& root, bool showFiles)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = QStringLiteral("[Security]\nShowFiles=%1\nShowHiddenObjects=1\nAccesedPath=%2\n"
                                        "[Personalization]\nClubName=Бенчмарк\n")
                             .arg(showFiles ? 1 : 0)
                             .arg(root);
    return file.write(text.toUtf8()) > 0;
}

} // namespace bench
