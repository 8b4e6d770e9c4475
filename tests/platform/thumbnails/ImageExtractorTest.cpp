// Thumbnails: the freedesktop cache first, else a reduced decode; bad
// pictures give nothing, quickly; safe on worker threads.
#include "platform/thumbnails/ImageExtractor.h"
#include "platform/thumbnails/ThumbnailCache.h"
#include "tests/platform/thumbnails/ExtractedThumbnail.h"
#include "tests/support/ExifJpeg.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs the extractor on pictures, broken files and fifos in a temporary tree and checks the size
// and colours of what comes back. The fixture points XDG_CACHE_HOME into that tree, so thumbnails
// are looked up and stored there and a test can plant, inspect or clear cache entries. Solid
// colours that differ between sources tell whether the file, its embedded thumbnail or a cache
// entry was shown. Cache entries are found as the freedesktop scheme names them, by the MD5 of the
// file's URI, so fileUri has to agree with that naming.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// RGB32 has no transparency, so the colour read back depends on the fill alone.
QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A PNG that claims `width` x `height` pixels and holds no image data.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // Starts with the chunk type, since the length written in front of it later does not count the
    // type.
    QByteArray ihdr("IHDR");
    // PNG stores numbers with the highest byte first, hence the shift from 24 down to 0.
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char((v >> shift) & 0xFF);
    // The length is passed because the data contains null bytes, at which a plain string would
    // end.
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk length 0x0d is 13: four bytes each for width and height plus the five above.
    png += QByteArray("\x00\x00\x00\x0d", 4) + ihdr;
    const quint32 crc = 0; // wrong on purpose: a reader must cope
    for (int shift = 24; shift >= 0; shift -= 8)
        png += char((crc >> shift) & 0xFF);
    return png;
}

// Gives each test its own tree and with it an empty cache. The environment variable belongs to the
// whole process, so the old value is put back afterwards and tests of this fixture cannot run side
// by side in one process.
class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Null when the variable was not set, which TearDown needs to know.
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(tree.path(QStringLiteral("cache"))));
    }
    void TearDown() override
    {
        // A variable that was unset is removed again; setting it to an empty text would leave it
        // present.
        if (m_oldCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // The thumbnail of `relative`, or a null image.
    QImage thumbnail(const QString& relative, QSize size) const
    {
        return extractedThumbnail(QFile::encodeName(tree.path(relative)), size);
    }

    // Puts a thumbnail for `relative` into the cache with the given Thumb::MTime.
    void cacheThumbnail(const QString& relative, const char* folder, QImage image, qint64 mtime)
    {
        // The URI serves twice, as a text inside the picture and, hashed, as the file name. An
        // entry is found only if both come from the same escaping that the extractor uses.
        const QByteArray uri = thumbnails::fileUri(QFile::encodeName(tree.path(relative)));
        // The image is a copy, so adding texts leaves the caller's picture alone. PNG keeps these
        // texts, which is why the entry is encoded as PNG.
        image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        tree.file(QStringLiteral("cache/thumbnails/%1/%2.png").arg(QLatin1String(folder), name), encoded(image, "png"));
    }

    qint64 mtimeOf(const QString& relative) const
    {
        // Whole seconds are enough, as cacheThumbnail writes Thumb::MTime in seconds. If stat
        // fails, the zeroed structure yields 0.
        struct stat st {};
        ::stat(QFile::encodeName(tree.path(relative)).constData(), &st);
        return st.st_mtim.tv_sec;
    }

    TempTree tree;

private:
    QByteArray m_oldCache;
};

TEST_F(Thumbnails, PicturesShrinkKeepingTheirAspect)
{
    tree.file(QStringLiteral("wide.png"), encoded(filled({400, 200}, Qt::blue), "png"));
    tree.file(QStringLiteral("tall.jpg"), encoded(filled({120, 360}, Qt::green), "jpg"));
    tree.file(QStringLiteral("small.png"), encoded(filled({20, 10}, Qt::red), "png"));
    tree.file(QStringLiteral("square.bmp"), encoded(filled({300, 300}, Qt::yellow), "bmp"));
    // The longer side sets the scale: 400 x 200 in 100 x 100 becomes 100 x 50, and 120 x 360
    // becomes 33 x 100, with 33.3 cut down. In a box of 64 x 32 the square is bound by the height.
    const struct { const char* name; QSize asked; QSize got; } cases[] = {
        {"wide.png", {100, 100}, {100, 50}},
        {"tall.jpg", {100, 100}, {33, 100}},
        {"small.png", {100, 100}, {20, 10}}, // never enlarged
        {"square.bmp", {64, 32}, {32, 32}},
        {"wide.png", {0, 0}, {64, 32}},      // no size: 64 x 64
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail(QString::fromLatin1(c.name), c.asked).size(), c.got) << c.name;
    // A right size could still hold blank pixels, so the centre's colour is checked too. PNG is
    // lossless, which permits an exact comparison.
    EXPECT_EQ(thumbnail(QStringLiteral("wide.png"), {100, 100}).pixelColor(50, 25), QColor(Qt::blue));
}

// A picture of a palette keeps its colours when shrunk, in the view and in
// the cache entry other programs read.
TEST_F(Thumbnails, APalettesColoursAreKept)
{
    const QColor navy(0, 0, 128);
    const QColor yellow(255, 255, 0);
    // Covers one bit and one byte per pixel. In both formats a pixel holds a palette index, so
    // scaling that mixes indexes instead of colours would give wrong results.
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8}) {
        QImage picture(400, 300, format);
        picture.setColorCount(2);
        picture.setColor(0, navy.rgb());
        picture.setColor(1, yellow.rgb());
        picture.fill(0);
        // Index 1 fills the left half, x below 200, with yellow; the rest keeps index 0, navy.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x)
                picture.setPixel(x, y, 1);
        // The format's number in the name keeps the two passes apart, in the tree and in the
        // cache.
        const QString name = QStringLiteral("palette-%1.png").arg(int(format));
        tree.file(name, encoded(picture, "png"));
        const QImage shown = thumbnail(name, {100, 100});
        ASSERT_EQ(shown.size(), QSize(100, 75)) << name.toStdString();
        // Column 10 of 100 stands for column 40 of 400, in the yellow half, and column 90 for 360,
        // in the navy half. Both lie well away from the border, where scaling blends the colours.
        EXPECT_EQ(shown.pixelColor(10, 30), yellow) << name.toStdString();
        EXPECT_EQ(shown.pixelColor(90, 30), navy) << name.toStdString();
        // The extraction above must have written this entry. At 128 x 96 its columns 10 and 120
        // again fall in the yellow and the navy half.
        const QByteArray uri = thumbnails::fileUri(QFile::encodeName(tree.path(name)));
        const QImage entry(tree.path(QStringLiteral("cache/thumbnails/normal/%1.png")
                                         .arg(QLatin1String(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()))));
        ASSERT_FALSE(entry.isNull()) << name.toStdString();
        EXPECT_EQ(entry.pixelColor(10, 40), yellow);
        EXPECT_EQ(entry.pixelColor(120, 40), navy);
    }
}

TEST_F(Thumbnails, BadPicturesGiveNothingOrSomethingSmall)
{
    const QByteArray jpeg = encoded(filled({800, 600}, Qt::blue), "jpg");
    tree.file(QStringLiteral("empty.jpg"));
    tree.file(QStringLiteral("garbage.jpg"), QByteArray(4096, 'z'));
    tree.file(QStringLiteral("text.png"), "just some text, not a picture");
    tree.file(QStringLiteral("truncated.jpg"), jpeg.left(jpeg.size() / 3));
    // Twenty bytes are the signature (8), the chunk length and type (4 + 4) and the width (4), so
    // the file ends before the height.
    tree.file(QStringLiteral("cut-header.png"), encoded(filled({50, 50}, Qt::red), "png").left(20));
    // Decoded at four bytes a pixel, 30000 x 30000 would take 3.6 GB, although the file itself is
    // tiny.
    tree.file(QStringLiteral("huge.png"), pngHeaderOnly(30000, 30000));
    tree.folder(QStringLiteral("folder.png"));
    // The first loop only demands that a result, if there is one, fits the box.
    for (const char* name : {"empty.jpg", "garbage.jpg", "text.png", "truncated.jpg", "cut-header.png", "huge.png",
                             "folder.png", "missing.png"}) {
        const QImage image = thumbnail(QString::fromLatin1(name), {100, 100});
        EXPECT_TRUE(image.isNull() || (image.width() <= 100 && image.height() <= 100)) << name;
    }
    // The stricter list expects no picture at all. It leaves out cut-header.png, for which the
    // bound above is the only demand.
    for (const char* none : {"empty.jpg", "garbage.jpg", "text.png", "truncated.jpg", "huge.png", "folder.png",
                             "missing.png"})
        EXPECT_TRUE(thumbnail(QString::fromLatin1(none), {100, 100}).isNull()) << none;
}

TEST_F(Thumbnails, AJpegCountsOnlyWhenItReachesItsEnd)
{
    // A varied pattern compresses badly, which gives the JPEG enough picture data for the cuts
    // below to fall inside it.
    QImage detailed(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * y) & 0xFF));
    const QByteArray baseline = encoded(detailed, "jpg");
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        // QImage::save has no switch for progressive scans, so this file goes through a writer.
        QImageWriter writer(&buffer, "jpg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(detailed));
    }
    // Every seventh byte is FF, the byte that starts a JPEG marker, so the trailer is full of
    // false markers. A check that looks only at the end of the file, or trips over what follows
    // the end marker, fails here.
    QByteArray trailer; // what some phones append after the picture: bytes of any kind
    for (int i = 0; i < 70000; ++i)
        trailer += char(i % 7 == 0 ? 0xFF : (i * 37) & 0xFF);
    // A complete picture counts even with other data behind it. The last case drops just the two
    // bytes of the end marker, so all picture data is there and the file must still be refused.
    const struct {
        const char* name;
        QByteArray content;
        bool picture;
    } cases[] = {
        {"baseline.jpg", baseline, true},
        {"progressive.jpg", progressive, true},
        {"with-trailer.jpg", baseline + trailer, true},
        {"cut-in-data.jpg", baseline.left(baseline.size() - 100), false},
        {"cut-progressive.jpg", progressive.left(progressive.size() * 2 / 3), false},
        {"cut-in-headers.jpg", baseline.left(300), false},
        {"no-end-marker.jpg", baseline.chopped(2), false},
    };
    for (const auto& c : cases) {
        tree.file(QString::fromLatin1(c.name), c.content);
        EXPECT_EQ(!thumbnail(QString::fromLatin1(c.name), {100, 100}).isNull(), c.picture) << c.name;
    }
}

TEST_F(Thumbnails, ACamerasEmbeddedThumbnailIsShownWhenItShowsThePhotoBigEnough)
{
    // The photo is red, its embedded thumbnails green: the colour tells which was shown.
    const QImage photo = filled({960, 640}, Qt::red);
    // Has the photo's shape and size; the helper turns it into a thumbnail with bands.
    const QImage green = filled({960, 640}, Qt::green);
    const QByteArray jpeg = exifjpeg::jpegOf(photo);
    const QByteArray padded = exifjpeg::jpegOf(exifjpeg::paddedThumbnail(green));
    // Repaints the top five rows in mid grey. The shape stays that of the padded thumbnail, but
    // the band can no longer pass for dark padding.
    const QByteArray greyBands = exifjpeg::jpegOf([&] {
        QImage image = exifjpeg::paddedThumbnail(green);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(128, 128, 128));
        return image;
    }());
    // Sizes are cut down, not rounded: 960 x 640 in 100 gives 100 x 66 (66.7) and in 256 gives 256
    // x 170 (170.7). Orientation 6 swaps the sides, so 100 gives 66 x 100. Green means the
    // embedded thumbnail was accepted, red that the photo was decoded instead.
    const struct {
        const char* name;
        QByteArray content;
        QSize asked;
        QSize got;
        QColor colour;
        QSize cached; // the cache entry written (normal up to 128, large up to 256)
    } cases[] = {
        {"padded 4:3 of a 3:2 photo", exifjpeg::withExifThumbnail(jpeg, padded), {100, 100}, {100, 66}, Qt::green, {128, 85}},
        {"same shape", exifjpeg::withExifThumbnail(jpeg, exifjpeg::jpegOf(filled({192, 128}, Qt::green))), {128, 128},
         {128, 85}, Qt::green, {128, 85}},
        {"turned a quarter (orientation 6)", exifjpeg::withExifThumbnail(jpeg, padded, {.orientation = 6}), {100, 100},
         {66, 100}, Qt::green, {85, 128}},
        {"another shape, no bands: cropped later", exifjpeg::withExifThumbnail(jpeg, exifjpeg::jpegOf(filled({160, 120}, Qt::green))),
         {100, 100}, {100, 66}, Qt::red, {128, 85}},
        {"bands that are not dark", exifjpeg::withExifThumbnail(jpeg, greyBands), {100, 100}, {100, 66}, Qt::red, {128, 85}},
        {"too small for the size asked", exifjpeg::withExifThumbnail(jpeg, padded), {200, 200}, {200, 133}, Qt::red, {256, 170}},
        {"not a JPEG thumbnail", exifjpeg::withExifThumbnail(jpeg, QByteArray(400, 'x')), {100, 100}, {100, 66}, Qt::red, {128, 85}},
    };
    for (const auto& c : cases) {
        // All cases share one path, and files written within the same second share a modification
        // time, so an entry from the case before could be taken for a valid one.
        QDir(tree.path(QStringLiteral("cache"))).removeRecursively();
        tree.file(QStringLiteral("photo.jpg"), c.content);
        const QImage image = thumbnail(QStringLiteral("photo.jpg"), c.asked);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.got) << c.name;
        // No band left at any edge: the corners are the photo's colour too.
        for (const QPoint at : {QPoint(image.width() / 2, image.height() / 2), QPoint(1, 1),
                                QPoint(image.width() - 2, image.height() - 2)}) {
            // JPEG is lossy, so a channel may be off by less than 40. Red and green differ by 255
            // in both channels compared, so the two cannot be confused.
            const QColor seen = image.pixelColor(at);
            EXPECT_TRUE(std::abs(seen.red() - c.colour.red()) < 40 && std::abs(seen.green() - c.colour.green()) < 40)
                << c.name << " at " << at.x() << "," << at.y() << ": " << seen.name().toStdString();
        }
        // The entry is the photo fitted into its size class, to the pixel.
        const QByteArray uri = thumbnails::fileUri(QFile::encodeName(tree.path(QStringLiteral("photo.jpg"))));
        // An entry with a side above 128 belongs in the large folder, as 256 x 170 does; 128 x 85
        // goes to normal.
        const QString entry = tree.path(QStringLiteral("cache/thumbnails/%1/%2.png")
                                            .arg(QLatin1String(c.cached.width() > 128 || c.cached.height() > 128 ? "large" : "normal"),
                                                 QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())));
        EXPECT_EQ(QImage(entry).size(), c.cached) << c.name;
    }
}

TEST_F(Thumbnails, APictureTooLargeToReadAtOnceIsDecodedFromItsFile)
{
    // A small PNG followed by more padding than is read into memory at once:
    // the decoder reads it from the open file, which must stay open for it.
    QByteArray png = encoded(filled({60, 40}, Qt::darkCyan), "png");
    // The zeros come after the end of the PNG, so they add to the file's size without changing the
    // picture.
    png.append(QByteArray(ImageExtractor::kMaxReadAtOnce + 1024, '\0'));
    tree.file(QStringLiteral("padded.png"), png);
    const QImage image = thumbnail(QStringLiteral("padded.png"), {100, 100});
    // The picture is smaller than the box and keeps its own size.
    ASSERT_EQ(image.size(), QSize(60, 40));
    EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::darkCyan));
}

TEST_F(Thumbnails, AFifoIsNeverOpenedForReading)
{
    // Opening a fifo for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe.jpg"))).constData(), 0644), 0);
    // Should the extractor open the fifo after all, the test hangs here instead of failing.
    EXPECT_TRUE(thumbnail(QStringLiteral("pipe.jpg"), {100, 100}).isNull());
}

TEST_F(Thumbnails, TheCacheServesWhileItsModificationTimeMatches)
{
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    tree.file(QStringLiteral("movie.mkv"), QByteArray(1000, 'm')); // no picture of its own
    // The difference is added to the file's real time, so only 0 makes an entry valid; an older
    // and a newer time are both stale. An invalid colour means that no thumbnail is expected. The
    // movie's entry lies in large although 100 x 100 would fit normal, so the search has to go on
    // to the larger folder.
    const struct { const char* name; const char* folder; qint64 mtimeDelta; QColor expected; } cases[] = {
        {"photo.png", "normal", 0, Qt::red},     // valid entry: the cached picture
        {"photo.png", "normal", -5, Qt::blue},   // stale entry: decoded afresh
        {"movie.mkv", "large", 0, Qt::red},      // only the cache knows it
        {"movie.mkv", "large", 7, QColor()},     // stale, and nothing else to show
    };
    for (const auto& c : cases) {
        // Removes the entries of the case before. It also matters for the check after the loop,
        // which expects that the last case, with its entry in large, left no normal folder behind.
        QDir(tree.path(QStringLiteral("cache"))).removeRecursively();
        const QString name = QString::fromLatin1(c.name);
        cacheThumbnail(name, c.folder, filled({128, 96}, Qt::red), mtimeOf(name) + c.mtimeDelta);
        const QImage image = thumbnail(name, {100, 100});
        if (!c.expected.isValid()) {
            EXPECT_TRUE(image.isNull()) << c.name << " " << c.mtimeDelta;
            continue;
        }
        ASSERT_FALSE(image.isNull()) << c.name << " " << c.mtimeDelta;
        // Both sources have the shape 4:3, so 128 x 96 and 400 x 300 give the same size and the
        // colour alone tells them apart.
        EXPECT_EQ(image.size(), QSize(100, 75));
        EXPECT_EQ(image.pixelColor(50, 37).rgb(), c.expected.rgb()) << c.name << " " << c.mtimeDelta;
    }
    // A file that gives no picture of its own adds nothing to the cache.
    EXPECT_FALSE(QFileInfo::exists(tree.path(QStringLiteral("cache/thumbnails/normal"))));
}

TEST_F(Thumbnails, AFifoInTheCachesPlaceIsPassedOver)
{
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    const QByteArray uri = thumbnails::fileUri(QFile::encodeName(tree.path(QStringLiteral("photo.png"))));
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    // The folder has to exist first, as mkfifo does not create missing parents.
    tree.folder(QStringLiteral("cache/thumbnails/normal"));
    const QString entry = tree.path(QStringLiteral("cache/thumbnails/normal/%1.png").arg(name));
    // The fifo takes the very name under which the entry for photo.png is looked up; under another
    // name it would not be met at all.
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0644), 0);

    const QImage image = thumbnail(QStringLiteral("photo.png"), {100, 100}); // would block for good on the fifo
    ASSERT_FALSE(image.isNull());
    // Blue is the colour of the file itself, so the picture was decoded from it after the fifo was
    // passed over.
    EXPECT_EQ(image.pixelColor(50, 37).rgb(), QColor(Qt::blue).rgb());
}

TEST(ThumbnailCache, FileUrisAreEscapedAsTheCacheNamesThem)
{
    // The path is escaped byte by byte, with capital hex digits: the two bytes of one UTF-8 letter
    // become %C3%BC, and a stray FF becomes %FF. Of the punctuation in the fourth case, only the
    // semicolon is escaped. A different choice would change the hash and miss entries written by
    // other programs.
    const struct { QByteArray path; const char* uri; } cases[] = {
        {"/home/user/a b.png", "file:///home/user/a%20b.png"},
        {"/x/\xc3\xbc.jpg", "file:///x/%C3%BC.jpg"},
        {"/x/\xff.jpg", "file:///x/%FF.jpg"}, // not UTF-8: still one URI
        {"/a/b+c(1)!$&'*,;=@~_-.png", "file:///a/b+c(1)!$&'*,%3B=@~_-.png"},
        {"/a/#?%\"", "file:///a/%23%3F%25%22"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnails::fileUri(c.path), QByteArray(c.uri)) << c.path.constData();
}

TEST_F(Thumbnails, WorkerThreadsExtractAtOnce)
{
    tree.file(QStringLiteral("a.png"), encoded(filled({400, 200}, Qt::blue), "png"));
    tree.file(QStringLiteral("b.jpg"), encoded(filled({200, 400}, Qt::green), "jpg"));
    // Sized before the threads start, so the elements do not move and each worker can write its
    // own without a lock.
    std::vector<QSize> sizes(8);
    std::vector<std::thread> workers;
    // Odd numbers take b.jpg and even ones a.png, so four threads at a time work on the same file
    // and the same cache entry.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        workers.emplace_back([this, &sizes, i] {
            sizes[i] = thumbnail(i % 2 ? QStringLiteral("b.jpg") : QStringLiteral("a.png"), {100, 100}).size();
        });
    // Joining before the sizes are read makes sure that the writes are finished and visible here.
    // A thread still joinable when destroyed would end the program.
    for (std::thread& worker : workers)
        worker.join();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], i % 2 ? QSize(50, 100) : QSize(100, 50));
}

} // namespace
