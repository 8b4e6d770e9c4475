/*
 * Builds files, folders and links below one temporary directory, each maker resolving its name
 * through path() and returning the absolute path.
 */
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

TempTree::TempTree()
    : m_dir(QDir::tempPath() + QStringLiteral("/zavel-test-XXXXXX"))
{
}

QString TempTree::path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

QString TempTree::file(const QString& relative, const QByteArray& content)
{
    const QString p = path(relative);
    // Opening a file for writing creates no missing folders, so the parents come first.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return p;
}

QString TempTree::folder(const QString& relative)
{
    const QString p = path(relative);
    QDir().mkpath(p);
    return p;
}

QString TempTree::symlink(const QString& relative, const QString& target)
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    // An empty result means no link was made, for instance because the name is taken.
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()) != 0)
        return {};
    return p;
}
