/*
 * Finds, checks and writes entries of the shared thumbnail cache. A picture's path becomes a file
 * URI, and the MD5 of that URI names its entry in whichever folder is searched, so lookups and
 * stores agree only as long as fileUri stays byte for byte the same. Reading opens candidate
 * entries and accepts one only when its recorded modification time matches the caller's. Storing
 * encodes the image in memory, swaps in the cache's text keys and hands the bytes to writeEntry,
 * which failure records use too.
 */
#include "platform/thumbnails/ThumbnailCache.h"

#include "platform/thumbnails/PictureFile.h"
#include "platform/thumbnails/PngText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::thumbnails {
namespace {

bool keptInUri(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating NUL of the list, so a zero byte has to be ruled out
    // separately.
    return std::strchr("!$&'()*+,-./:=@_~", c) != nullptr && c != 0;
}

struct CacheSize {
    const char* folder;
    int pixels;
};
// Kept in ascending order: cacheClassFor returns the first size that is big enough, and
// cachedThumbnail walks the table forwards and backwards relying on it.
constexpr CacheSize kSizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// Cached thumbnails are small PNG files; anything bigger is not one.
constexpr qint64 kMaxThumbnailFile = 16 * 1024 * 1024;

QString entryName(const QByteArray& absolutePath)
{
    const QByteArray uri = fileUri(absolutePath);
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

// Matches an exact edge only: 256 gives "large", while 200 gives null and makes storeThumbnail
// refuse. Callers round up with cacheClassFor first.
const CacheSize* classOf(int edge)
{
    for (const CacheSize& size : kSizes)
        if (size.pixels == edge)
            return &size;
    return nullptr;
}

// Makes `path` and any missing folder above it, each readable by its owner only.
bool makePrivateFolder(const QByteArray& path)
{
    struct stat st {};
    // stat follows symbolic links, so a cache folder that is a link to a directory is accepted as
    // it is, and its mode is left alone.
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makePrivateFolder(path.left(slash)))
        return false;
    // Another program may create the folder between the stat above and this call, so EEXIST counts
    // as success.
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write may take only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Writes `png` as the entry of `absolutePath` in the cache's `folder`
// (made private where missing): mkstemp makes the file 0600, and it is
// renamed into place, so other programs reading the cache find either the
// old entry or the whole new one.
bool writeEntry(const QByteArray& folder, const QByteArray& absolutePath, const QByteArray& png);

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
            // Shifting a negative char would give an index outside the hex table, hence the
            // unsigned byte. A space (0x20) becomes "%20", and the byte 0xC3 becomes "%C3".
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
    // A relative XDG_CACHE_HOME is ignored like an empty one, since it would make the cache depend
    // on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

QImage cachedThumbnail(const QByteArray& absolutePath, std::int64_t modifiedSeconds, int wanted, SmallerSizes smaller)
{
    const QString fileName = entryName(absolutePath);
    const QString base = cacheDirectory();

    // Smallest size that is big enough first, then the smaller ones, largest first.
    std::vector<const CacheSize*> order;
    // For a wanted edge of 200 the order is 256, 512, 1024 and then 128; for 2000 nothing is big
    // enough, and it is 1024, 512, 256, 128.
    for (const CacheSize& size : kSizes)
        if (size.pixels >= wanted)
            order.push_back(&size);
    if (smaller == SmallerSizes::Accepted)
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
        // The limit is in megabytes and bounds the decoded image, which the file size check cannot
        // do: a small PNG may declare huge dimensions. A 1024 x 1024 picture at 4 bytes a pixel
        // needs 4 MB.
        reader.setAllocationLimit(64);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        bool ok = false;
        // An entry without the key gives an empty text, which does not convert to a number, so it
        // is passed over just like a stale one.
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
        if (!ok || mtime != modifiedSeconds)
            continue; // stale: the file changed since
        return image;
    }
    return {};
}

int cacheClassFor(int wanted)
{
    for (const CacheSize& size : kSizes)
        if (size.pixels >= wanted)
            return size.pixels;
    return 0;
}

bool isInsideCache(const QByteArray& absolutePath)
{
    // The closing slash keeps a sibling such as "thumbnails-old" from counting as inside the
    // cache.
    const QByteArray folder = QFile::encodeName(cacheDirectory()) + '/';
    return absolutePath.startsWith(folder);
}

bool storeThumbnail(const QByteArray& absolutePath, const SourceFacts& source, const QImage& thumbnail, int classEdge)
{
    const CacheSize* sizeClass = classOf(classEdge);
    // Nothing is scaled here: an image larger than its class is refused, not shrunk.
    if (!sizeClass || thumbnail.isNull() || thumbnail.width() > classEdge || thumbnail.height() > classEdge
        || isInsideCache(absolutePath))
        return false;

    QByteArray png;
    {
        // The buffer writes straight into png, so it lives in its own block and is gone before png
        // is read and replaced below.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(thumbnail))
            return false;
    }
    // The standard's keys, and only those, as plain tEXt chunks.
    QList<QPair<QByteArray, QByteArray>> texts{{"Thumb::URI", fileUri(absolutePath)},
                                               {"Thumb::MTime", QByteArray::number(source.modifiedSeconds)},
                                               {"Thumb::Size", QByteArray::number(source.size)}};
    if (!source.mimeType.isEmpty())
        texts.append({"Thumb::Mime", source.mimeType});
    // Also drops any text chunks the image writer put in from the image itself.
    png = withTextChunks(png, texts);
    if (png.isEmpty())
        return false;

    return writeEntry(sizeClass->folder, absolutePath, png);
}

namespace {

bool writeEntry(const QByteArray& folder, const QByteArray& absolutePath, const QByteArray& png)
{
    const QByteArray place = QFile::encodeName(cacheDirectory()) + '/' + folder;
    if (!makePrivateFolder(place))
        return false;
    const QByteArray target = place + '/' + QFile::encodeName(entryName(absolutePath));
    // The temporary file sits in the target's own folder because rename replaces a file atomically
    // only within one file system. mkostemp overwrites the X's in place, so afterwards this
    // variable holds the real name for rename and unlink.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, png);
    // Closed even when writing failed, so the descriptor does not leak. A failing close can report
    // a late write error, so it too keeps the entry from being published.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

bool knownToFail(const QByteArray& absolutePath, std::int64_t modifiedSeconds)
{
    const QString failures = cacheDirectory() + QStringLiteral("/fail");
    const QString fileName = entryName(absolutePath);
    // Each subfolder belongs to one program or version. When the fail folder does not exist the
    // list is empty and the file counts as untried.
    const QStringList programs = QDir(failures).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& program : programs) {
        const PictureFile entry = openPictureFile(QFile::encodeName(failures + u'/' + program + u'/' + fileName));
        if (!entry.file || entry.file->size() > kMaxThumbnailFile)
            continue;
        // Read as a picture (a failure entry is 1 x 1): other programs'
        // entries may hold their text compressed, and the reader's own text
        // question splits keys at their "::".
        QImageReader reader(entry.file.get(), "png");
        reader.setAllocationLimit(64);
        const QImage image = reader.read();
        bool ok = false;
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
        // Both keys must match: a new modification time lets the file be tried again, and the URI
        // ties the record to this very path.
        if (ok && mtime == modifiedSeconds
            && image.text(QStringLiteral("Thumb::URI")) == QLatin1String(fileUri(absolutePath)))
            return true;
    }
    return false;
}

bool storeFailure(const QByteArray& absolutePath, const SourceFacts& source)
{
    if (isInsideCache(absolutePath))
        return false;
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(dot))
            return false;
    }
    png = withTextChunks(png, {{"Thumb::URI", fileUri(absolutePath)},
                               {"Thumb::MTime", QByteArray::number(source.modifiedSeconds)}});
    // The version is part of the folder name, so each version writes its own records, yet
    // knownToFail reads those of all of them. makePrivateFolder creates the "fail" level as well
    // when it is missing.
    return !png.isEmpty() && writeEntry("fail/zavel-explorer-" ZAVEL_VERSION, absolutePath, png);
}

} // namespace platform::thumbnails
