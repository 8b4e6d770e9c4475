#include "platform/thumbnails/ThumbnailCache.h"

#include "platform/thumbnails/PictureFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <cstring>
#include <vector>

namespace platform::thumbnails {
namespace {

bool keptInUri(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!$&'()*+,-./:=@_~", c) != nullptr && c != 0;
}

struct CacheSize {
    const char* folder;
    int pixels;
};
constexpr CacheSize kSizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// Cached thumbnails are small PNG files; anything bigger is not one.
constexpr qint64 kMaxThumbnailFile = 16 * 1024 * 1024;

} // namespace

QByteArray fileUri(const QByteArray& absolutePath)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    uri.reserve(uri.size() + absolutePath.size() * 3);
    for (const char c : absolutePath) {
        if (keptInUri(c)) {
            uri += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 0xF];
        }
    }
    return uri;
}

QString cacheDirectory()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

QImage cachedThumbnail(const QByteArray& absolutePath, std::int64_t modifiedSeconds, int wanted)
{
    const QByteArray uri = fileUri(absolutePath);
    const QString fileName =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    const QString base = cacheDirectory();

    // Smallest size that is big enough first, then the smaller ones, largest first.
    std::vector<const CacheSize*> order;
    for (const CacheSize& size : kSizes)
        if (size.pixels >= wanted)
            order.push_back(&size);
    for (auto it = std::rbegin(kSizes); it != std::rend(kSizes); ++it)
        if (it->pixels < wanted)
            order.push_back(&*it);

    for (const CacheSize* size : order) {
        const QString path = base + u'/' + QLatin1String(size->folder) + u'/' + fileName;
        // Opened like the pictures themselves: a fifo or device put in the
        // cache's place would block the worker, and the window closing after it.
        const PictureFile entry = openPictureFile(QFile::encodeName(path));
        if (!entry.file || entry.file->size() > kMaxThumbnailFile)
            continue;
        QImageReader reader(entry.file.get(), "png");
        reader.setAllocationLimit(64);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        bool ok = false;
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
        if (!ok || mtime != modifiedSeconds)
            continue; // stale: the file changed since
        return image;
    }
    return {};
}

} // namespace platform::thumbnails
