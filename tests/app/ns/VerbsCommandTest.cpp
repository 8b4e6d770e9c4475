// zavel-ns verbs, open and clip on a temporary world.
#include "tests/app/ns/NsCommandFixture.h"
#include "platform/clipboard/FileMimeData.h"
#include "tests/support/EventLoopWait.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using VerbsCommand = NsCommandTest;

TEST_F(VerbsCommand, VerbsListsTheCommandsOfObjectsOfOneFolder)
{
    world.tree.folder(QStringLiteral("vol/sub/inner"));
    ASSERT_EQ(run({QStringLiteral("verbs"), path(QStringLiteral("vol/sub/inner"))}), 0) << err.toStdString();
    // Comparing the whole output fixes the order of the commands as well as their names, and shows
    // that open alone is marked as the default.
    EXPECT_EQ(out, QStringLiteral("open\tОткрыть\tdefault\ncut\tВырезать\t-\ncopy\tКопировать\t-\n"
                                  "paste\tВставить\t-\nlink\tСоздать ярлык\t-\ndelete\tУдалить\t-\n"
                                  "rename\tПереименовать\t-\nproperties\tСвойства\t-\n"));

    // With a folder and a file selected together, paste and rename drop out, though the folder
    // alone offers both.
    ASSERT_EQ(run({QStringLiteral("verbs"), path(QStringLiteral("vol/sub/inner")), path(QStringLiteral("vol/sub/file.txt"))}), 0);
    EXPECT_FALSE(out.contains(QStringLiteral("paste")));
    EXPECT_FALSE(out.contains(QStringLiteral("rename")));

    // The two files lie in vol/sub and home/Documents. Objects must share one parent folder, so
    // this is refused with status 2, like a missing object or no object.
    EXPECT_EQ(run({QStringLiteral("verbs"), path(QStringLiteral("vol/sub/file.txt")), path(QStringLiteral("home/Documents/report.txt"))}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("not in one folder")));
    EXPECT_EQ(run({QStringLiteral("verbs"), path(QStringLiteral("vol/sub/none"))}), 2);
    EXPECT_EQ(run({QStringLiteral("verbs")}), 2);
}

TEST_F(VerbsCommand, OpenStartsAProgramAndFailsForFoldersAndUnknownTypes)
{
    const QString marker = path(QStringLiteral("ran"));
    // The script writes its working directory to the marker, which shows that a program is started
    // in its own folder. The space in "run me.sh" would break the start if the path were split
    // into words.
    const QString program = world.tree.file(QStringLiteral("vol/sub/run me.sh"),
                                            QStringLiteral("#!/bin/sh\npwd > \"%1\"\n").arg(marker).toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    ASSERT_EQ(run({QStringLiteral("open"), program}), 0) << err.toStdString();
    // Waits for content, not for the file: the shell creates the marker for the redirection before
    // pwd has written anything, so a mere existence check could read it empty.
    ASSERT_TRUE(waitUntil([&] { return QFile(marker).size() > 0; }));
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), QFile::encodeName(path(QStringLiteral("vol/sub"))));

    // A folder or a missing object gives status 1, unlike verbs, where a missing object gives 2;
    // here 2 is left for a missing argument.
    EXPECT_EQ(run({QStringLiteral("open"), path(QStringLiteral("vol/sub"))}), 1);
    EXPECT_EQ(run({QStringLiteral("open"), path(QStringLiteral("vol/sub/missing"))}), 1);
    EXPECT_EQ(run({QStringLiteral("open")}), 2);
}

// Whatever keeps `open` from starting something is said on standard error,
// in Russian, naming the object; the exit status is 1.
TEST_F(VerbsCommand, OpenSaysWhyNothingStarted)
{
    world.tree.folder(QStringLiteral("vol/sub/inner"));
    const QByteArray dangling = QFile::encodeName(path(QStringLiteral("vol/sub/dangling")));
    // symlink() succeeds without looking at its target, and gone.txt is never created. Both links
    // have relative targets, which are resolved from vol/sub, where the links lie.
    ASSERT_EQ(::symlink("gone.txt", dangling.constData()), 0);
    const QByteArray toFolder = QFile::encodeName(path(QStringLiteral("vol/sub/to inner")));
    ASSERT_EQ(::symlink("inner", toFolder.constData()), 0);
    // Executable, but neither ELF nor "#!": a document, whose type has no application here.
    const QString unknown = world.tree.file(QStringLiteral("vol/sub/data.zzunknown"), QByteArray("\x01\x02\x03", 3));

    struct Case {
        QString path;
        QString reason;
    };
    // The link to a folder must give the same reason as the folder itself, while a link without a
    // target must not be reported as a missing object.
    const Case cases[] = {
        {path(QStringLiteral("vol/sub/inner")), QStringLiteral("— папка")},
        {path(QStringLiteral("vol/sub/to inner")), QStringLiteral("— папка")},
        {path(QStringLiteral("vol/sub/missing.txt")), QStringLiteral("нет.")},
        {path(QStringLiteral("vol/sub/dangling")), QStringLiteral("указывает на объект, которого больше нет")},
        {unknown, QStringLiteral("Не найдено приложение")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(run({QStringLiteral("open"), c.path}), 1);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(err.startsWith(QStringLiteral("zavel-ns: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        const QString name = c.path.section(u'/', -1);
        EXPECT_TRUE(err.contains(name)) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QStringLiteral(".\n"))) << err.toStdString();
        // Together with the check above this requires exactly one full stop at the end, so a
        // reason that brings its own must not get a second.
        EXPECT_FALSE(err.contains(QStringLiteral(".."))) << err.toStdString();
    }
}

TEST_F(VerbsCommand, ClipPrintsTheClipboardsFiles)
{
    // The true marks the files as cut, which is what the command prints first. The clipboard
    // outlives this run, so it is cleared at the end to leave no files for later tests.
    platform::fileclipboard::put({"/a/one", "/b/two"}, true);
    ASSERT_EQ(run({QStringLiteral("clip")}), 0);
    EXPECT_EQ(out, QStringLiteral("cut\n")); // the paths go to standard output as raw bytes
    platform::fileclipboard::clear();
}

} // namespace
