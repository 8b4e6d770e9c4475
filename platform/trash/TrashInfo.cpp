/*
 * Converts between trash records and their text form, working on byte arrays alone and touching no
 * files. Paths stay raw bytes and are percent-encoded whenever they are written, so names that are
 * not valid UTF-8 survive, and a newline or space in a name cannot break the line formats.
 */
#include "platform/trash/TrashInfo.h"

#include <QList>

namespace platform {
namespace {

constexpr const char* kDateFormat = "yyyy-MM-ddThh:mm:ss";

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '~' || c == '/';
}

} // namespace

QByteArray encodeTrashPath(const QByteArray& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (const char c : path) {
        if (isUnreserved(c)) {
            out.append(c);
        } else {
            // Taken as unsigned so that bytes above 0x7F index the hex table correctly; "a b"
            // becomes "a%20b".
            const auto b = static_cast<unsigned char>(c);
            out.append('%').append(kHex[b >> 4]).append(kHex[b & 0xF]);
        }
    }
    return out;
}

QByteArray decodeTrashPath(const QByteArray& encoded)
{
    return QByteArray::fromPercentEncoding(encoded);
}

std::optional<TrashInfo> parseTrashInfo(const QByteArray& content)
{
    bool inGroup = false;
    std::optional<QByteArray> path;
    QDateTime date;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Keys count only while inside the right group; any other group header switches reading
        // off again.
        if (line.startsWith('[')) {
            inGroup = line.trimmed() == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1);
        // The first Path wins, and its value is not trimmed, since spaces may belong to the name.
        // A DeletionDate that could not be read leaves the date invalid, so a later one may still
        // fill it.
        if (key == "Path" && !path)
            path = decodeTrashPath(value);
        else if (key == "DeletionDate" && !date.isValid())
            date = QDateTime::fromString(QString::fromLatin1(value.trimmed()), QLatin1String(kDateFormat));
    }
    if (!path || path->isEmpty())
        return std::nullopt;
    return TrashInfo{*path, date};
}

QByteArray formatTrashInfo(const QByteArray& path, const QDateTime& date)
{
    return "[Trash Info]\nPath=" + encodeTrashPath(path) + "\nDeletionDate="
         + date.toString(QLatin1String(kDateFormat)).toLatin1() + "\n";
}

QByteArray withDirectorySize(const QByteArray& content, const QByteArray& name, std::optional<qint64> size,
                             qint64 mtime)
{
    const QByteArray encoded = encodeTrashPath(name);
    QByteArray result;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        // Names are compared decoded, because another program may have escaped the same name
        // differently. Encoded names hold no spaces, so a line like "4096 1700000000 my%20dir"
        // splits into exactly three fields; lines of another shape are kept.
        if (fields.size() == 3 && decodeTrashPath(fields[2]) == name)
            continue;
        result += line + '\n';
    }
    if (size)
        result += QByteArray::number(*size) + ' ' + QByteArray::number(mtime) + ' ' + encoded + '\n';
    return result;
}

} // namespace platform
