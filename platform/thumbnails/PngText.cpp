/*
 * Reads and rewrites the text chunks of a PNG held in memory, without decoding its pixels. Both
 * public functions start from chunksOf, which walks the file once and notes where each chunk lies;
 * they then copy byte ranges out of the original. withTextChunks rebuilds the file from those
 * ranges, leaving out old text and adding new chunks with their own length and CRC. A damaged
 * layout yields an empty list, which both callers turn into an empty result.
 */
#include "platform/thumbnails/PngText.h"

#include <array>
#include <cstdint>

namespace platform::thumbnails {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;

std::uint32_t crc32(const char* data, qsizetype size)
{
    // The table is filled on the first call and shared by later ones; C++ makes this
    // initialization happen once even when threads race to it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t bigEndianAt(const QByteArray& data, qsizetype at)
{
    // The cast to an unsigned byte below matters: a plain char above 0x7F could be sign-extended
    // and overwrite the higher bytes. Bytes 00 00 01 02 give 258.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(data[at + i]);
    return value;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data but not the length field, so the two are joined first.
    const QByteArray body = type + data;
    out += body;
    appendBigEndian(out, crc32(body.constData(), body.size()));
    return out;
}

struct Chunk {
    QByteArray type;
    qsizetype start = 0; // of its length field
    qsizetype size = 0;  // length, type, data and CRC
    qsizetype dataStart = 0;
    qsizetype dataSize = 0;
};

// The chunks of `png`, or none when it is cut or not a PNG.
QList<Chunk> chunksOf(const QByteArray& png)
{
    if (png.size() < kSignatureSize || !png.startsWith(QByteArray(kSignature, kSignatureSize)))
        return {};
    QList<Chunk> chunks;
    for (qsizetype at = kSignatureSize; at < png.size();) {
        // Length, type and CRC take 4 bytes each, so 12 is the size of a chunk without data.
        // Passing this check also keeps the subtraction below from going negative.
        if (png.size() - at < 12)
            return {};
        const std::uint32_t length = bigEndianAt(png, at);
        if (length > std::uint32_t(png.size() - at - 12))
            return {};
        chunks.append({png.mid(at + 4, 4), at, qsizetype(length) + 12, at + 8, qsizetype(length)});
        at += qsizetype(length) + 12;
    }
    return chunks;
}

bool isText(const QByteArray& type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

} // namespace

QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& texts)
{
    const QList<Chunk> chunks = chunksOf(png);
    if (chunks.isEmpty() || chunks.first().type != "IHDR")
        return {};
    QByteArray out(kSignature, kSignatureSize);
    for (const Chunk& c : chunks) {
        if (isText(c.type))
            continue;
        out += png.mid(c.start, c.size);
        if (c.type == "IHDR") {
            for (const auto& [keyword, value] : texts)
                out += chunk("tEXt", keyword + '\0' + value);
        }
    }
    return out;
}

QByteArray textChunk(const QByteArray& png, const QByteArray& keyword)
{
    for (const Chunk& c : chunksOf(png)) {
        if (c.type != "tEXt")
            continue;
        const QByteArray data = png.mid(c.dataStart, c.dataSize);
        // The NUL that ends the keyword is part of the comparison, so asking for "Thumb::M" does
        // not match "Thumb::MTime".
        if (data.startsWith(keyword + '\0'))
            return data.mid(keyword.size() + 1);
    }
    return {};
}

} // namespace platform::thumbnails
