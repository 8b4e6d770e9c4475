// The thumbnail view on a screen of pixel ratio 2: pictures in the
// screen's pixels, asked for (and kept in the shared cache) at the size
// class those pixels need. The whole executable runs at QT_SCALE_FACTOR=2.
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScopedVariable.h"
#include "tests/views/list/ShellListFixture.h"

#include "platform/thumbnails/ThumbnailCache.h"
#include "services/thumbnails/ZibThumbnailPool.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Read by the QApplication that the test entry makes after this is set.
const bool kDoubledPixels = qputenv("QT_SCALE_FACTOR", "2");

const QColor kSilver(0xC0, 0xC0, 0xC0);

// Encodes a picture of one colour in memory. PNG keeps colours exactly, so a thumbnail's pixels
// can be compared with that colour.
QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

class ShellListThumbnailsAtRatio2 : public ShellListTest {
protected:
    void SetUp() override
    {
        ShellListTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test measures pixels at
        // ratio 1.
        ASSERT_TRUE(kDoubledPixels);
        ASSERT_EQ(list->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 must reach the list";
    }

    // The pixmap an item's picture is drawn from on this screen.
    QPixmap shownOf(const QString& caption) const
    {
        const platform::ListItem* item = itemNamed(caption);
        // The size is in logical pixels: 100 x 100 at ratio 2 gives 200 x 200. An unknown caption
        // gives a null pixmap, whose size fails the tests' checks.
        return item ? list->largeImages()->icon(item->imageIndex()).pixmap(QSize(100, 100), 2.0) : QPixmap();
    }

    ::testing::AssertionResult settle() const
    {
        const auto answered = [&] {
            const auto c = list->ThumbnailPool().Counters();
            // An idle pool is not enough: a result may have left its worker and not been delivered
            // yet. With 3 requested, the wait ends at 2 delivered and 1 dropped, not at 2 and 0.
            return c.Queued == 0 && c.Running == 0 && c.Delivered + c.Dropped == c.Requested;
        };
        if (!waitUntil(answered, 60000))
            return ::testing::AssertionFailure() << "thumbnail requests still outstanding";
        QCoreApplication::processEvents();
        return ::testing::AssertionSuccess();
    }

    // The cache's entry of `file` in the size class `name`.
    QString entryOf(const QString& file, const char* name) const
    {
        // An entry's name is the MD5 of the file's URI in hexadecimal, so the URI is built from
        // the file's encoded bytes.
        const QByteArray uri = platform::thumbnails::fileUri(QFile::encodeName(file));
        const QByteArray md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
        return platform::thumbnails::cacheDirectory() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/')
            + QString::fromLatin1(md5) + QStringLiteral(".png");
    }

    QColor windowColour() const { return list->palette().color(QPalette::Base); }

    // Built after the base class's world and before SetUp runs, so that entries are made in the
    // test's own tree.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", world.tree.path(QStringLiteral("cache"))};
};

TEST_F(ShellListThumbnailsAtRatio2, PlaceholdersAndPicturesHaveTwiceThePixelsAndTheLargeEntryIsMade)
{
    world.tree.file(QStringLiteral("home/pics/wide.png"), png({400, 300}, Qt::red));
    world.tree.file(QStringLiteral("home/pics/notes.txt"), "not a picture");
    const QString wideFile = path(QStringLiteral("home/pics/wide.png"));
    list->SetPath(path(QStringLiteral("home/pics/")));
    list->SetThumbnails(true);
    draw();
    const QPixmap placeholder = shownOf(QStringLiteral("notes.txt"));
    EXPECT_EQ(placeholder.size(), QSize(200, 200)) << "a placeholder in the screen's pixels";
    EXPECT_EQ(placeholder.devicePixelRatio(), 2.0);

    ASSERT_TRUE(settle());
    const QPixmap shown = shownOf(QStringLiteral("wide.png"));
    ASSERT_EQ(shown.size(), QSize(200, 200));
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    const QImage wide = shown.toImage();
    // The scale is 200 / 400 = 0.5, so rows 0 to 149 are red: row 145 lies inside the picture, and
    // row 155 in the space left below it.
    EXPECT_EQ(wide.pixelColor(100, 145), QColor(Qt::red)) << "400 x 300 fits 200 x 200 as 200 x 150 pixels";
    EXPECT_EQ(wide.pixelColor(100, 155), windowColour());
    // The picture reaches corner (0, 0), yet silver is expected there: the frame is drawn over it
    // and runs round the whole 200 x 200 image, not round the picture.
    EXPECT_EQ(wide.pixelColor(0, 0), kSilver);
    EXPECT_EQ(wide.pixelColor(199, 199), kSilver);

    EXPECT_TRUE(QFileInfo::exists(entryOf(wideFile, "large"))) << "200 pixels belong in the 256 class";
    EXPECT_FALSE(QFileInfo::exists(entryOf(wideFile, "normal")));
    // The entry keeps the picture's shape: 400 x 300 times 256 / 400 is 256 x 192.
    EXPECT_EQ(QImage(entryOf(wideFile, "large")).size(), QSize(256, 192));
}

TEST_F(ShellListThumbnailsAtRatio2, TheLargeCacheEntryIsShownNotTheNormalOne)
{
    // Red is the file itself, blue the 128 entry and green the 256 one, so the colour shown tells
    // which source was used.
    world.tree.file(QStringLiteral("home/pics/photo.png"), png({1000, 1000}, Qt::red));
    const QString photo = path(QStringLiteral("home/pics/photo.png"));
    platform::thumbnails::SourceFacts facts;
    // The entries must carry the file's own time and size: by the thumbnail standard an entry with
    // another modification time is out of date.
    facts.modifiedSeconds = QFileInfo(photo).lastModified().toSecsSinceEpoch();
    facts.size = QFileInfo(photo).size();
    // Entries of another program, told apart by colour.
    ASSERT_TRUE(platform::thumbnails::storeThumbnail(QFile::encodeName(photo), facts,
                                                     QImage::fromData(png({128, 128}, Qt::blue)), 128));
    ASSERT_TRUE(platform::thumbnails::storeThumbnail(QFile::encodeName(photo), facts,
                                                     QImage::fromData(png({256, 256}, Qt::green)), 256));
    list->SetPath(path(QStringLiteral("home/pics/")));
    list->SetThumbnails(true);
    draw();
    ASSERT_TRUE(settle());
    const QImage shown = shownOf(QStringLiteral("photo.png")).toImage();
    ASSERT_EQ(shown.size(), QSize(200, 200));
    EXPECT_EQ(shown.pixelColor(100, 100), QColor(Qt::green)) << "the 256 entry, shrunk to 200 pixels";
}

TEST_F(ShellListThumbnailsAtRatio2, ASmallPictureKeepsTheSizeItHasAtRatio1)
{
    world.tree.file(QStringLiteral("home/pics/tiny.png"), png({40, 40}, Qt::red));
    list->SetPath(path(QStringLiteral("home/pics/")));
    list->SetThumbnails(true);
    draw();
    ASSERT_TRUE(settle());
    const QImage shown = shownOf(QStringLiteral("tiny.png")).toImage();
    ASSERT_EQ(shown.size(), QSize(200, 200));
    // 40 logical pixels, as on a screen of ratio 1: 80 of the screen's.
    EXPECT_EQ(shown.pixelColor(75, 75), QColor(Qt::red));
    // Pixel 75 is red only if the 40 pixels were doubled, and pixel 85 is bare only if they were
    // not stretched to fill 200.
    EXPECT_EQ(shown.pixelColor(85, 85), windowColour());
}

} // namespace
