/*
 * Turns key-file text into groups and picks from them the fields of a desktop entry. Reading goes
 * through readSmallFile, which bounds the size, then parseKeyFile, which keeps values raw, and
 * then DesktopEntry::parse, which undoes escapes for the string fields it uses. Failure to read
 * and failure to parse both come back as an empty optional, so callers of DesktopEntry::read
 * cannot tell them apart.
 */
#include "platform/launch/DesktopEntry.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// A missing key and a key with an empty value both give an empty string. Use contains where the
// difference matters.
QString KeyFileGroup::value(const QString& key) const
{
    for (const auto& [k, v] : entries) {
        if (k == key)
            return v;
    }
    return {};
}

bool KeyFileGroup::contains(const QString& key) const
{
    for (const auto& entry : entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QList<KeyFileGroup> parseKeyFile(const QByteArray& text)
{
    QList<KeyFileGroup> groups;
    // An index rather than a pointer, since appending to groups may move its elements. -1 means no
    // group has started.
    qsizetype current = -1;
    QByteArrayView bytes(text);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3); // a UTF-8 byte-order mark
    const QString decoded = QString::fromUtf8(bytes);
    const auto lines = QStringView(decoded).split(u'\n');
    for (QStringView line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close < 0)
                continue;
            const QString name = trimmed.mid(1, close - 1).toString();
            current = -1;
            // A repeated header continues the existing group, so groups stay in order of first
            // appearance. DesktopEntry::parse relies on that when it looks at the first one.
            for (qsizetype i = 0; i < groups.size(); ++i) {
                if (groups[i].name == name)
                    current = i;
            }
            if (current < 0) {
                groups.append(KeyFileGroup{name, {}});
                current = groups.size() - 1;
            }
            continue;
        }
        if (current < 0)
            continue;
        // Splits the untrimmed line, which keeps trailing blanks in the value: "Name = App " gives
        // the key "Name" and the value "App ".
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // Catches lines such as " = x", where only blanks stand before the sign.
        if (key.isEmpty())
            continue;
        // The spaces right after '=' are dropped; the value is otherwise
        // taken as written.
        QStringView value = line.mid(eq + 1);
        while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
            value = value.mid(1);
        KeyFileGroup& group = groups[current];
        // The first value wins, also across groups merged under the same name.
        if (!group.contains(key))
            group.entries.append({key, value.toString()});
    }
    return groups;
}

std::optional<QByteArray> readSmallFile(const QByteArray& path, qint64 maxBytes)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal. The type can be checked only
    // afterwards.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // fstat examines the descriptor already open, so the checks apply to the very object that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
        // The size is checked again because the file may grow after fstat. Exactly maxBytes is
        // still accepted.
        if (data.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    // An empty file gives an empty array, which is distinct from the empty optional of a failure.
    return data;
}

// Scans once from left to right and consumes each pair whole, so two backslashes followed by n
// become one backslash and the letter n, not a line break.
QString unescapeDesktopString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has no partner and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        default:
            out.append(c);
            out.append(next);
            break;
        }
        ++i;
    }
    return out;
}

namespace {

// The comparison is case-sensitive, and anything else counts as false, including the empty string
// of a missing key.
bool isTrue(const QString& value)
{
    return value == QLatin1String("true") || value == QLatin1String("1");
}

// For the locale ru_RU and the key Name this tries Name[ru_RU], then Name[ru], then plain Name. In
// the C locale only the plain key is used.
QString localised(const KeyFileGroup& group, const QString& key)
{
    const QString locale = QLocale().name(); // "ru_RU", "C", …
    QStringList candidates;
    if (locale.contains(u'_')) {
        candidates << locale;
        candidates << locale.section(u'_', 0, 0);
    } else if (locale != QLatin1String("C")) {
        candidates << locale;
    }
    for (const QString& suffix : candidates) {
        const QString localisedKey = key + u'[' + suffix + u']';
        // Presence decides, not content: a translation that is present but empty still wins over
        // the plain key.
        if (group.contains(localisedKey))
            return unescapeDesktopString(group.value(localisedKey));
    }
    return unescapeDesktopString(group.value(key));
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text)
{
    const QList<KeyFileGroup> groups = parseKeyFile(text);
    // The isEmpty test must come first, as first() requires a non-empty list.
    if (groups.isEmpty() || groups.first().name != QLatin1String("Desktop Entry"))
        return std::nullopt;
    const KeyFileGroup& group = groups.first();
    DesktopEntry entry;
    entry.type = group.value(QStringLiteral("Type"));
    entry.name = localised(group, QStringLiteral("Name"));
    entry.exec = unescapeDesktopString(group.value(QStringLiteral("Exec")));
    entry.path = unescapeDesktopString(group.value(QStringLiteral("Path")));
    entry.tryExec = unescapeDesktopString(group.value(QStringLiteral("TryExec")));
    entry.terminal = isTrue(group.value(QStringLiteral("Terminal")));
    entry.hidden = isTrue(group.value(QStringLiteral("Hidden")));
    entry.noDisplay = isTrue(group.value(QStringLiteral("NoDisplay")));
    const QString mime = group.value(QStringLiteral("MimeType"));
    // The list usually ends with a semicolon; skipping empty parts makes "text/plain;text/html;"
    // give two types, not three.
    for (const QString& item : mime.split(u';', Qt::SkipEmptyParts)) {
        const QString type = item.trimmed();
        if (!type.isEmpty())
            entry.mimeTypes << type;
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const QByteArray& path)
{
    // Uses the default limit of 1 MiB, so a larger file counts as unreadable.
    const std::optional<QByteArray> text = readSmallFile(path);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

} // namespace platform
