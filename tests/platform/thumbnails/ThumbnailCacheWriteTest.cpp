// Made thumbnails go into the freedesktop cache, and the next request is
// served from there; each picture file is opened and read once.
#include "platform/thumbnails/ImageExtractor.h"
#include "platform/thumbnails/PngText.h"
#include "platform/thumbnails/ThumbnailCache.h"
#include "tests/platform/thumbnails/ExtractedThumbnail.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempTree.h"
#include "tests/support/Unprivileged.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Checks how thumbnails are stored in and served from a cache kept in a temporary tree through
// XDG_CACHE_HOME. The tests write pictures, ask for thumbnails and then inspect the entry files
// themselves: their names, sizes, texts and permissions. An entry belongs to a picture by the hash
// of its URI and holds only for the modification time it records, so tests set that time to make
// an entry current or stale. To tell a cached answer from a fresh decode, they change the file's
// content or use another colour. The last test measures how much is read for one thumbnail.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Returns the permission bits without the file type. If stat fails the struct is still zero, so
// the result is 0 and matches neither 0600 nor 0700.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Bytes this process has read through read() and the like so far.
qint64 bytesReadByProcess()
{
    // The rchar figure counts bytes handed over by read calls even when they come from the page
    // cache, so reading a file twice shows up although the disk is touched once.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "rchar: 12345", mid(6) drops the name and colon and trimmed() the space,
    // which leaves 12345.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

class ThumbnailCacheWrite : public ::testing::Test {
protected:
    QImage thumbnail(const QString& relative, QSize size) const
    {
        return extractedThumbnail(QFile::encodeName(tree.path(relative)), size);
    }

    // Uses the program's own fileUri, so the escaping in the expected hashes and texts is the same
    // as in the cache.
    QByteArray uriOf(const QString& relative) const { return thumbnails::fileUri(QFile::encodeName(tree.path(relative))); }

    // Where the cache keeps the entry of `relative` in the size class `folder`.
    QString entryOf(const QString& relative, const char* folder) const
    {
        // The name is the MD5 of the URI's bytes as 32 lower-case hex digits. The hash does not
        // depend on the size class, so one picture has the same file name in each folder.
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uriOf(relative), QCryptographicHash::Md5).toHex());
        return tree.path(QStringLiteral("cache/thumbnails/%1/%2.png").arg(QLatin1String(folder), name));
    }

    qint64 mtimeOf(const QString& relative) const
    {
        struct stat st {};
        ::stat(QFile::encodeName(tree.path(relative)).constData(), &st);
        // Whole seconds only, the unit in which Thumb::MTime is compared and setMtime writes.
        return st.st_mtim.tv_sec;
    }

    // Gives the file back the modification time it had.
    void setMtime(const QString& relative, qint64 seconds) const
    {
        // The first element is the access time, the second the modification time; both get zero
        // nanoseconds.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // A failed ASSERT leaves only this helper, which must return void for it to compile; the
        // calling test goes on.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tree.path(relative)).constData(), times, 0), 0);
    }

    static QImage readEntry(const QString& path)
    {
        QImageReader reader(path, "png");
        return reader.read();
    }

    TempTree tree;
    // Must follow tree, whose path it needs when it is built.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", tree.path(QStringLiteral("cache"))};
};

TEST_F(ThumbnailCacheWrite, AMadeThumbnailIsWrittenUnderTheMd5OfItsUriInItsSizeClass)
{
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    tree.file(QStringLiteral("shot.jpg"), encoded(filled({300, 600}, Qt::green), "jpg"));
    // The stored size fills the class, not the request. For 400 x 300 asked at 100 x 100, the
    // caller gets 100 x 75 while "normal" keeps 128 x 96; asked at 200 x 150 it no longer fits in
    // 128, so "large" keeps 256 x 192. The upright 300 x 600 is bound by its height: 48 x 96
    // shown, 64 x 128 stored.
    const struct { const char* name; QSize asked; QSize shown; const char* folder; QSize stored; const char* mime; } cases[] = {
        {"photo.png", {100, 100}, {100, 75}, "normal", {128, 96}, "image/png"},
        {"photo.png", {200, 150}, {200, 150}, "large", {256, 192}, "image/png"},
        {"shot.jpg", {96, 96}, {48, 96}, "normal", {64, 128}, "image/jpeg"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(thumbnail(name, c.asked).size(), c.shown) << c.name;
        const QString entry = entryOf(name, c.folder);
        ASSERT_TRUE(QFileInfo::exists(entry)) << c.name << " in " << c.folder;
        const QImage stored = readEntry(entry);
        EXPECT_EQ(stored.size(), c.stored) << c.name;
        EXPECT_EQ(stored.text(QStringLiteral("Thumb::URI")), QString::fromLatin1(uriOf(name)));
        EXPECT_EQ(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtimeOf(name)));
        EXPECT_EQ(stored.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(tree.path(name)).size()));
        EXPECT_EQ(stored.text(QStringLiteral("Thumb::Mime")), QLatin1String(c.mime));
        EXPECT_EQ(modeOf(entry), 0600u) << c.name;
    }
    // The program makes these folders itself, the cache's top folder included, and each must be
    // open to its owner only.
    for (const char* folder : {"cache", "cache/thumbnails", "cache/thumbnails/normal", "cache/thumbnails/large"})
        EXPECT_EQ(modeOf(tree.path(QString::fromLatin1(folder))), 0700u) << folder;
    // One entry each for photo.png and shot.jpg; the second request for photo.png went to "large".
    // Hidden files are listed so that a leftover with a leading dot would be counted.
    EXPECT_EQ(QDir(tree.path(QStringLiteral("cache/thumbnails/normal"))).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left beside the entries";
}

// The entry's text is the standard's four keys as plain tEXt chunks, which
// other programs' readers look for, however long the URI; the picture's own
// texts are not copied.
TEST_F(ThumbnailCacheWrite, TheEntryHoldsTheStandardKeysOnlyAsPlainText)
{
    QImage picture = filled({300, 200}, Qt::blue);
    picture.setText(QStringLiteral("Comment"), QStringLiteral("a camera's own words, long enough to be compressed"));
    // The spaces have to be escaped and the path is long, which gives a URI that a PNG writer
    // might prefer to store compressed.
    const QString name = QStringLiteral("a folder with a long name/and another one/photo of the club.png");
    tree.file(name, encoded(picture, "png"));
    EXPECT_FALSE(thumbnail(name, {100, 100}).isNull());
    QFile entry(entryOf(name, "normal"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray png = entry.readAll();
    // Looks for chunk type names in the raw bytes, since a decoded image would not show which kind
    // of chunk held a text.
    EXPECT_FALSE(png.contains("zTXt"));
    EXPECT_FALSE(png.contains("iTXt"));
    EXPECT_FALSE(png.contains("Comment"));
    // One chunk each for the URI, modification time, size and MIME type.
    EXPECT_EQ(png.count("tEXt"), 4);
    EXPECT_EQ(platform::thumbnails::textChunk(png, "Thumb::URI"), uriOf(name));
    EXPECT_EQ(platform::thumbnails::textChunk(png, "Thumb::MTime"), QByteArray::number(mtimeOf(name)));
    // 300 x 200 scaled to a width of 128 gives a height of 85.33, stored as 85.
    EXPECT_EQ(readEntry(entryOf(name, "normal")).size(), QSize(128, 85)) << "still a picture Qt reads";
}

// A picture that was tried and gave nothing gets a failure entry of this
// program's version and is not tried again, nor is one another program
// failed on, until the file changes.
TEST_F(ThumbnailCacheWrite, AFailureIsRememberedUntilTheFileChanges)
{
    // The first 60 bytes hold the 8-byte signature and the 25-byte header chunk, so the file is
    // still recognisable as PNG, but its picture data is cut off.
    const QByteArray broken = encoded(filled({400, 300}, Qt::blue), "png").left(60);
    tree.file(QStringLiteral("broken.png"), broken);
    EXPECT_TRUE(thumbnail(QStringLiteral("broken.png"), {100, 100}).isNull());
    // The version is joined on as a string literal, so the macro must expand to one. Below that
    // folder the entry has the same hashed name as a thumbnail would.
    QFile entry(entryOf(QStringLiteral("broken.png"), "fail/zavel-explorer-" ZAVEL_TEST_VERSION));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    const QByteArray png = entry.readAll();
    EXPECT_EQ(thumbnails::textChunk(png, "Thumb::URI"), uriOf(QStringLiteral("broken.png")));
    EXPECT_EQ(thumbnails::textChunk(png, "Thumb::MTime"), QByteArray::number(mtimeOf(QStringLiteral("broken.png"))));

    // The same file, mended behind the program's back at the same time: still
    // taken for failed (nothing is decoded); changed at another time: tried.
    const qint64 when = mtimeOf(QStringLiteral("broken.png"));
    tree.file(QStringLiteral("broken.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    // Writing the file gave it a new time; putting the old one back makes the failure entry match
    // again, although the content is now a good picture.
    setMtime(QStringLiteral("broken.png"), when);
    EXPECT_TRUE(thumbnail(QStringLiteral("broken.png"), {100, 100}).isNull());
    // Ten seconds on, the recorded time no longer equals the file's, so the entry does not hold
    // and the picture is decoded.
    setMtime(QStringLiteral("broken.png"), when + 10);
    EXPECT_FALSE(thumbnail(QStringLiteral("broken.png"), {100, 100}).isNull());

    // Another program's failure entry counts too.
    tree.file(QStringLiteral("theirs.png"), encoded(filled({400, 300}, Qt::red), "png"));
    // Only the two texts matter in a failure entry, so a single pixel will do as its picture.
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uriOf(QStringLiteral("theirs.png"))));
    dot.setText(QStringLiteral("Thumb::MTime"), QString::number(mtimeOf(QStringLiteral("theirs.png"))));
    // entryOf is used here just for the hashed file name; the folder is the other program's. The
    // picture itself is good, so only this entry can explain a null result.
    tree.file(QStringLiteral("cache/thumbnails/fail/gnome-thumbnail-factory/")
                  + QFileInfo(entryOf(QStringLiteral("theirs.png"), "normal")).fileName(),
              encoded(dot, "png"));
    EXPECT_TRUE(thumbnail(QStringLiteral("theirs.png"), {100, 100}).isNull());
}

TEST_F(ThumbnailCacheWrite, AStaleEntryIsReplaced)
{
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    const QString name = QStringLiteral("photo.png");
    QImage stale = filled({128, 96}, Qt::red);
    stale.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uriOf(name)));
    // Everything but the time fits: the URI, the size and the place are right, and the entry is 60
    // seconds too old. Red against the picture's blue shows which of the two was used.
    stale.setText(QStringLiteral("Thumb::MTime"), QString::number(mtimeOf(name) - 60));
    tree.file(QStringLiteral("cache/thumbnails/normal/") + QFileInfo(entryOf(name, "normal")).fileName(),
              encoded(stale, "png"));

    // (50, 37) is the middle of the 100 x 75 result; (64, 48) below is the middle of the 128 x 96
    // entry.
    EXPECT_EQ(thumbnail(name, {100, 100}).pixelColor(50, 37).rgb(), QColor(Qt::blue).rgb());
    const QImage entry = readEntry(entryOf(name, "normal"));
    EXPECT_EQ(entry.text(QStringLiteral("Thumb::MTime")), QString::number(mtimeOf(name)));
    EXPECT_EQ(entry.pixelColor(64, 48).rgb(), QColor(Qt::blue).rgb());
}

TEST_F(ThumbnailCacheWrite, ASecondRequestIsServedFromTheCache)
{
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    // Noted before the file is overwritten, since writing it again changes the time.
    const qint64 mtime = mtimeOf(QStringLiteral("photo.png"));
    ASSERT_FALSE(thumbnail(QStringLiteral("photo.png"), {100, 100}).isNull());

    // Same modification time, content no picture any more: only the cache can answer.
    tree.file(QStringLiteral("photo.png"), "no longer a picture");
    // Without this the entry would count as stale, and the new content, which cannot be decoded,
    // would give no picture.
    setMtime(QStringLiteral("photo.png"), mtime);
    const QImage again = thumbnail(QStringLiteral("photo.png"), {100, 100});
    ASSERT_EQ(again.size(), QSize(100, 75));
    EXPECT_EQ(again.pixelColor(50, 37).rgb(), QColor(Qt::blue).rgb());
}

TEST_F(ThumbnailCacheWrite, NothingIsWrittenForTheCachesOwnEntriesOrWhatGivesNoPicture)
{
    // This file lies in the cache's own folder. It must still give a thumbnail when asked for, but
    // no entry for an entry.
    tree.file(QStringLiteral("cache/thumbnails/normal/0123.png"), encoded(filled({100, 100}, Qt::red), "png"));
    tree.file(QStringLiteral("notes.png"), "not a picture");
    EXPECT_FALSE(thumbnail(QStringLiteral("cache/thumbnails/normal/0123.png"), {100, 100}).isNull());
    EXPECT_TRUE(thumbnail(QStringLiteral("notes.png"), {100, 100}).isNull());
    // Only "normal" is looked at, as the failure on notes.png is recorded under "fail".
    EXPECT_EQ(QDir(tree.path(QStringLiteral("cache/thumbnails/normal"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("0123.png")});
}

TEST_F(ThumbnailCacheWrite, AReadOnlyCacheStillGivesThePictureAsAnOrdinaryUser)
{
    // Root may write whatever the permission bits say, so the chmod below would prove nothing. The
    // test then runs itself again as an ordinary user and expects exit status 0; the string must
    // stay equal to this test's full name.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ThumbnailCacheWrite.AReadOnlyCacheStillGivesThePictureAsAnOrdinaryUser")), 0);
        return;
    }
    tree.file(QStringLiteral("photo.png"), encoded(filled({400, 300}, Qt::blue), "png"));
    const QString cache = tree.folder(QStringLiteral("cache/thumbnails"));
    // 0500 lets the owner list and enter the folder but create nothing in it. No assertion stands
    // between here and the second chmod, because a failing one would leave the folder locked when
    // the tree is removed.
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0500), 0);
    const QImage image = thumbnail(QStringLiteral("photo.png"), {100, 100});
    ::chmod(QFile::encodeName(cache).constData(), 0700);
    ASSERT_EQ(image.size(), QSize(100, 75));
    EXPECT_EQ(image.pixelColor(50, 37).rgb(), QColor(Qt::blue).rgb());
    EXPECT_TRUE(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ThumbnailCacheWrite, APictureFileIsOpenedOnceAndReadOnce)
{
    // A photo-like JPEG of some size: noise compresses badly.
    QImage noise(900, 600, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same file size, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    const QByteArray jpeg = encoded(noise, "jpg", 95);
    // The limit at the end allows half the file's size on top, so a large file leaves over 250,000
    // bytes for unrelated reads.
    ASSERT_GT(jpeg.size(), 500'000);
    const QString file = tree.file(QStringLiteral("photo.jpg"), jpeg);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the file was written, so that creating it is not counted.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN), 0);
    const qint64 before = bytesReadByProcess();
    // 900 x 600 at a width of 100 gives a height of 66.67, which is cut to 66.
    EXPECT_EQ(thumbnail(QStringLiteral("photo.jpg"), {100, 100}).size(), QSize(100, 66));
    const qint64 read = bytesReadByProcess() - before;

    int opens = 0;
    // Aligned because the raw bytes are read in place as inotify_event records.
    alignas(inotify_event) char events[4096];
    // The descriptor does not block, so read returns -1 and ends the loop once the queue is empty.
    // Records vary in length: each is the fixed header plus len bytes of name, and the inner loop
    // steps by that sum.
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len))
            opens += (reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) ? 1 : 0;
    ::close(watch);
    EXPECT_EQ(opens, 1);
    // For a file of 600,000 bytes the limit is 900,000: one full read and some small ones fit, two
    // full reads at 1,200,000 do not.
    EXPECT_LT(read, jpeg.size() + jpeg.size() / 2) << "read once, not once to check its end and again to decode";
}

} // namespace
