/*
 * Turns lists of raw byte paths into a QMimeData and back, and moves such objects through the
 * system clipboard. On the way out, make() writes the same paths in several formats at once; on
 * the way in, read() takes one list format and sorts its entries into local paths and others. The
 * clipboard functions keep no state and do nothing, or report empty contents, when Qt has no
 * clipboard.
 */
#include "platform/clipboard/FileMimeData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace platform {
namespace filemime {
namespace {

// Bytes a path keeps unencoded in a URI: the unreserved set and '/'.
const QByteArray kPathSafe = QByteArrayLiteral("/-._~");

QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> result;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed(); // also drops the '\r' of CRLF
        if (!line.isEmpty())
            result.append(line);
    }
    return result;
}

// Keeps an entry that yields no local path as text, so the caller can still tell that something
// was there.
void addEntry(Contents& contents, QByteArrayView uri)
{
    const QByteArray path = pathFromUri(uri);
    if (!path.isEmpty())
        contents.localPaths.append(path);
    else
        contents.others.append(QString::fromUtf8(uri));
}

} // namespace

QByteArray uriFromPath(const QByteArray& path)
{
    return QByteArrayLiteral("file://") + path.toPercentEncoding(kPathSafe);
}

QByteArray textFromPath(const QByteArray& path)
{
    // Qt's UTF-8 decoder replaces each byte that does not fit with U+FFFD,
    // as the names in the panes are decoded.
    return QString::fromUtf8(path).toUtf8();
}

QByteArray pathFromUri(QByteArrayView uri)
{
    constexpr QByteArrayView scheme("file:");
    // The size test comes first because first() must not be asked for more bytes than the view
    // holds.
    if (uri.size() < scheme.size() || uri.first(scheme.size()).toByteArray().toLower() != scheme)
        return {};
    QByteArrayView rest = uri.sliced(scheme.size());
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return {};
        const QByteArrayView host = rest.first(slash);
        if (!host.isEmpty() && host.toByteArray().toLower() != "localhost")
            return {};
        rest = rest.sliced(slash);
    }
    if (!rest.startsWith('/'))
        return {};
    const qsizetype end = rest.indexOf('#') >= 0 ? rest.indexOf('#') : rest.size();
    const qsizetype query = rest.first(end).indexOf('?');
    // Decoding comes after the cuts, so an encoded "%23" or "%3F" stays part of the file name.
    QByteArray path = QByteArray::fromPercentEncoding(rest.first(query >= 0 ? query : end).toByteArray());
    // A decoded "%00" would end the path early in system calls that take C strings.
    if (path.contains('\0'))
        return {};
    return path;
}

std::unique_ptr<QMimeData> make(const QList<QByteArray>& paths, bool cut)
{
    QByteArray uriList;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    QByteArray plain;
    for (const QByteArray& path : paths) {
        const QByteArray uri = uriFromPath(path);
        uriList += uri + "\r\n";
        // The line break goes before each URI, so the list has no trailing newline, whereas the
        // URI list ends every entry with CRLF.
        gnome += '\n' + uri;
        if (!plain.isEmpty())
            plain += '\n';
        plain += textFromPath(path);
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kUriList), uriList);
    data->setData(QString::fromLatin1(kGnomeCopiedFiles), gnome);
    data->setData(QString::fromLatin1(kKdeCutSelection), cut ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    data->setData(QString::fromLatin1(kPlainText), plain);
    return data;
}

Contents read(const QMimeData* data)
{
    Contents contents;
    if (!data)
        return contents;
    const QString gnomeFormat = QString::fromLatin1(kGnomeCopiedFiles);
    if (data->hasFormat(gnomeFormat)) {
        const QList<QByteArray> entries = lines(data->data(gnomeFormat));
        // Without a "copy" or "cut" header the list is ignored and the URI list is tried. With
        // one, it settles the result even if no entry follows.
        if (!entries.isEmpty() && (entries.first() == "copy" || entries.first() == "cut")) {
            contents.cut = entries.first() == "cut";
            for (qsizetype i = 1; i < entries.size(); ++i)
                addEntry(contents, entries[i]);
            return contents;
        }
    }
    const QString uriFormat = QString::fromLatin1(kUriList);
    if (data->hasFormat(uriFormat)) {
        for (const QByteArray& entry : lines(data->data(uriFormat))) {
            if (!entry.startsWith('#')) // comments are allowed in a URI list
                addEntry(contents, entry);
        }
        // A missing format yields empty data, which reads as a copy.
        contents.cut = data->data(QString::fromLatin1(kKdeCutSelection)).trimmed() == "1";
    }
    return contents;
}

} // namespace filemime

namespace fileclipboard {

void put(const QList<QByteArray>& paths, bool cut)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(filemime::make(paths, cut).release()); // the clipboard takes it
}

filemime::Contents contents()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return filemime::read(clipboard ? clipboard->mimeData() : nullptr);
}

void clear()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

} // namespace fileclipboard
} // namespace platform
