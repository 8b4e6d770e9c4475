#include "platform/thumbnails/SelfContainedSvg.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <zlib.h>

#include <array>

namespace platform::thumbnails {
namespace {

// How deep SVGs held in data: URLs of SVGs may go; deeper ones are refused.
constexpr int kMaxNesting = 3;

bool isGzip(const QByteArray& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F
           && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// Every member of a gzip stream, as Qt's renderer inflates them; none when
// the stream is corrupt or cut off, or grows beyond the limit.
std::optional<QByteArray> inflated(const QByteArray& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) // 16: gzip wrapping
        return std::nullopt;
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray document;
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return std::nullopt;
        const auto produced = static_cast<qsizetype>(chunk.size() - stream.avail_out);
        if (document.size() + produced > kMaxSvgDocumentBytes)
            return std::nullopt;
        document.append(chunk.data(), produced);
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0)
                return document;
            if (inflateReset(&stream) != Z_OK) // another member follows
                return std::nullopt;
        } else if (produced == 0 && stream.avail_in == 0) {
            return std::nullopt; // cut off before the end of its member
        }
    }
}

bool staysInside(const QByteArray& document, int depth);

// Whether `bytes` are a picture Qt decodes by itself, reading nothing else.
bool holdsPicture(const QByteArray& bytes, int depth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return false;
    if (format.startsWith("svg")) {
        if (depth >= kMaxNesting)
            return false;
        const QByteArray nested = isGzip(bytes) ? inflated(bytes).value_or(QByteArray()) : bytes;
        if (nested.isEmpty() || nested.size() > kMaxSvgDocumentBytes || !staysInside(nested, depth + 1))
            return false;
    }
    // Decoded once here, so the renderer's own decode cannot fail: where it
    // does, a renderer may take the whole URL for a file name.
    QImageReader reader(&buffer, format);
    return !reader.read().isNull();
}

// The payloads a data: URL may stand for: after the last "base64," as base64
// (how Qt's renderer read them up to 6.4), and by the URL rules (percent
// decoded, the header up to the first comma, base64 when it ends so).
QList<QByteArray> dataUrlPayloads(const QString& url)
{
    QList<QByteArray> payloads;
    if (const qsizetype at = url.lastIndexOf(QLatin1String("base64,")); at >= 0)
        payloads.append(QByteArray::fromBase64(url.mid(at + 7).toLatin1()));
    const QByteArray decoded = QByteArray::fromPercentEncoding(url.mid(5).toUtf8());
    if (const qsizetype comma = decoded.indexOf(','); comma >= 0) {
        const QByteArray payload = decoded.mid(comma + 1);
        const bool base64 = decoded.left(comma).trimmed().toLower().endsWith(";base64");
        payloads.append(base64 ? QByteArray::fromBase64(payload) : payload);
    }
    return payloads;
}

// Whether a reference (an href) stays inside the document: `#id` for what
// links to another element, a data: URL that holds a picture. An <image>
// takes anything but a data: URL for a file name, `#id` included.
bool referenceStaysInside(QStringView value, bool image, int depth)
{
    const QString reference = value.trimmed().toString();
    if (!image && reference.startsWith(u'#'))
        return true;
    // Case-sensitive as the renderer's test is: "DATA:" would be a file name to it.
    if (!reference.startsWith(QLatin1String("data:")))
        return false;
    const QList<QByteArray> payloads = dataUrlPayloads(reference);
    if (payloads.isEmpty())
        return false;
    for (const QByteArray& payload : payloads)
        if (payload.isEmpty() || !holdsPicture(payload, depth))
            return false;
    return true;
}

// Whether style text names nothing outside: no @import, every url() an #id.
bool cssStaysInside(QStringView text)
{
    if (text.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return false;
    for (qsizetype at = text.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("url("), at + 4, Qt::CaseInsensitive)) {
        qsizetype i = at + 4;
        while (i < text.size() && (text[i].isSpace() || text[i] == u'"' || text[i] == u'\''))
            ++i;
        if (i >= text.size() || text[i] != u'#')
            return false;
    }
    return true;
}

// The element's name without its prefix.
QStringView localPart(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Walks the document as the renderer reads it: the same XML reader, without
// namespace processing, internal entities expanded.
bool staysInside(const QByteArray& document, int depth)
{
    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty() || !entity.notationName().isEmpty())
                    return false; // an external entity
            break;
        case QXmlStreamReader::EntityReference:
            return false; // one the reader could not resolve
        case QXmlStreamReader::ProcessingInstruction:
            if (xml.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
                return false;
            break;
        case QXmlStreamReader::StartElement: {
            // <image>, and <feImage> of filters: an href is a picture to load.
            const bool image = localPart(xml.qualifiedName()).endsWith(QLatin1String("image"), Qt::CaseInsensitive);
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const bool reference = attribute.qualifiedName().endsWith(QLatin1String("href"), Qt::CaseInsensitive);
                if (reference ? !referenceStaysInside(attribute.value(), image, depth)
                              : !cssStaysInside(attribute.value()))
                    return false;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!cssStaysInside(xml.text())) // <style> content, CDATA included
                return false;
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

} // namespace

std::optional<QByteArray> selfContainedSvg(const QByteArray& bytes)
{
    std::optional<QByteArray> document = isGzip(bytes) ? inflated(bytes) : std::optional<QByteArray>(bytes);
    if (!document || document->isEmpty() || document->size() > kMaxSvgDocumentBytes || !staysInside(*document, 0))
        return std::nullopt;
    return document;
}

} // namespace platform::thumbnails
