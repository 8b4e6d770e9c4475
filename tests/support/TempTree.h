#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary directory tree for a test, removed when the test ends.
class TempTree {
public:
    TempTree();

    bool isValid() const { return m_dir.isValid(); }
    // Absolute path of `relative` inside the tree (the tree's root for "").
    QString path(const QString& relative = {}) const;

    // Creates a file (and its parent folders) holding `content`.
    QString file(const QString& relative, const QByteArray& content = {});
    // Creates a folder and its parents.
    QString folder(const QString& relative);
    // Creates a symbolic link at `relative` pointing to `target` (taken as is).
    QString symlink(const QString& relative, const QString& target);

private:
    QTemporaryDir m_dir;
};
