// zavel-ns: the dispatch and the ls and parse commands, on a temporary world.
#include "app/ns/NsCommand.h"
#include "platform/namespace/IdList.h"
#include "tests/shell/EngineFixture.h"

#include <QBuffer>

namespace {

class NsCommand : public EngineTest {
protected:
    int run(const QStringList& arguments)
    {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        zavelns::CommandStreams io{outStream, errStream};
        const int status = zavelns::runCommandLine(arguments, io);
        outStream.flush();
        errStream.flush();
        return status;
    }

    QString out;
    QString err;
};

TEST_F(NsCommand, ListPrintsOneLinePerObject)
{
    world.tree.file(QStringLiteral("vol/sub/.secret"));
    world.tree.symlink(QStringLiteral("vol/sub/link"), path(QStringLiteral("vol/sub")));
    ASSERT_EQ(run({QStringLiteral("ls"), path(QStringLiteral("vol/sub"))}), 0) << err.toStdString();
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(".secret\t.secret\t-\thidden\t-\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("file.txt\tfile.txt\t-\t-\t-\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("link\tlink\t-\t-\tshortcut\t")));
    EXPECT_EQ(lines[2].section(u'\t', 5).size(), 8); // attributes as hex
}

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
    EXPECT_EQ(lines[0].split(u' ').size(), 3); // Computer, the volume, sub
    EXPECT_EQ(lines[1], path(QStringLiteral("vol/sub")));
}

TEST_F(NsCommand, ErrorsGoToStandardErrorWithStatusTwo)
{
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_EQ(run({QStringLiteral("parse"), missing}), 2);
    EXPECT_EQ(err, QStringLiteral("Cannot Find Folder: ") + missing + u'\n');
    EXPECT_TRUE(out.isEmpty());

    EXPECT_EQ(run({QStringLiteral("ls"), missing}), 2);
    EXPECT_EQ(err, QStringLiteral("Cannot Find Folder: ") + missing + u'\n');
    EXPECT_EQ(run({QStringLiteral("ls"), path(QStringLiteral("vol/sub/file.txt"))}), 2);
    EXPECT_EQ(err, QStringLiteral("ShellScout.SetFolderIDList: Desktop.BindToObject: Could not get Folder\n"));

    EXPECT_EQ(run({QStringLiteral("ls"), QStringLiteral("relative")}), 2);
    EXPECT_EQ(run({QStringLiteral("ls")}), 2);
    EXPECT_EQ(run({QStringLiteral("frobnicate")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("usage")));
    EXPECT_EQ(run({}), 2);
}

} // namespace
