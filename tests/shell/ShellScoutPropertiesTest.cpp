// TShellScout: attributes, names, shortcuts, renaming, icons, details and
// thumbnails of the current object.
#include "platform/icons/SystemImageList.h"
#include "shell/ShellScout.h"
#include "tests/shell/EngineFixture.h"
#include "tests/shell/WrappedFolders.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/Unprivileged.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::SystemImageList;

// The assertion leaves only this helper when it fails. The calling test is marked as failed but
// goes on with the old time.
void setModified(const QString& path, const QDateTime& local)
{
    // Access and modification time are both set to whole seconds, so no fraction can tip a shown
    // time.
    const timespec times[2] = {{local.toSecsSinceEpoch(), 0}, {local.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Stands scouts at chosen files of the temporary world under a Russian locale, which is why
// expected captions, sizes and dates are Russian. The locale is a member of this class, so it is
// set after the engine in the base has started and restored before that engine ends.
class Properties : public EngineTest {
protected:
    // An engine at `folder` (relative to the tree) standing at `name`.
    std::unique_ptr<TShellScout> at(const QString& folder, const QString& name = {})
    {
        // The folder is set before the name because the name is looked for in it. Without a name
        // the scout stays at the folder with no current object, a state several tests rely on.
        auto s = std::make_unique<TShellScout>();
        s->SetFolder(path(folder));
        if (!name.isEmpty())
            s->SetObjectName(name);
        return s;
    }

    // Turns an icon index back into theme names. Tests compare the first with value(0), which
    // gives an empty string instead of failing when the list is empty.
    QStringList iconNames(int index) const { return SystemImageList::instance().namesOf(index); }

    ScopedLocale locale{ScopedLocale::russian()};
};

TEST_F(Properties, HasSubFoldersByTheZipRuleOrTheNamespace)
{
    // These files are empty, so the answer for archives can only come from the name: the extension
    // .zip in any letter case. A longer extension or a bare "zip" without a dot does not count.
    for (const char* file : {"f/a.zip", "f/B.ZIP", "f/c.Zip", "f/d.zipx", "f/e.txt", "f/zip"})
        world.tree.file(QString::fromLatin1(file));
    world.tree.folder(QStringLiteral("f/parent/sub"));
    world.tree.folder(QStringLiteral("f/empty"));
    world.tree.symlink(QStringLiteral("f/link"), path(QStringLiteral("f/parent")));
    // The link points at a folder that does have a subfolder and still answers false, so links are
    // not looked through.
    const struct { const char* name; bool has; } cases[] = {
        {"a.zip", true}, {"B.ZIP", true}, {"c.Zip", true}, {"d.zipx", false}, {"e.txt", false},
        {"zip", false},  {"parent", true}, {"empty", false}, {"link", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(QStringLiteral("f"), QString::fromLatin1(c.name))->HasSubFolders(), c.has) << c.name;

    // The answer is kept while the object stays current.
    auto s = at(QStringLiteral("f"), QStringLiteral("parent"));
    EXPECT_TRUE(s->HasSubFolders());
    ASSERT_TRUE(QDir(path(QStringLiteral("f/parent/sub"))).removeRecursively());
    EXPECT_TRUE(s->HasSubFolders());
    // Setting the same name again makes the object current anew and discards the kept answer, so
    // the removed subfolder is now noticed.
    s->SetObjectName(QStringLiteral("parent"));
    EXPECT_FALSE(s->HasSubFolders());
    TShellScout none;
    EXPECT_FALSE(none.HasSubFolders());
}

TEST_F(Properties, CanRenameOnlyFilesOfWritableFolders)
{
    // An engine standing at the first object of a special folder.
    const auto first = [](TZibShellFolder place) {
        auto s = std::make_unique<TShellScout>();
        s->SetSpecialFolder(place);
        // Moves to the first object, so the world must have something in its trash for the trashed
        // item's case.
        EXPECT_TRUE(s->NextObject());
        return s;
    };
    struct Case { const char* what; std::unique_ptr<TShellScout> s; bool can; };
    Case cases[] = {
        {"file", at(QStringLiteral("vol/sub"), QStringLiteral("file.txt")), true},
        {"trashed item", first(SF_BITBUCKET), false},
        {"volume", first(SF_DRIVES), false},
        {"Computer on the desktop", first(SF_DESKTOP), false},
        {"no object", at(QStringLiteral("vol")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s->CanRename(), c.can) << c.what;
}

TEST_F(Properties, CanRenameIsFalseInAReadOnlyFolder)
{
    // Root may write regardless of the mode bits, so the folder would not be read-only for it. The
    // test then runs itself again as an ordinary user and takes exit status 0 as its pass. The
    // name given there must stay equal to this test's own.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("Properties.CanRenameIsFalseInAReadOnlyFolder")), 0);
        return;
    }
    world.tree.file(QStringLiteral("ro/item"), "x");
    // Renaming needs write access to the folder and not to the file, so the folder's mode is
    // changed. It is restored at the end, as the item could not be deleted from a read-only
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0555), 0);
    auto s = at(QStringLiteral("ro"), QStringLiteral("item"));
    EXPECT_FALSE(s->CanRename());
    QString name = QStringLiteral("renamed");
    // The name goes in by reference and comes back as the one the object really has, so after a
    // refusal "renamed" has become "item" again.
    s->RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("item"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ro/item"))));
    ::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0755);
}

TEST_F(Properties, DesktopName)
{
    TShellScout s;
    // The text follows the fixture's locale and would differ under another language.
    EXPECT_EQ(s.GetDesktopName(), QStringLiteral("Рабочий стол"));
}

TEST_F(Properties, LinkedFolderIsTheResolvedTargetDirectory)
{
    world.tree.folder(QStringLiteral("real/inner"));
    world.tree.file(QStringLiteral("real/file.txt"));
    world.tree.symlink(QStringLiteral("f/to-dir"), path(QStringLiteral("real/inner")));
    // A relative target counts from the folder holding the link, so this one leads from f up and
    // into real. The chain link then needs two steps to reach the same place.
    world.tree.symlink(QStringLiteral("f/relative"), QStringLiteral("../real"));
    world.tree.symlink(QStringLiteral("f/chain"), QStringLiteral("relative"));
    world.tree.symlink(QStringLiteral("f/to-file"), path(QStringLiteral("real/file.txt")));
    world.tree.symlink(QStringLiteral("f/dangling"), QStringLiteral("nowhere"));
    // Points at itself. Resolving it has to give up with an empty result instead of following it
    // for ever.
    world.tree.symlink(QStringLiteral("f/loop"), QStringLiteral("loop"));
    world.tree.folder(QStringLiteral("f/plain"));
    // The temporary directory may itself lie behind a link. The result is fully resolved, so the
    // expected path has to be as well.
    const QString real = QDir(path(QStringLiteral("real"))).canonicalPath();
    const struct { const char* name; QString folder; } cases[] = {
        {"to-dir", real + QStringLiteral("/inner/")},
        {"relative", real + u'/'},
        {"chain", real + u'/'},
        {"to-file", {}},
        {"dangling", {}},
        {"loop", {}},
        {"plain", {}}, // a folder, not a shortcut
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(QStringLiteral("f"), QString::fromLatin1(c.name))->GetLinkedFolder(), c.folder) << c.name;
}

TEST_F(Properties, RenameKeepsTheOldNameWhenRefused)
{
    // The result column is what both the passed name and the object's name must read afterwards.
    // Renaming to the present name counts as a success that changes nothing.
    const struct { const char* newName; const char* result; bool renamed; } cases[] = {
        {"new.txt", "new.txt", true},
        {"other.txt", "old.txt", false}, // exists: never replaced
        {"a/b", "old.txt", false},
        {"", "old.txt", false},
        {"..", "old.txt", false},
        {"old.txt", "old.txt", true},
    };
    for (const auto& c : cases) {
        // Every round needs both files afresh, since a successful round has moved old.txt. The
        // folder is removed again at the end of the round.
        world.tree.file(QStringLiteral("r/old.txt"), "old");
        world.tree.file(QStringLiteral("r/other.txt"), "other");
        auto s = at(QStringLiteral("r"), QStringLiteral("old.txt"));
        QString name = QString::fromUtf8(c.newName);
        s->RenameObject(name);
        EXPECT_EQ(name, QString::fromLatin1(c.result)) << c.newName;
        EXPECT_EQ(s->ObjectName(), QString::fromLatin1(c.result)) << c.newName;
        // The cursor has to be put back on refusal too, not only after a rename that worked.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass is gone";
        QFile other(path(QStringLiteral("r/other.txt")));
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), "other") << c.newName;
        QFile renamed(path(QStringLiteral("r/") + QString::fromLatin1(c.result)));
        ASSERT_TRUE(renamed.open(QIODevice::ReadOnly)) << c.newName;
        // The content shows that the file itself was moved or left in place, and not that a new
        // one was made under the expected name.
        EXPECT_EQ(renamed.readAll(), "old");
        // The round that renames old.txt to itself is left out, because there the file must still
        // exist.
        if (c.renamed && QString::fromUtf8(c.newName) != u"old.txt")
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("r/old.txt"))));
        QDir(path(QStringLiteral("r"))).removeRecursively();
    }
}

TEST_F(Properties, IconIndexesNameTheRightIcons)
{
    world.tree.file(QStringLiteral("f/photo.png"), pngOf({4, 4}));
    world.tree.folder(QStringLiteral("f/dir"));
    world.tree.symlink(QStringLiteral("f/link"), QStringLiteral("dir"));
    // A link to a folder shows the closed folder in both states and is the only one with an
    // overlay. An overlay of -1 means none.
    const struct { const char* name; QString first; QString open; int overlay; } cases[] = {
        {"photo.png", QStringLiteral("image-png"), QStringLiteral("image-png"), -1},
        {"dir", QStringLiteral("folder"), QStringLiteral("folder-open"), -1},
        {"link", QStringLiteral("folder"), QStringLiteral("folder"), SystemImageList::kShortcutOverlay},
    };
    for (const auto& c : cases) {
        auto s = at(QStringLiteral("f"), QString::fromLatin1(c.name));
        EXPECT_EQ(iconNames(s->GetIconIndex()).value(0), c.first) << c.name;
        EXPECT_EQ(iconNames(s->GetOpenIconIndex()).value(0), c.open) << c.name;
        EXPECT_EQ(s->GetOverlayIndex(), c.overlay) << c.name;
    }
    TShellScout s;
    EXPECT_EQ(iconNames(s.GetDesktopIconIndex()).value(0), QStringLiteral("user-desktop"));
    EXPECT_EQ(iconNames(s.GetIconIndex()).value(0), QStringLiteral("computer")); // no object: the folder's own
    EXPECT_EQ(s.GetOverlayIndex(), -1);
    const int temp = GetTempFolderIconIndex();
    EXPECT_GE(temp, 0);
    // A second request has to give the same index, so callers may keep the value.
    EXPECT_EQ(GetTempFolderIconIndex(), temp);
}

TEST_F(Properties, DetailsThroughTheFoldersColumns)
{
    // 3000 bytes are 2.93 KB, shown with one decimal and the Russian comma as 2,9.
    world.tree.file(QStringLiteral("f/notes.txt"), QByteArray(3000, 'n'));
    world.tree.folder(QStringLiteral("f/dir"));
    setModified(path(QStringLiteral("f/notes.txt")), QDateTime(QDate(2023, 12, 31), QTime(23, 59)));
    auto s = at(QStringLiteral("f"), QStringLiteral("notes.txt"));
    ASSERT_TRUE(s->HasDetails());
    QStringList captions, texts;
    // The folder has four columns. The fifth round asks past the last one and expects empty texts.
    for (int column = 0; column < 5; ++column) {
        captions << s->GetDetailsText(column, true);
        texts << s->GetDetailsText(column, false);
    }
    EXPECT_EQ(captions, (QStringList{"Имя", "Размер", "Тип", "Изменён", ""}));
    EXPECT_EQ(texts, (QStringList{"notes.txt", "2,9 КБ", "Текстовый документ", "31.12.2023 23:59", ""}));
    // Column 9 does not exist and gets the fallback, left-aligned and 120 wide.
    const struct { int column; TAlignment alignment; int width; } columns[] = {
        {0, taLeftJustify, 180}, {1, taRightJustify, 72}, {2, taLeftJustify, 144}, {3, taLeftJustify, 108},
        {9, taLeftJustify, 120},
    };
    for (const auto& c : columns) {
        // Starts at a value no column has, so a width that was never written is noticed.
        int width = -1;
        EXPECT_EQ(s->GetColumnInfo(c.column, width), c.alignment) << c.column;
        EXPECT_EQ(width, c.width) << c.column;
    }
    // An object that vanished since: empty texts, no error.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("f/notes.txt"))));
    for (int column = 1; column < 4; ++column)
        EXPECT_TRUE(s->GetDetailsText(column, false).isEmpty()) << column;
    // The name does not depend on the file still being there, unlike size, type and date.
    EXPECT_EQ(s->GetDetailsText(0, false), QStringLiteral("notes.txt"));
}

TEST_F(Properties, ColumnsNotShownByDefaultGetNoWidth)
{
    WrappedFolder::Options options;
    // Bit n stands for column n, so 0b1100 marks columns 2 and 3. Both marks lead to a width of 0,
    // while columns 0 and 1 keep their usual ones.
    options.hiddenColumns = 0b1100; // column 2 lacks "on by default", column 3 is "hidden"
    // Scouts are made without naming an engine and use the current one. This second engine puts
    // the wrapped desktop in front of them for as long as it is in scope.
    const ShellEngine wrapped(engine.shellNamespace(), std::make_shared<WrappedFolder>(engine.desktop(), options));
    world.tree.folder(QStringLiteral("f"));
    auto s = at(QStringLiteral("f"));
    const int expected[] = {180, 72, 0, 0};
    for (int column = 0; column < 4; ++column) {
        int width = -1;
        s->GetColumnInfo(column, width);
        EXPECT_EQ(width, expected[column]) << column;
    }
}

TEST_F(Properties, DefaultColumnsWhenAFolderHasNoDetails)
{
    WrappedFolder::Options options;
    // Without details from the folder the scout builds the columns itself: fixed English captions,
    // narrower widths and sizes in whole KB, while the type text still follows the locale.
    options.hideDetails = true;
    const ShellEngine wrapped(engine.shellNamespace(), std::make_shared<WrappedFolder>(engine.desktop(), options));
    // Sizes are rounded to the nearest KB, but a file that is not empty shows at least 1: 500
    // bytes give 1 KB, 1535 (1.499) give 1 and 1536 (1.5) give 2. Thousands are parted by a
    // no-break space.
    const struct { const char* name; qint64 size; const char* text; } files[] = {
        {"zero", 0, "0 KB"},       {"tiny", 500, "1 KB"},      {"k1535", 1535, "1 KB"},
        {"k1536", 1536, "2 KB"},   {"mib", 1 << 20, "1\u00a0024 KB"},
        {"big", (5LL << 30) + 1, "5\u00a0242\u00a0880 KB"}, // over 4 GiB: the whole size
    };
    for (const auto& f : files) {
        const QString file = world.tree.file(QStringLiteral("f/") + QString::fromLatin1(f.name));
        // Sets the length without writing data, so the file of over 5 GiB takes next to no disk
        // space.
        ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), f.size), 0);
        // The 59 seconds must be cut and not rounded up, so 08:05 is expected and not 08:06.
        setModified(file, QDateTime(QDate(2024, 2, 29), QTime(8, 5, 59)));
    }
    world.tree.folder(QStringLiteral("f/dir"));

    auto s = at(QStringLiteral("f"));
    EXPECT_FALSE(s->HasDetails());
    QStringList captions;
    for (int column = 0; column < 5; ++column)
        captions << s->GetDetailsText(column, true);
    EXPECT_EQ(captions, (QStringList{"Name", "Size", "Type", "Changed", ""}));
    const struct { int column; TAlignment alignment; int width; } columns[] = {
        {0, taLeftJustify, 150}, {1, taRightJustify, 60}, {2, taLeftJustify, 120}, {3, taLeftJustify, 100},
    };
    for (const auto& c : columns) {
        int width = -1;
        EXPECT_EQ(s->GetColumnInfo(c.column, width), c.alignment);
        EXPECT_EQ(width, c.width);
    }

    for (const auto& f : files) {
        s->SetObjectName(QString::fromLatin1(f.name));
        EXPECT_EQ(s->GetDetailsText(1, false), QString::fromUtf8(f.text)) << f.name;
        EXPECT_EQ(s->GetDetailsText(3, false), QStringLiteral("29.02.2024 08:05")) << f.name;
        EXPECT_TRUE(s->GetDetailsText(4, false).isEmpty());
    }
    s->SetObjectName(QStringLiteral("dir"));
    // A folder gets an empty size and not "0 KB", which is kept for an empty file.
    EXPECT_EQ(s->GetDetailsText(1, false), QString());
    EXPECT_EQ(s->GetDetailsText(2, false), QStringLiteral("Папка"));

    // The find data is fetched once per current object.
    s->SetObjectName(QStringLiteral("tiny"));
    // Earlier steps have fetched find data as well, so only the difference from this count is
    // compared.
    const int before = *options.findDataCalls;
    for (int round = 0; round < 3; ++round)
        for (int column = 1; column < 4; ++column)
            s->GetDetailsText(column, false);
    // Three rounds over three columns ask for nine texts and may cost a single fetch.
    EXPECT_EQ(*options.findDataCalls - before, 1);
    s->SetObjectName(QStringLiteral("tiny"));
    s->GetDetailsText(1, false);
    // Choosing the same name again discards the kept data, so the next text costs a second fetch.
    EXPECT_EQ(*options.findDataCalls - before, 2);

    // Gone since it was chosen: empty.
    s->SetObjectName(QStringLiteral("zero"));
    // Removed before any text was asked for, so the fetch itself fails and all three columns have
    // to come out empty.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("f/zero"))));
    for (int column = 1; column < 4; ++column)
        EXPECT_TRUE(s->GetDetailsText(column, false).isEmpty()) << column;
}

TEST(FileTimeToText, LocalShortDateAndTimeInTheDosRange)
{
    const ScopedLocale locale(ScopedLocale::russian());
    // The text is in local time, so the test times are built from local time too and the results
    // do not depend on the machine's time zone.
    const auto fromLocal = [](const QDateTime& t) { return platform::fileTimeFromUnix(t.toSecsSinceEpoch(), 0); };
    // DOS dates run from 1980 to 2107, and times outside that range give an empty text. A high
    // half of zero covers only the first seven minutes or so of 1601, far too early as well.
    const struct { const char* what; platform::FILETIME time; const char* text; } cases[] = {
        {"all zeros", {}, ""},
        {"high half zero", {0xFFFFFFFFu, 0}, ""},
        {"before 1980", fromLocal(QDateTime(QDate(1975, 6, 1), QTime(12, 0))), ""},
        {"after 2107", fromLocal(QDateTime(QDate(2108, 1, 2), QTime(12, 0))), ""},
        {"an ordinary day", fromLocal(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31))), "05.03.2024 14:07"},
        {"first DOS day", fromLocal(QDateTime(QDate(1980, 1, 1), QTime(0, 0, 1))), "01.01.1980 00:00"},
    };
    for (const auto& c : cases) {
        // Starts filled, so a refused time has to clear the text and not merely leave it alone.
        QString text = QStringLiteral("stale");
        FileTimeToText(c.time, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.what;
    }
}

TEST_F(Properties, ThumbnailsOfPicturesOnly)
{
    world.tree.file(QStringLiteral("f/wide.png"), pngOf({300, 100}));
    world.tree.file(QStringLiteral("f/notes.txt"), "text");
    world.tree.file(QStringLiteral("f/empty.jpg"));
    world.tree.folder(QStringLiteral("f/dir.png"));
    // The picture is fitted into the box with its shape kept: 300 x 100 in 64 x 64 gives 64 x 21,
    // in 150 x 150 it gives 150 x 50. One side of zero or less replaces both by 64, so -3 x 100
    // also gives 64 x 21.
    const struct { const char* name; int width, height; QSize size; } cases[] = {
        {"wide.png", 0, 0, {64, 21}},     // no size asked: 64 x 64
        {"wide.png", 150, 150, {150, 50}},
        {"wide.png", -3, 100, {64, 21}},
        {"notes.txt", 100, 100, {}},
        {"empty.jpg", 100, 100, {}},
        {"dir.png", 100, 100, {}},
    };
    for (const auto& c : cases) {
        const QImage image = at(QStringLiteral("f"), QString::fromLatin1(c.name))->ExtractThumbnail(c.width, c.height);
        // A default QSize is invalid and marks the cases without a picture: text, an empty file
        // with a picture's extension, and a folder named like a picture.
        EXPECT_EQ(image.isNull(), !c.size.isValid()) << c.name << " " << c.width;
        if (c.size.isValid())
            EXPECT_EQ(image.size(), c.size) << c.name << " " << c.width;
    }
    TShellScout computer; // virtual objects have none
    // A new scout stands at the desktop, whose first object is a virtual one without a file to
    // read.
    ASSERT_TRUE(computer.NextObject());
    EXPECT_TRUE(computer.ExtractThumbnail(64, 64).isNull());
}

} // namespace
