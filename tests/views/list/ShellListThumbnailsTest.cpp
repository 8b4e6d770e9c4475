// The thumbnail view of the list: placeholders at once, pictures as they
// arrive, nothing late or unwanted placed, bad files left with their
// placeholders, and the workers' bound.
#include "tests/services/thumbnails/GatedExtractor.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/Unprivileged.h"
#include "tests/views/list/ShellListFixture.h"

#include "platform/core/MessageBox.h"
#include "platform/paths/RootHandle.h"
#include "services/thumbnails/ZibThumbnailPool.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QScrollBar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// The format is the name of a Qt image writer. JPEG loses detail, so the tests that compare exact
// colours use pictures encoded as PNG.
QByteArray encoded(QSize size, QColor color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The checksum PNG uses: the register starts with all bits set, takes one byte at a time from the
// lowest bit, and is inverted at the end. pngHeaderOnly needs it because a changed header no
// longer matches its stored checksum.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        // Without the cast a signed char of 0x89 would widen to 0xFFFFFF89 and disturb the upper
        // 24 bits.
        crc ^= quint8(byte);
        // 0 - (crc & 1) is 0xFFFFFFFF when the lowest bit is set and 0 when it is clear, so the
        // polynomial is mixed in just for set bits.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A well-formed PNG header claiming width x height pixels, with no image data.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // 8 bytes of signature and 25 of IHDR: length 4, type 4, data 13 and checksum 4. Width
    // therefore starts at byte 16 and height at byte 20.
    QByteArray png = encoded({8, 8}, Qt::gray, "png").left(33); // signature and IHDR
    // PNG stores numbers with the highest byte first: 20000 is 0x4E20, written 00 00 4E 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i) & 0xFF);
        png[20 + i] = char(height >> (24 - 8 * i) & 0xFF);
    }
    // The checksum covers the type and the data, 4 + 13 = 17 bytes from byte 12, and is stored at
    // byte 29. With a wrong one a decoder could refuse the header before it looked at the size,
    // and the huge size would go untested.
    const quint32 crc = crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i) & 0xFF);
    return png;
}

// A JPEG's headers claiming width x height pixels, cut before its image data.
QByteArray jpegHeaderOnly(quint16 width, quint16 height)
{
    QByteArray jpeg = encoded({16, 16}, Qt::gray, "jpg");
    // FF C0 marks a baseline frame header. After the marker come 2 bytes of length and 1 of
    // precision, so height is at offset 5 and width at offset 7, highest byte first. The encoder
    // must write a baseline frame for the marker to be found.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    // FF DA starts the scan, so cutting there leaves the tables and the claimed size but no
    // pixels.
    return jpeg.left(jpeg.indexOf("\xFF\xDA"));
}

// Tests follow one path: fill a folder, show it, switch thumbnails on and draw, since drawing an
// item is what requests its picture. Pictures are then read from the large image list at the
// item's image index. Where timing matters, a GatedExtractor holds the workers until Open, so the
// test can act while requests are running and waiting.
class ShellListThumbnails : public ShellListTest {
protected:
    // The picture an item shows in the icon style.
    QImage imageOf(const QString& caption) const
    {
        const platform::ListItem* item = itemNamed(caption);
        return item ? list->largeImages()->pixmap(item->imageIndex()).toImage() : QImage();
    }

    // The sum matters beside the idle pool: a finished extraction may still be on its way to the
    // list. Dropped requests count as answered, since nothing will come for them.
    bool allRequestsAnswered() const
    {
        const auto c = list->ThumbnailPool().Counters();
        return c.Queued == 0 && c.Running == 0 && c.Delivered + c.Dropped == c.Requested;
    }

    // Waits until every request made so far has come back and been placed.
    ::testing::AssertionResult settle() const
    {
        if (!waitUntil([&] { return allRequestsAnswered(); }, 60000))
            return ::testing::AssertionFailure() << "thumbnail requests still outstanding";
        QCoreApplication::processEvents();
        return ::testing::AssertionSuccess();
    }

    // A delivered picture starts at the top-left corner and so covers pixel (3, 3), where a
    // placeholder is white inside its silver frame. The check therefore needs pictures that are
    // not white. A null image is refused, so a wrong caption cannot pass for a placeholder.
    static bool isPlaceholder(const QImage& image)
    {
        return !image.isNull() && image.pixelColor(0, 0) == kSilver && image.pixelColor(3, 3) == QColor(Qt::white)
            && image.pixelColor(image.width() - 1, image.height() - 1) == kSilver;
    }

    // One file yields a picture and the other never does, so a test sees both outcomes in one
    // folder. Being twice as wide as high, the picture leaves a bare strip in a 100 x 100
    // thumbnail.
    QString picturesFolder()
    {
        world.tree.file(QStringLiteral("home/pics/wide.png"), encoded({200, 100}, Qt::blue, "png"));
        world.tree.file(QStringLiteral("home/pics/notes.txt"), "not a picture");
        return path(QStringLiteral("home/pics/"));
    }

    QColor windowColour() const { return list->palette().color(QPalette::Base); }

    // Made thumbnails go to a cache of the test's own.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", world.tree.path(QStringLiteral("cache"))};
};

TEST_F(ShellListThumbnails, PlaceholdersComeAtOnceThenPicturesLetterboxedAtTheTop)
{
    list->SetPath(picturesFolder());
    list->SetThumbnails(true);
    EXPECT_EQ(list->ViewStyle(), vsIcon);
    EXPECT_EQ(list->largeImages()->iconSize(), QSize(100, 100));
    draw();
    EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("wide.png")))) << "before any picture came back";
    EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("notes.txt"))));

    ASSERT_TRUE(settle());
    const QImage wide = imageOf(QStringLiteral("wide.png"));
    ASSERT_EQ(wide.size(), QSize(100, 100));
    EXPECT_EQ(wide.pixelColor(1, 1), QColor(Qt::blue)) << "the picture starts in the top-left corner";
    // 200 x 100 shrinks by half to 100 x 50, so row 48 is the picture and row 52 the strip below.
    EXPECT_EQ(wide.pixelColor(50, 48), QColor(Qt::blue));
    EXPECT_EQ(wide.pixelColor(50, 52), windowColour()) << "below the 100 x 50 picture: the window's colour";
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99), QPoint(50, 99)})
        EXPECT_EQ(wide.pixelColor(corner), kSilver) << corner.x() << "," << corner.y();
    EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("notes.txt")))) << "no picture: the framed icon stays";
    EXPECT_EQ(list->ThumbnailPool().Counters().Requested, 2) << "one request per item drawn, once";
}

TEST_F(ShellListThumbnails, FromDetailsToThumbnailsAndBackToTheListStyle)
{
    list->SetPath(picturesFolder());
    ASSERT_EQ(list->ViewStyle(), vsReport);
    draw();
    const int icon = itemNamed(QStringLiteral("notes.txt"))->imageIndex();

    list->SetThumbnails(true);
    EXPECT_TRUE(list->Thumbnails());
    EXPECT_EQ(list->ViewStyle(), vsIcon);
    draw();
    ASSERT_TRUE(settle());
    EXPECT_EQ(imageOf(QStringLiteral("wide.png")).pixelColor(1, 1), QColor(Qt::blue));

    list->SetViewStyle(vsList);
    EXPECT_FALSE(list->Thumbnails());
    EXPECT_EQ(list->largeImages()->iconSize(), QSize(32, 32)) << "the system's large icons again";
    draw();
    EXPECT_EQ(itemNamed(QStringLiteral("notes.txt"))->imageIndex(), icon) << "the item's own icon again";
    // Thumbnails are shown in this same style, so going back to it must not switch them on again.
    list->SetViewStyle(vsIcon);
    draw();
    EXPECT_EQ(itemNamed(QStringLiteral("notes.txt"))->imageIndex(), icon) << "large icons, not thumbnails";
}

TEST_F(ShellListThumbnails, ANewWidthEmptiesTheImagesUntilTheNextPopulation)
{
    list->SetPath(picturesFolder());
    list->SetThumbnails(true);
    draw();
    ASSERT_TRUE(settle());
    const qint64 asked = list->ThumbnailPool().Counters().Requested;

    // Changing the size clears the image list but leaves the items and their indexes, so drawing
    // finds no image. Populate is needed to fill the list and send the requests again.
    list->SetThumbnailWidth(150);
    EXPECT_EQ(list->ThumbnailWidth(), 150);
    EXPECT_EQ(list->ThumbnailHeight(), 100);
    draw();
    EXPECT_TRUE(imageOf(QStringLiteral("wide.png")).isNull()) << "the pictures are gone";
    EXPECT_EQ(list->ThumbnailPool().Counters().Requested, asked) << "and not asked for again yet";

    list->Populate();
    draw();
    EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("wide.png"))));
    ASSERT_TRUE(settle());
    const QImage wide = imageOf(QStringLiteral("wide.png"));
    ASSERT_EQ(wide.size(), QSize(150, 100));
    // 200 x 100 times 150 / 200 is 150 x 75, so row 72 is blue and row 78 bare.
    EXPECT_EQ(wide.pixelColor(75, 72), QColor(Qt::blue)) << "asked for at 150 x 100: 150 x 75";
    EXPECT_EQ(wide.pixelColor(75, 78), windowColour());
}

TEST_F(ShellListThumbnails, TheParentFolderItemShowsTheFoldersIconAndAsksForTheFolder)
{
    GatedExtractor extractor;
    // A null image means no picture, so the icons stay in place and can be compared after the
    // workers have answered.
    extractor.Answer = [](const QString&) { return QImage(); };
    list->ThumbnailPool().SetExtractor(extractor.Function());
    const QString folder = makeFolder(QStringLiteral("home/games"), {QStringLiteral("saves/")});
    list->SetShowParentFolder(true);
    list->SetPath(folder);
    list->SetThumbnails(true);
    draw();
    ASSERT_NE(itemNamed(QStringLiteral(" .. ")), nullptr);
    const QImage parent = imageOf(QStringLiteral(" .. "));
    EXPECT_TRUE(isPlaceholder(parent));
    EXPECT_EQ(parent, imageOf(QStringLiteral("saves"))) << "a folder's icon, like its sub-folder's";

    extractor.Open();
    ASSERT_TRUE(settle());
    const std::vector<QString> asked = extractor.Started();
    EXPECT_NE(std::find(asked.begin(), asked.end(), path(QStringLiteral("home/games"))), asked.end())
        << "the parent-folder item asks for the shown folder's own picture";
    EXPECT_EQ(imageOf(QStringLiteral(" .. ")), parent);
}

TEST_F(ShellListThumbnails, LeavingTheFolderDropsItsRequestsAndDiscardsItsLateResults)
{
    GatedExtractor extractor;
    extractor.Answer = [](const QString& file) {
        QImage image(10, 10, QImage::Format_RGB32);
        // Red marks the folder that is left and green the new one, so a late picture in the wrong
        // place shows by its colour.
        image.fill(file.contains(QStringLiteral("/old/")) ? Qt::red : Qt::green);
        return image;
    };
    list->ThumbnailPool().SetExtractor(extractor.Function());
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    const QString oldFolder = makeFolder(QStringLiteral("home/old"), many);
    const QString newFolder = makeFolder(QStringLiteral("home/new"), {QStringLiteral("a.png"), QStringLiteral("b.png")});

    list->SetPath(oldFolder);
    list->SetThumbnails(true);
    draw();
    const int bound = list->ThumbnailPool().MaxRunning();
    // The gate is shut, so the workers stay occupied and the number waiting cannot change while it
    // is read.
    ASSERT_TRUE(extractor.WaitUntilRunning(bound));
    const int waiting = list->ThumbnailPool().Counters().Queued;
    ASSERT_GT(waiting, 0);

    list->SetPath(newFolder);
    EXPECT_EQ(list->ThumbnailPool().Counters().Dropped, waiting);
    EXPECT_EQ(list->ThumbnailPool().Counters().Queued, 0);
    draw();
    // Opening the gate after the new folder is drawn makes the old extractions finish late, when
    // their image indexes may already belong to new items.
    extractor.Open();
    ASSERT_TRUE(settle());

    const std::vector<QString> started = extractor.Started();
    EXPECT_EQ(std::count_if(started.begin(), started.end(), [](const QString& file) { return file.contains(QStringLiteral("/old/")); }),
              bound)
        << "only the extractions already running when the folder changed";
    for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("b.png")})
        EXPECT_EQ(imageOf(name).pixelColor(1, 1), QColor(Qt::green)) << name.toStdString();
    for (int i = 0; i < list->largeImages()->count(); ++i)
        EXPECT_NE(list->largeImages()->pixmap(i).toImage().pixelColor(1, 1), QColor(Qt::red)) << "image " << i;
}

TEST_F(ShellListThumbnails, ResultsOfAnEarlierPopulationOfTheSameFolderAreDiscarded)
{
    // Atomic because the extractor runs on the pool's threads while the test sets the flag.
    std::atomic<bool> secondPopulation{false};
    GatedExtractor extractor;
    extractor.Answer = [&](const QString&) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Once the flag is set the answer is null, so a red image at the end could have come from
        // the first population alone.
        return secondPopulation ? QImage() : image;
    };
    list->ThumbnailPool().SetExtractor(extractor.Function());
    // More items than run at once, however many cores the machine has.
    const int itemCount = list->ThumbnailPool().MaxRunning() + 4;
    QStringList files;
    for (int i = 0; i < itemCount; ++i)
        files.append(QStringLiteral("f%1.png").arg(i));
    list->SetPath(makeFolder(QStringLiteral("home/same"), files));
    list->SetThumbnails(true);
    draw();
    // Every worker busy, or every item in hand on a machine with more cores than items.
    const int busy = std::min<int>(int(files.size()), list->ThumbnailPool().MaxRunning());
    ASSERT_TRUE(extractor.WaitUntilRunning(busy));

    secondPopulation = true;
    list->Populate(); // the same folder again: same folder object, same image indexes
    draw();
    extractor.Open();
    ASSERT_TRUE(settle());
    ASSERT_EQ(list->largeImages()->count(), itemCount);
    for (int i = 0; i < list->largeImages()->count(); ++i)
        EXPECT_TRUE(isPlaceholder(list->largeImages()->pixmap(i).toImage())) << "image " << i;
}

TEST_F(ShellListThumbnails, AnotherStyleOrThumbnailsOffDropsWaitingRequests)
{
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files.append(QStringLiteral("f%1.png").arg(i));
    const QString folder = makeFolder(QStringLiteral("home/styles"), files);
    const struct {
        const char* what;
        std::function<void(TZibShellList&)> change;
    } cases[] = {
        {"details", [](TZibShellList& l) { l.SetViewStyle(vsReport); }},
        {"small icons", [](TZibShellList& l) { l.SetViewStyle(vsSmallIcon); }},
        {"thumbnails off", [](TZibShellList& l) { l.SetThumbnails(false); }},
    };
    // A new list for each case starts its counters at zero, so Dropped can be compared with the
    // number waiting.
    for (const auto& c : cases) {
        GatedExtractor extractor;
        list = std::make_unique<TZibShellList>();
        list->resize(900, 700);
        list->ThumbnailPool().SetExtractor(extractor.Function());
        list->SetPath(folder);
        list->SetThumbnails(true);
        draw();
        ASSERT_TRUE(extractor.WaitUntilRunning(list->ThumbnailPool().MaxRunning())) << c.what;
        // With the workers full, what was asked for is this number plus MaxRunning; the check on
        // Requested below uses that sum to show that nothing was asked for after the change.
        const int waiting = list->ThumbnailPool().Counters().Queued;
        ASSERT_GT(waiting, 0) << c.what;

        c.change(*list);
        EXPECT_FALSE(list->Thumbnails()) << c.what;
        EXPECT_EQ(list->ThumbnailPool().Counters().Queued, 0) << c.what;
        EXPECT_EQ(list->ThumbnailPool().Counters().Dropped, waiting) << c.what;
        draw();
        // Read before the gate opens: the extractions still running finish after this and must not
        // give the item another image.
        const int icon = itemNamed(QStringLiteral("f1.png"))->imageIndex();
        extractor.Open();
        ASSERT_TRUE(settle()) << c.what;
        EXPECT_EQ(list->ThumbnailPool().Counters().Requested, waiting + list->ThumbnailPool().MaxRunning()) << c.what;
        EXPECT_EQ(itemNamed(QStringLiteral("f1.png"))->imageIndex(), icon) << c.what;
        EXPECT_EQ(list->largeImages()->iconSize(), QSize(32, 32)) << c.what;
        list.reset(); // before the extractor it uses
    }
}

TEST_F(ShellListThumbnails, BadFilesKeepTheirPlaceholdersQuietly)
{
    const QByteArray jpeg = encoded({320, 240}, Qt::blue, "jpg");
    const QByteArray png = encoded({320, 240}, Qt::blue, "png");
    QByteArray corruptPng = png;
    // Bytes from 60 up to the last 20 are changed; the 33 bytes of signature and header and the
    // closing 12-byte chunk stay whole. The file is thus still recognised as a PNG of 320 x 240
    // and fails later, in its data.
    for (qsizetype i = 60; i < corruptPng.size() - 20; ++i)
        corruptPng[i] = char(corruptPng[i] ^ 0x5A);
    // The content is bad at once for most entries; the last three are sound pictures when listed
    // and are removed or replaced before drawing.
    const struct {
        const char* name;
        QByteArray content;
    } bad[] = {
        {"garbage.jpg", QByteArray(4096, 'z')},
        {"corrupt.png", corruptPng},
        {"truncated.jpg", jpeg.left(jpeg.size() / 2)},
        {"truncated.png", png.left(png.size() / 2)},
        {"empty.png", {}},
        {"huge.png", pngHeaderOnly(20000, 20000)},
        {"huge.jpg", jpegHeaderOnly(20000, 20000)},
        {"text.jpg", "Добро пожаловать в клуб."},
        {"vanished.png", png},
        {"replaced-by-folder.png", png},
        {"replaced-by-fifo.png", png},
    };
    for (const auto& file : bad)
        world.tree.file(QStringLiteral("home/bad/") + QLatin1String(file.name), file.content);
    world.tree.file(QStringLiteral("home/bad/good.png"), png);
    world.tree.symlink(QStringLiteral("home/bad/link.png"), path(QStringLiteral("home/bad/good.png")));
    world.tree.symlink(QStringLiteral("home/bad/dangling.png"), path(QStringLiteral("home/bad/nowhere.png")));
    world.tree.symlink(QStringLiteral("home/bad/loop.png"), path(QStringLiteral("home/bad/loop.png")));
    std::vector<platform::MessageBox::Request> messages;
    // Catches message boxes and answers them at once, so a failed file that raised one is recorded
    // rather than left waiting for a click.
    const platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& request) {
        messages.push_back(request);
        return platform::MessageBox::Button::Ok;
    });

    list->SetPath(path(QStringLiteral("home/bad/")));
    list->SetThumbnails(true);
    // Between listing and extraction: gone, or something else in its place.
    const auto at = [&](const char* name) { return QFile::encodeName(path(QStringLiteral("home/bad/"))) + name; };
    ASSERT_EQ(::unlink(at("vanished.png")), 0);
    ASSERT_EQ(::unlink(at("replaced-by-folder.png")), 0);
    ASSERT_EQ(::mkdir(at("replaced-by-folder.png"), 0755), 0);
    // Opening a pipe for reading waits for a writer, and none comes: a worker that opened it
    // plainly would never return, and settle would time out.
    ASSERT_EQ(::unlink(at("replaced-by-fifo.png")), 0);
    ASSERT_EQ(::mkfifo(at("replaced-by-fifo.png"), 0644), 0);
    draw();
    // By image, not by item: the change notifications may refresh the items meanwhile.
    std::map<QString, int> images;
    for (int i = 0; i < list->count(); ++i)
        images[list->item(i)->caption()] = list->item(i)->imageIndex();
    // The 4 are good.png, link.png, dangling.png and loop.png beside the 11 bad ones.
    ASSERT_EQ(images.size(), std::size(bad) + 4);
    const auto picture = [&](int index) { return list->largeImages()->pixmap(index).toImage(); };
    // Copies taken before the wait, so the end state can be compared pixel by pixel: the icon
    // inside the frame must also be unchanged, which isPlaceholder does not see.
    std::map<QString, QImage> placeholders;
    for (const auto& [caption, index] : images)
        placeholders[caption] = picture(index);

    ASSERT_TRUE(settle()) << "nothing hangs";
    for (const auto& [caption, index] : images) {
        if (caption == QStringLiteral("good.png") || caption == QStringLiteral("link.png")) {
            // 320 x 240 fits 100 x 100 as 100 x 75, so (50, 40) lies inside the picture.
            EXPECT_EQ(picture(index).pixelColor(50, 40), QColor(Qt::blue)) << caption.toStdString();
        } else {
            EXPECT_TRUE(isPlaceholder(placeholders[caption])) << caption.toStdString();
            EXPECT_EQ(picture(index), placeholders[caption]) << caption.toStdString();
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellListThumbnails, AnUnreadablePictureKeepsItsPlaceholderAsAnOrdinaryUser)
{
    // File permissions do not hold root back, so the test runs itself again as an ordinary user
    // and passes on that result. The name in the string must stay the same as the test's own.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ShellListThumbnails.AnUnreadablePictureKeepsItsPlaceholderAsAnOrdinaryUser")), 0);
        return;
    }
    const QString file = world.tree.file(QStringLiteral("home/locked/secret.png"), encoded({64, 64}, Qt::blue, "png"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
    list->SetPath(path(QStringLiteral("home/locked/")));
    list->SetThumbnails(true);
    draw();
    const QImage placeholder = imageOf(QStringLiteral("secret.png"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(isPlaceholder(placeholder));
    EXPECT_EQ(imageOf(QStringLiteral("secret.png")), placeholder);
}

TEST_F(ShellListThumbnails, ManyHugePicturesAtOnceStayWithinTheBound)
{
    for (int i = 0; i < 15; ++i) {
        // Decoded at 4 bytes a pixel, one such picture would take 20000 x 20000 x 4 = 1.6 GB,
        // while its file is a short header.
        world.tree.file(QStringLiteral("home/huge/h%1.png").arg(i), pngHeaderOnly(20000, 20000));
        world.tree.file(QStringLiteral("home/huge/h%1.jpg").arg(i), jpegHeaderOnly(20000, 20000));
    }
    list->SetPath(path(QStringLiteral("home/huge/")));
    list->SetThumbnails(true);
    draw();
    ASSERT_TRUE(settle());
    const auto counters = list->ThumbnailPool().Counters();
    // Extractions that found no picture are counted as delivered too: 15 of each kind make 30.
    EXPECT_EQ(counters.Delivered, 30);
    EXPECT_LE(counters.PeakRunning, list->ThumbnailPool().MaxRunning());
    EXPECT_LE(counters.Threads, list->ThumbnailPool().MaxRunning());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(isPlaceholder(imageOf(list->item(i)->caption()))) << list->item(i)->caption().toStdString();
}

TEST_F(ShellListThumbnails, ClosingTheListWhileExtractingEndsCleanly)
{
    for (int i = 0; i < 40; ++i)
        world.tree.file(QStringLiteral("home/many/p%1.jpg").arg(i), encoded({640, 480}, QColor(i * 6, 0, 0), "jpg"));
    list->SetPath(path(QStringLiteral("home/many/")));
    list->SetThumbnails(true);
    list->show();
    draw();
    // Without requests made, destroying the list would prove nothing.
    ASSERT_GT(list->ThumbnailPool().Counters().Requested, 0);
    list.reset(); // with requests waiting and extractions under way
    QCoreApplication::processEvents(); // nothing may arrive for the list that is gone
}

// home/club is the root; a shortcut in it leads to a picture beside it.
class ShellListThumbnailsInARoot : public ShellListThumbnails {
protected:
    void SetUp() override
    {
        ShellListThumbnails::SetUp();
        world.tree.file(QStringLiteral("home/outside/secret.png"), encoded({60, 40}, Qt::magenta, "png"));
        world.tree.file(QStringLiteral("home/club/own.png"), encoded({60, 40}, Qt::blue, "png"));
        // This link is absolute and leaves the root; mine.png is relative and resolves beside
        // itself to own.png, so following links as such is still allowed.
        world.tree.symlink(QStringLiteral("home/club/stick.png"), path(QStringLiteral("home/outside/secret.png")));
        world.tree.symlink(QStringLiteral("home/club/mine.png"), QStringLiteral("own.png"));
    }

    QByteArray club() const { return QFile::encodeName(path(QStringLiteral("home/club"))); }

    // The root must be set before this call, as drawing sends the requests.
    void showClub()
    {
        list->SetPath(path(QStringLiteral("home/club/")));
        list->SetThumbnails(true);
        draw();
    }

    // No request may bring the outside picture, and the one inside comes.
    void expectOnlyTheInsidePictures()
    {
        ASSERT_TRUE(settle());
        // own.png and mine.png turning blue shows that thumbnails work at all, so the placeholder
        // of stick.png is a refusal and not a general failure.
        EXPECT_EQ(imageOf(QStringLiteral("own.png")).pixelColor(1, 1), QColor(Qt::blue));
        EXPECT_EQ(imageOf(QStringLiteral("mine.png")).pixelColor(1, 1), QColor(Qt::blue)) << "a shortcut inside";
        EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("stick.png")))) << "the shortcut outside keeps its icon";
    }
};

TEST_F(ShellListThumbnailsInARoot, AShortcutToAPictureOutsideKeepsItsPlaceholder)
{
    list->SetRootHandle(platform::RootHandle::open(club()));
    showClub();
    expectOnlyTheInsidePictures();
}

TEST_F(ShellListThumbnailsInARoot, WithoutAGivenHandleTheEnginesRootIsHeld)
{
    engine.verbEnvironment().allowedRoot = club();
    showClub();
    expectOnlyTheInsidePictures();
}

TEST_F(ShellListThumbnailsInARoot, ARootThatCannotBeHeldGivesNoThumbnailsAtAll)
{
    // In the first round the list is given no handle and has only the engine's root, a missing
    // folder; in the second it is given a null handle as well. Both must end in no requests,
    // instead of reading without a root.
    for (const bool given : {false, true}) {
        list = std::make_unique<TZibShellList>();
        list->resize(900, 700);
        engine.verbEnvironment().allowedRoot = QFile::encodeName(path(QStringLiteral("home/gone")));
        if (given)
            list->SetRootHandle(platform::RootHandle::open(engine.verbEnvironment().allowedRoot)); // null
        showClub();
        ASSERT_TRUE(settle()) << given;
        EXPECT_EQ(list->ThumbnailPool().Counters().Requested, 0) << given;
        EXPECT_TRUE(isPlaceholder(imageOf(QStringLiteral("own.png")))) << given;
    }
}

TEST_F(ShellListThumbnails, OnlyTheCappedNumberOfPicturesIsKeptAndAGivenUpOneComesBackWhenScrolledTo)
{
    GatedExtractor extractor;
    extractor.Answer = [](const QString&) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    };
    extractor.Open();
    list->ThumbnailPool().SetExtractor(extractor.Function());
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')));
    const QString folder = makeFolder(QStringLiteral("home/many"), names);
    constexpr int cap = 100; // over a screenful of 900 x 700, a third of the folder
    list->SetMaxKeptThumbnails(cap);
    list->SetPath(folder);
    list->SetThumbnails(true);

    // Down a half page at a time, then back to the top.
    QScrollBar& bar = *list->activeView()->verticalScrollBar();
    const QString first = list->item(0)->caption();
    int mostKept = 0;
    int steps = 0;
    // Half a page a step lets neighbouring screens overlap, so no row is skipped. std::max moves
    // the bar by at least 1 even for a tiny page, std::min stops it at the end, and the break
    // comes after the last position has been checked.
    for (int at = bar.minimum();; at = std::min(bar.maximum(), at + std::max(1, bar.pageStep() / 2)), ++steps) {
        bar.setValue(at);
        draw();
        ASSERT_TRUE(settle());
        draw();
        mostKept = std::max(mostKept, list->KeptThumbnails());
        EXPECT_LE(list->KeptThumbnails(), cap) << "at " << at;
        const platform::ListItem* inSight = list->itemAt(QPoint(60, 60));
        ASSERT_NE(inSight, nullptr);
        EXPECT_EQ(imageOf(inSight->caption()).pixelColor(1, 1), QColor(Qt::green)) << inSight->caption().toStdString();
        if (at == bar.maximum())
            break;
    }
    ASSERT_GT(steps, 4) << "the folder is several screens long";
    // An upper limit alone would also hold if nothing were kept; reaching 100 shows the cap is
    // used in full.
    EXPECT_EQ(mostKept, cap) << "pictures are kept up to the cap";
    EXPECT_EQ(imageOf(list->item(list->count() - 1)->caption()).pixelColor(1, 1), QColor(Qt::green));
    int pictures = 0;
    // Counts by pixel: an image given up shows its placeholder again, which is not green at (1,
    // 1).
    for (int i = 0; i < list->largeImages()->count(); ++i)
        pictures += list->largeImages()->pixmap(i).toImage().pixelColor(1, 1) == QColor(Qt::green) ? 1 : 0;
    EXPECT_EQ(pictures, cap) << "the images the list holds, not only its count";

    EXPECT_TRUE(isPlaceholder(imageOf(first))) << "given up, out of sight";
    bar.setValue(bar.minimum());
    draw();
    ASSERT_TRUE(settle());
    EXPECT_EQ(imageOf(first).pixelColor(1, 1), QColor(Qt::green)) << "made again when drawn again";
    const std::vector<QString> asked = extractor.Started();
    // Exactly 2: one request on first sight and one on return. A third would mean a picture in
    // view was given up and made again.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), path(QStringLiteral("home/many/")) + first), 2);
    EXPECT_LE(list->KeptThumbnails(), cap);
}

} // namespace

