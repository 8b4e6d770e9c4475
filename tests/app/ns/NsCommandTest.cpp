// zavel-ns: the dispatch and the ls and parse commands, on a temporary world.
#include "tests/app/ns/NsCommandFixture.h"
#include "platform/namespace/IdList.h"

#include "tests/support/ScopedLocale.h"

#include <QBuffer>
#include <QImage>

namespace {

using NsCommand = NsCommandTest;

TEST_F(NsCommand, ListPrintsOneLinePerObject)
{
    world.tree.file(QStringLiteral("vol/sub/.secret"));
    world.tree.symlink(QStringLiteral("vol/sub/link"), path(QStringLiteral("vol/sub")));
    ASSERT_EQ(run({QStringLiteral("ls"), path(QStringLiteral("vol/sub"))}), 0) << err.toStdString();
    // The output ends with a newline, which would give an empty last piece. Sorting makes the
    // indexes below independent of the listing order: "." sorts before "f", and "f" before "l".
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(".secret\t.secret\t-\thidden\t-\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("file.txt\tfile.txt\t-\t-\t-\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("link\tlink\t-\t-\tshortcut\t")));
    // Five tabs precede the attributes, so they are field 5. section() without an end runs to the
    // end of the line, so a further column would also break the length of 8.
    EXPECT_EQ(lines[2].section(u'\t', 5).size(), 8); // attributes as hex
}

// Each run clears the output first, so every check sees only the place listed just before it. The
// startsWith checks also fix which object comes first there.
TEST_F(NsCommand, ListKnowsTheNamedPlaces)
{
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("desktop")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Компьютер\t\tfolder\t")));
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("computer")}), 0);
    EXPECT_TRUE(out.contains(path(QStringLiteral("vol/"))));
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("trash")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("old.txt\told.txt\t-\t")));
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("personal")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("report.txt\t")));
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("network")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("net\t")));
}

TEST_F(NsCommand, ParsePrintsTheListAndItsPath)
{
    ASSERT_EQ(run({QStringLiteral("parse"), path(QStringLiteral("vol/sub"))}), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The ids are separated by single spaces, one for each step from the desktop down to the
    // folder, so three pieces mean a list three levels deep.
    EXPECT_EQ(lines[0].split(u' ').size(), 3); // Computer, the volume, sub
    EXPECT_EQ(lines[1], path(QStringLiteral("vol/sub")));
}

TEST_F(NsCommand, ErrorsGoToStandardErrorWithStatusTwo)
{
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_EQ(run({QStringLiteral("parse"), missing}), 2);
    // The whole text is compared, which works because run() empties err each time; a message left
    // from an earlier run would make it fail.
    EXPECT_EQ(err, QStringLiteral("Cannot Find Folder: ") + missing + u'\n');
    EXPECT_TRUE(out.isEmpty());

    EXPECT_EQ(run({QStringLiteral("ls"), missing}), 2);
    EXPECT_EQ(err, QStringLiteral("Cannot Find Folder: ") + missing + u'\n');
    // The file exists but can't be opened as a folder, so the message differs from the one for a
    // missing path while the status stays 2.
    EXPECT_EQ(run({QStringLiteral("ls"), path(QStringLiteral("vol/sub/file.txt"))}), 2);
    EXPECT_EQ(err, QStringLiteral("ShellScout.SetFolderIDList: Desktop.BindToObject: Could not get Folder\n"));

    // A bare word that is neither a named place nor an absolute path is refused, as are a missing
    // place, an unknown command and an empty command line. The usage check reads the error text of
    // the unknown command only.
    EXPECT_EQ(run({QStringLiteral("ls"), QStringLiteral("relative")}), 2);
    EXPECT_EQ(run({QStringLiteral("ls")}), 2);
    EXPECT_EQ(run({QStringLiteral("frobnicate")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("usage")));
    EXPECT_EQ(run({}), 2);
}

// --help lists every command, the file commands too, on the output.
TEST_F(NsCommand, HelpListsEveryCommand)
{
    ASSERT_EQ(run({QStringLiteral("--help")}), 0);
    // The newline and two spaces before each name require it to start its own help line, so a
    // mention inside another command's description doesn't count. The space after most names keeps
    // a longer word from matching.
    for (const char* command : {"ls ", "parse ", "thumb ", "watch ", "verbs ", "open ", "clip", "copy ", "move ",
                                "link ", "trash ", "delete ", "restore ", "mkdir "})
        EXPECT_TRUE(out.contains(QStringLiteral("\n  ") + QLatin1String(command))) << command;
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(NsCommand, ListDetailsShowsTheEnginesColumns)
{
    // This has to be in place before the run and last until its end, because the expected decimal
    // comma in "2,0 КБ" depends on the locale.
    const ScopedLocale locale(ScopedLocale::russian());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(world.tree.file(QStringLiteral("d/picture.png")), "PNG"));
    world.tree.file(QStringLiteral("d/readme.txt"), QByteArray(2048, 'r'));
    world.tree.folder(QStringLiteral("d/sub"));
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("--details"), path(QStringLiteral("d"))}), 0) << err.toStdString();
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The header is taken off before sorting; its Cyrillic letters would otherwise put it behind
    // the Latin file names and leave four lines where the loop expects three.
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("Имя\tРазмер\tТип\tИзменён"));
    lines.sort();
    // The readme holds 2048 bytes, which is 2 × 1024 and so "2,0 КБ". The picture's size depends
    // on the PNG encoder, so just the unit at its end is given.
    const struct { const char* name; const char* size; const char* type; } rows[] = {
        {"picture.png", "байт", "Изображение PNG"},
        {"readme.txt", "2,0 КБ", "Текстовый документ"},
        {"sub", "", "Папка"},
    };
    for (int i = 0; i < 3; ++i) {
        const QStringList cells = lines[i].split(u'\t');
        ASSERT_EQ(cells.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(cells[0], QString::fromLatin1(rows[i].name));
        EXPECT_TRUE(cells[1].endsWith(QString::fromUtf8(rows[i].size))) << cells[1].toStdString();
        EXPECT_EQ(cells[2], QString::fromUtf8(rows[i].type));
        EXPECT_FALSE(cells[3].isEmpty());
    }
}

TEST_F(NsCommand, ListFilterAndFilesOnly)
{
    world.tree.file(QStringLiteral("d/a.txt"));
    world.tree.file(QStringLiteral("d/b.doc"));
    world.tree.folder(QStringLiteral("d/c.doc"));
    // Takes the first column of whatever the latest run left in out, sorted, so it must be called
    // after the run it is meant to check.
    const auto names = [this] {
        QStringList result;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            result << line.section(u'\t', 0, 0);
        result.sort();
        return result;
    };
    // c.doc is a folder and passes every filter, even "*.txt". A pattern has to match the whole
    // name: "x" doesn't find a.txt. Several patterns are joined by a semicolon, and --files-only
    // keeps folders too.
    const struct { QStringList arguments; QStringList names; } cases[] = {
        {{"--filter", "*.txt"}, {"a.txt", "c.doc"}},
        {{"--filter", "*.doc;*.txt"}, {"a.txt", "b.doc", "c.doc"}},
        {{"--filter", "x"}, {"c.doc"}},
        {{"--files-only"}, {"a.txt", "b.doc", "c.doc"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(QStringList{QStringLiteral("ls")} + c.arguments + QStringList{path(QStringLiteral("d"))}), 0);
        EXPECT_EQ(names(), c.names) << c.arguments.join(u' ').toStdString();
    }
    // The desktop without the objects outside the file system (the Trash).
    ASSERT_EQ(run({QStringLiteral("ls"), QStringLiteral("--files-only"), QStringLiteral("desktop")}), 0);
    EXPECT_EQ(names(), (QStringList{"note.txt", "Домашняя папка", "Компьютер", "Сеть"}));

    // In order: a filter without its pattern, an unknown option, two places, and an option with no
    // place at all.
    for (const QStringList& bad : {QStringList{"ls", "--filter"}, QStringList{"ls", "--bogus", "/"},
                                   QStringList{"ls", "/", "/"}, QStringList{"ls", "--details"}})
        EXPECT_EQ(run(bad), 2) << bad.join(u' ').toStdString();
}

TEST_F(NsCommand, ThumbWritesAPictureKeepingItsAspect)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(world.tree.file(QStringLiteral("p/photo.jpg")), "JPG"));
    world.tree.file(QStringLiteral("p/notes.txt"), "text");
    const QString written = path(QStringLiteral("p/out.png"));

    ASSERT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/photo.jpg")), written, QStringLiteral("100x100")}), 0)
        << err.toStdString();
    // 400×300 has to fit into 100×100: the width sets the scale, 100/400 = 0.25, and the height
    // becomes 300 × 0.25 = 75. Without a size argument the same picture comes out as 64×48, which
    // is the same 4:3 shape.
    EXPECT_EQ(out, QStringLiteral("100x75\n"));
    EXPECT_EQ(QImage(written).size(), QSize(100, 75));
    ASSERT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/photo.jpg")), written}), 0);
    EXPECT_EQ(QImage(written).size(), QSize(64, 48));

    // The picture from the run before must go first, or the check that a failed run writes nothing
    // would find the old file.
    QFile::remove(written);
    // Status 1 means the file is there but gives no picture; status 2 covers a missing source and
    // malformed arguments, such as a zero side, a single number, letters or a missing height.
    EXPECT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/notes.txt")), written}), 1);
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/missing.jpg")), written}), 2);
    for (const char* size : {"0x10", "10", "axb", "100x"})
        EXPECT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/photo.jpg")), written, QString::fromLatin1(size)}), 2) << size;
    EXPECT_EQ(run({QStringLiteral("thumb"), path(QStringLiteral("p/photo.jpg"))}), 2);
}

} // namespace
