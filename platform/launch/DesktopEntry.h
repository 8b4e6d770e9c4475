#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One group of a freedesktop "key file" (desktop entries, mimeapps.list,
// mimeinfo.cache): its keys in file order, values as written (no escape
// sequences undone). A key given twice keeps its first value.
struct KeyFileGroup {
    QString name;
    QList<QPair<QString, QString>> entries;

    // The value of `key`, empty when the group lacks it.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
};

// Parses key-file text (UTF-8): '#' comments and blank lines are skipped,
// "[Group]" starts a group, "Key = Value" lines (spaces around '=' ignored)
// fill it; lines before the first group and lines without '=' are ignored.
// Groups named twice are merged.
QList<KeyFileGroup> parseKeyFile(const QByteArray& text);

// Reads a small regular file (at most `maxBytes`; FIFOs and devices are
// never opened for reading). Empty optional when it cannot be read.
std::optional<QByteArray> readSmallFile(const QByteArray& path, qint64 maxBytes = 1024 * 1024);

// Undoes the escape sequences of a value of type string: \s \n \t \r \\.
// Other backslashes are kept as they are.
QString unescapeDesktopString(const QString& value);

// The keys of a desktop entry's [Desktop Entry] group that opening needs.
struct DesktopEntry {
    QString type;      // "Application", "Link", "Directory", …
    QString name;      // Name, localised for the current locale where the file says so
    QString exec;      // Exec with the string escapes undone (the quoting rules still apply)
    QString path;      // Path: the working directory, empty when not given
    QString tryExec;
    QStringList mimeTypes;
    bool terminal = false;
    bool hidden = false;
    bool noDisplay = false;

    bool isApplication() const { return type == QLatin1String("Application"); }

    // Parses desktop-entry text: the first group must be [Desktop Entry]
    // (comments before it are allowed). Empty optional otherwise.
    static std::optional<DesktopEntry> parse(const QByteArray& text);
    // Reads and parses the file at `path`.
    static std::optional<DesktopEntry> read(const QByteArray& path);
};

} // namespace platform
