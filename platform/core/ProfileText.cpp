/*
 * Turns raw profile bytes into text by strict UTF-8 decoding first, falling back to a table-driven
 * CP1251 conversion of the same bytes when that reports an error.
 */
#include "platform/core/ProfileText.h"

#include <QStringDecoder>

#include <array>

namespace platform {
namespace {

// Unicode code points of CP1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

} // namespace

QString decodeCp1251(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII below.
        const auto b = static_cast<unsigned char>(c);
        // For example, 0xB9 takes table entry 0x39, U+2116, and 0xE9 becomes 0x0410 + 0x29 =
        // U+0439.
        if (b < 0x80)
            text.append(QChar(b));
        else if (b < 0xC0)
            text.append(QChar(kCp1251High[b - 0x80]));
        else
            text.append(QChar(char16_t(0x0410 + (b - 0xC0))));
    }
    return text;
}

QString decodeProfileText(const QByteArray& bytes)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    // The mark settles the encoding: malformed bytes after it become U+FFFD, with no CP1251
    // fallback.
    if (bytes.startsWith(kBom))
        return QString::fromUtf8(bytes.mid(3));

    // Stateless makes a sequence cut off at the end count as an error instead of awaiting more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs on conversion to QString, so hasError means something only afterwards.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1251(bytes);
}

} // namespace platform
