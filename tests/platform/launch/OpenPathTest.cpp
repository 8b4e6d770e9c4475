// openPath: what is started for each kind of item, and the real starts.
#include "platform/launch/OpenPath.h"
#include "tests/platform/launch/LaunchTestSupport.h"
#include "tests/support/EventLoopWait.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;
using namespace launchtest;

namespace {

// The %1 takes the item's bare file name, not its path, as the test that uses it shows.
const QString kNotExecutable = QStringLiteral("Файл запуска «%1» не помечен как исполняемый, поэтому он не запущен.");

// Gives each test its own folder tree and recorder. A call of openPath with recorder.starter()
// only notes what would be started; the tests at the end leave the starter out, so real processes
// run.
class OpenPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid tree root would be empty, and paths such as root + "/game" would point
        // at the real top of the file system, so the test stops here.
        ASSERT_TRUE(world.tree.isValid());
        // Links are resolved first because openPath reports resolved paths and the tests compare
        // them byte for byte. A temporary folder reached through a link would otherwise fail each
        // comparison of a path.
        root = canonical(QFile::encodeName(world.tree.path()));
        ASSERT_FALSE(root.isEmpty());
        // A real program's bytes are needed: files such as "game" have no extension, so their
        // content and execute bit are what mark them as programs.
        const auto elf = readFile("/bin/true");
        ASSERT_TRUE(elf);
        elfImage = *elf;
    }

    // Makes one level only, so the parent must exist already. The returned path has no trailing
    // slash, which lets tests compare it directly with workingDirectory.
    QByteArray folder(const QByteArray& relative)
    {
        const QByteArray path = root + '/' + relative;
        ::mkdir(path.constData(), 0755);
        return path;
    }

    // The fake application: `viewer.desktop` whose Exec runs `exec`, the
    // default for text/plain (and so for text/x-csrc).
    QString defaultViewer(const QString& exec, const QString& extra = {})
    {
        // The file name is fixed, so a second call in one test replaces the Exec line of the
        // first.
        const QString file = world.application(world.systemApps, "viewer.desktop", exec, extra);
        // This list is in the visitor's own configuration folder, so it counts only when openPath
        // is called without a root in its rules.
        world.text(world.configHome, "mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
        return file;
    }

    XdgWorld world;
    QByteArray root;
    QByteArray elfImage;
    // Setting answer to false makes the starter report a failed start, while requests keeps what
    // was asked for, in order.
    RecordingStarter recorder;
};

// A folder gives started == false with an empty message. The refusals tested below carry a text,
// so the empty one tells the caller that this is no error to show.
TEST_F(OpenPath, AFolderIsNeverHandedToAnotherProgram)
{
    // Something claims folders in every way it can.
    world.application(world.systemApps, "files.desktop", "/bin/true %U", "MimeType=inode/directory;");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\ninode/directory=files.desktop;\n");
    world.text(world.configHome, "mimeapps.list",
               "[Default Applications]\ninode/directory=files.desktop\napplication/octet-stream=files.desktop\n"
               "[Added Associations]\ninode/directory=files.desktop\n");
    const QByteArray dir = folder("Игры");
    // One link straight to the folder and one link to that link: the whole chain has to be
    // followed before the kind of item is decided.
    ASSERT_EQ(::symlink(dir.constData(), (root + "/link").constData()), 0);
    ASSERT_EQ(::symlink("link", (root + "/link-to-link").constData()), 0);
    // A folder with a launcher's name and execute permission: neither may be taken as a sign of a
    // launcher before the item is known to be a folder.
    const QByteArray executableDir = folder("run-me.desktop");
    ::chmod(executableDir.constData(), 0755);

    // The trailing slash and the bare "/" are paths whose last component is empty.
    for (const QByteArray& path : {dir, dir + "/", root + "/link", root + "/link-to-link", executableDir,
                                   QByteArray("/")}) {
        const OpenResult result = openPath(path, recorder.starter());
        EXPECT_FALSE(result.started) << path.constData();
        EXPECT_TRUE(result.message.isEmpty()) << path.constData();
    }
    EXPECT_TRUE(recorder.requests.isEmpty());
}

TEST_F(OpenPath, AProgramStartsDirectlyInItsOwnFolder)
{
    const QByteArray games = folder("games");
    ASSERT_TRUE(writeFile(games + "/game", elfImage, 0755));
    const OpenResult result = openPath(games + "/game", recorder.starter());
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.message.isEmpty());
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].program, games + "/game");
    EXPECT_TRUE(recorder.requests[0].arguments.isEmpty());
    // Programs often look for their data by relative names, so the working folder has to be the
    // program's own and not the caller's.
    EXPECT_EQ(recorder.requests[0].workingDirectory, games);
}

TEST_F(OpenPath, ALinkToAProgramStartsItsTargetInTheTargetsFolder)
{
    const QByteArray games = folder("games");
    const QByteArray desk = folder("desk");
    ASSERT_TRUE(writeFile(games + "/game", elfImage, 0755));
    // The target is relative to desk, so it resolves to games/game under root.
    ASSERT_EQ(::symlink("../games/game", (desk + "/Game").constData()), 0);
    const OpenResult result = openPath(desk + "/Game", recorder.starter());
    EXPECT_TRUE(result.started);
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].program, games + "/game");
    // Had the link's folder been used, this would be desk, where the program's data files are not.
    EXPECT_EQ(recorder.requests[0].workingDirectory, games);
}

TEST_F(OpenPath, AProgramThatCannotStartSaysSo)
{
    ASSERT_TRUE(writeFile(root + "/game", elfImage, 0755));
    // The file itself is a valid program, so the refusal below comes from the starter alone.
    recorder.answer = false;
    const OpenResult result = openPath(root + "/game", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Не удалось запустить программу «game»."));
}

// A launcher opened by itself has no file to pass on, so codes that stand for files have nothing
// to give.
TEST_F(OpenPath, ALauncherRunsItsExecWithoutFieldCodes)
{
    const QByteArray games = folder("games");
    ASSERT_TRUE(writeFile(games + "/Game.desktop",
                          "[Desktop Entry]\nType=Application\nName=Game\n"
                          "Exec=/bin/echo --level \"two words\" %U %i \"100%%\"\n",
                          0755));
    const OpenResult result = openPath(games + "/Game.desktop", recorder.starter());
    EXPECT_TRUE(result.started) << result.message.toStdString();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].program, QByteArray("/bin/echo"));
    // The quoted words stay one argument without their quotes, %U and %i vanish without leaving
    // empty arguments, and "100%%" becomes 100%: three arguments in all.
    EXPECT_EQ(recorder.requests[0].arguments, (QList<QByteArray>{"--level", "two words", "100%"}));
    // With no Path key the launcher's own folder is used.
    EXPECT_EQ(recorder.requests[0].workingDirectory, games);
}

TEST_F(OpenPath, ALauncherHonoursPathAndFindsProgramsThere)
{
    const QByteArray game = folder("the game");
    ASSERT_TRUE(writeFile(game + "/run", "#!/bin/sh\n", 0755));
    const QByteArray desk = folder("desk");
    // The launcher is in desk and the program is not, so "./run" can be found only by starting
    // from the Path folder.
    ASSERT_TRUE(writeFile(desk + "/Game.desktop",
                          "[Desktop Entry]\nType=Application\nName=Game\nExec=./run -x\nPath=" + game + "\n", 0755));
    const OpenResult result = openPath(desk + "/Game.desktop", recorder.starter());
    EXPECT_TRUE(result.started) << result.message.toStdString();
    ASSERT_EQ(recorder.requests.size(), 1);
    // The Path folder and the Exec text are joined as they are, without removing "./", so the
    // expected bytes keep it.
    EXPECT_EQ(recorder.requests[0].program, game + "/./run");
    EXPECT_EQ(recorder.requests[0].arguments, (QList<QByteArray>{"-x"}));
    EXPECT_EQ(recorder.requests[0].workingDirectory, game);
}

TEST_F(OpenPath, ALauncherFindsBareNamesInPath)
{
    const QByteArray bin = folder("bin");
    ASSERT_TRUE(writeFile(bin + "/club-game", "#!/bin/sh\n", 0755));
    // The test's bin folder holds the only club-game, and the search has to use the PATH set here.
    world.environment.set("PATH", bin + ":/usr/bin:/bin");
    ASSERT_TRUE(writeFile(root + "/Game.desktop",
                          "[Desktop Entry]\nType=Application\nName=Game\nExec=club-game --fullscreen\n", 0755));
    const OpenResult result = openPath(root + "/Game.desktop", recorder.starter());
    EXPECT_TRUE(result.started) << result.message.toStdString();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].program, bin + "/club-game");
    // Where the program was found does not matter for the working folder: it is the launcher's
    // folder, root, not bin.
    EXPECT_EQ(recorder.requests[0].workingDirectory, root);
}

TEST_F(OpenPath, ALauncherWithoutExecutePermissionIsNotRun)
{
    // The content is a valid launcher and only the mode, 0644, lacks execute permission, so
    // nothing else can explain the refusal.
    ASSERT_TRUE(writeFile(root + "/Игра.desktop",
                          "[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/true\n", 0644));
    const OpenResult result = openPath(root + "/Игра.desktop", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, kNotExecutable.arg(QStringLiteral("Игра.desktop")));
    EXPECT_TRUE(recorder.requests.isEmpty());
}

TEST_F(OpenPath, LaunchersThatCannotRunSayWhy)
{
    // The body follows a header that all rows share, so each row differs from a working launcher
    // only in the lines given here.
    struct Case {
        const char* name;
        QByteArray body;
        QString message;
    };
    // In the shell row the unquoted ";" makes the whole command invalid; it is not cut down to
    // /bin/true. The quote row never closes its quote. Both get the same text as a missing or
    // empty Exec, while a well-formed command whose program cannot be found is named in its own
    // message.
    const Case cases[] = {
        {"term.desktop", "Exec=/bin/true\nTerminal=true\n",
         QStringLiteral("Файл запуска «term.desktop» запускает программу в терминале, а терминал здесь недоступен.")},
        {"no-exec.desktop", "Comment=nothing to run\n",
         QStringLiteral("В файле запуска «no-exec.desktop» нет правильной команды запуска.")},
        {"empty-exec.desktop", "Exec=\n",
         QStringLiteral("В файле запуска «empty-exec.desktop» нет правильной команды запуска.")},
        {"shell.desktop", "Exec=/bin/true; rm -rf ~\n",
         QStringLiteral("В файле запуска «shell.desktop» нет правильной команды запуска.")},
        {"quote.desktop", "Exec=\"/bin/true\n",
         QStringLiteral("В файле запуска «quote.desktop» нет правильной команды запуска.")},
        {"missing.desktop", "Exec=zavel-no-such-game-7f3a\n",
         QStringLiteral("Программа «zavel-no-such-game-7f3a» из файла запуска «missing.desktop» не найдена.")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(root + '/' + c.name, "[Desktop Entry]\nType=Application\nName=X\n" + c.body, 0755));
        const OpenResult result = openPath(root + '/' + c.name, recorder.starter());
        EXPECT_FALSE(result.started) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
    // Each row was refused before the starter was asked, so the messages come from reading the
    // launcher.
    EXPECT_TRUE(recorder.requests.isEmpty());

    // This launcher is valid and reaches the starter, whose failure gives a text that names the
    // launcher file, unlike the text for a program opened directly.
    ASSERT_TRUE(writeFile(root + "/fails.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n", 0755));
    recorder.answer = false;
    const OpenResult result = openPath(root + "/fails.desktop", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Не удалось запустить программу из файла запуска «fails.desktop»."));
}

TEST_F(OpenPath, ADocumentOpensInTheDefaultApplication)
{
    defaultViewer("/bin/true --view %f");
    const QByteArray docs = folder("docs");
    // The name begins with a dash and holds spaces, quotes, "$" and ";". If a shell or a second
    // round of splitting came between, it would arrive changed or in pieces.
    const QByteArray doc = docs + "/-rf notes $HOME; 'x' \"y\".c";
    ASSERT_TRUE(writeFile(doc, "int x;\n"));
    const OpenResult result = openPath(doc, recorder.starter());
    EXPECT_TRUE(result.started) << result.message.toStdString();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].program, QByteArray("/bin/true"));
    // One argument, absolute (so never read as an option), untouched.
    EXPECT_EQ(recorder.requests[0].arguments, (QList<QByteArray>{"--view", doc}));
    // The viewer entry has no Path key, so the application starts in the document's folder.
    EXPECT_EQ(recorder.requests[0].workingDirectory, docs);
}

// With a root, the desktop's default and the administrator's ids alike come
// from the system's folders: what the visitor's home says is not read.
TEST_F(OpenPath, WithARootADocumentOpensOnlyWithTheSystemsApplications)
{
    // Each entry passes its own first argument, so the recorded request shows which file was read:
    // --system, --visitors or --visitors-copy.
    world.application(world.systemApps, "viewer.desktop", "/bin/true --system %f");
    world.text(world.configDir, "mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
    world.application(world.userApps, "mine.desktop", "/bin/true --visitors %f");
    // The same id as the system's entry. It would be chosen if an allowed id were looked up in the
    // home folder first.
    world.application(world.userApps, "viewer.desktop", "/bin/true --visitors-copy %f");
    world.text(world.configHome, "mimeapps.list", "[Default Applications]\ntext/plain=mine.desktop\n");
    const QByteArray doc = folder("docs") + "/notes.txt";
    ASSERT_TRUE(writeFile(doc, "hello\n"));

    // Without rules the home folder's default wins, which gives --visitors in the first request.
    ASSERT_TRUE(openPath(doc, recorder.starter()).started);
    OpenRules rules;
    // The root alone switches the lookup to the system's folders; documentApps is still at its
    // default here.
    rules.root = root;
    ASSERT_TRUE(openPath(doc, recorder.starter(), rules).started);
    // Now the id is named by the administrator, and it must lead to the system's viewer.desktop,
    // not to the home's copy.
    rules.documentApps = DocumentApps::fromSetting(QStringLiteral("viewer.desktop"));
    ASSERT_TRUE(openPath(doc, recorder.starter(), rules).started);
    ASSERT_EQ(recorder.requests.size(), 3);
    EXPECT_EQ(recorder.requests[0].arguments.first(), QByteArray("--visitors"));
    EXPECT_EQ(recorder.requests[1].arguments.first(), QByteArray("--system"));
    EXPECT_EQ(recorder.requests[2].arguments.first(), QByteArray("--system"));

    // An id only the home has allows nothing with a root.
    rules.documentApps = DocumentApps::fromSetting(QStringLiteral("mine.desktop"));
    const OpenResult refused = openPath(doc, recorder.starter(), rules);
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.message, QStringLiteral("Документ «notes.txt» не открыт: администратор не разрешил программу "
                                              "для файлов этого типа."));
    // Still three: the refused document caused no request, not even for the system's default
    // application.
    EXPECT_EQ(recorder.requests.size(), 3);
}

TEST_F(OpenPath, UrlFieldCodesGetAFileUrlAndNoCodeAppendsThePath)
{
    // In a URL a bare "#" would begin a fragment and cut the name to "my notes ", so this name
    // shows whether the path is encoded.
    const QByteArray doc = root + "/my notes #1.txt";
    ASSERT_TRUE(writeFile(doc, "hello\n"));
    defaultViewer("/bin/true %U");
    ASSERT_TRUE(openPath(doc, recorder.starter()).started);
    // Replaces the viewer's entry between the two opens. This Exec has no field code, so the path
    // has to be added at the end.
    defaultViewer("/bin/true --new-window", "Path=/tmp");
    ASSERT_TRUE(openPath(doc, recorder.starter()).started);
    ASSERT_EQ(recorder.requests.size(), 2);
    const QByteArray url = QUrl::fromLocalFile(QFile::decodeName(doc)).toEncoded();
    EXPECT_EQ(recorder.requests[0].arguments, (QList<QByteArray>{url}));
    // Checks the expected value itself: the URL has to lead back to the same file, "#" and spaces
    // included.
    EXPECT_EQ(QUrl::fromEncoded(url).toLocalFile(), QFile::decodeName(doc));
    EXPECT_EQ(recorder.requests[1].arguments, (QList<QByteArray>{"--new-window", doc}));
    // A Path key in the application's entry takes precedence over the document's folder.
    EXPECT_EQ(recorder.requests[1].workingDirectory, QByteArray("/tmp"));
}

TEST_F(OpenPath, ALinkToADocumentOpensItsTarget)
{
    defaultViewer("/bin/true %f");
    const QByteArray docs = folder("docs");
    ASSERT_TRUE(writeFile(docs + "/notes.txt", "hello\n"));
    ASSERT_EQ(::symlink("docs/notes.txt", (root + "/Notes").constData()), 0);
    ASSERT_TRUE(openPath(root + "/Notes", recorder.starter()).started);
    ASSERT_EQ(recorder.requests.size(), 1);
    // The application gets the target's path and starts in the target's folder, so the link's own
    // name and place leave no trace in the request.
    EXPECT_EQ(recorder.requests[0].arguments, (QList<QByteArray>{docs + "/notes.txt"}));
    EXPECT_EQ(recorder.requests[0].workingDirectory, docs);
}

TEST_F(OpenPath, NothingToOpenADocumentWith)
{
    // defaultViewer is not called in this test, so no application has been set up for the file.
    ASSERT_TRUE(writeFile(root + "/рисунок.png", "\x89PNG\r\n\x1a\n"));
    const OpenResult result = openPath(root + "/рисунок.png", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Не найдено приложение, чтобы открыть «рисунок.png»."));

    // An executable without a "#!" line is a document too, never run.
    ASSERT_TRUE(writeFile(root + "/run.sh", "echo hi\n", 0755));
    // The execute bit alone does not make a program. The message is the one for documents, which
    // shows that the file took that path.
    EXPECT_EQ(openPath(root + "/run.sh", recorder.starter()).message,
              QStringLiteral("Не найдено приложение, чтобы открыть «run.sh»."));
    EXPECT_TRUE(recorder.requests.isEmpty());
}

TEST_F(OpenPath, AnApplicationThatCannotStartSaysSo)
{
    defaultViewer("/bin/true %f");
    ASSERT_TRUE(writeFile(root + "/a.txt", "hello\n"));
    recorder.answer = false;
    const OpenResult result = openPath(root + "/a.txt", recorder.starter());
    EXPECT_FALSE(result.started);
    // The text names both the application's entry and the document, since either could be the
    // cause.
    EXPECT_EQ(result.message, QStringLiteral("Не удалось запустить приложение «viewer.desktop», чтобы открыть «a.txt»."));
}

TEST_F(OpenPath, DanglingLinksAndMissingItems)
{
    // The target never existed. The link itself can still be found, which is why its message
    // differs from that of a missing item below.
    ASSERT_EQ(::symlink("gone.exe", (root + "/Ярлык игры").constData()), 0);
    OpenResult result = openPath(root + "/Ярлык игры", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Ярлык «Ярлык игры» указывает на объект, которого больше нет."));

    // Nothing exists under this name, not even a link.
    result = openPath(root + "/never-was", recorder.starter());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Объекта «never-was» больше нет."));
    EXPECT_TRUE(recorder.requests.isEmpty());
}

// ---- real starts ------------------------------------------------------

TEST_F(OpenPath, RealStartOfAScriptWithAHostileName)
{
    // Folder and script both have names full of shell syntax: each must reach the new process as
    // plain bytes.
    const QByteArray games = folder("games $HOME; `id` 'q' \"dq\"");
    const QByteArray record = root + "/record";
    const QByteArray script = games + "/-run it's \"x\" $PATH; rm -rf ~ & |.sh";
    ASSERT_TRUE(writeFile(script, recordingScript(record), 0755));

    // No starter is passed, so a real process is started.
    const OpenResult result = openPath(script);
    ASSERT_TRUE(result.started) << result.message.toStdString();
    // The script runs on its own after openPath returns, so its record may not be there yet and
    // has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QFile::decodeName(record)); }));
    // An unreadable record becomes an empty array, so the size check below fails instead of an
    // empty optional being read.
    const QList<QByteArray> seen = splitRecord(readFile(record).value_or(QByteArray()));
    ASSERT_EQ(seen.size(), 2); // argv[0] and the working folder: no arguments
    EXPECT_EQ(seen[0], script);
    EXPECT_EQ(seen[1], games);
}

TEST_F(OpenPath, RealStartOfAProgramWithANonUtf8Name)
{
    const QByteArray games = folder("caf\xe9 games");
    const QByteArray record = root + "/record";
    // The bytes 0xff and 0xfe never occur in UTF-8. A trip through QString would replace them and
    // name a file that does not exist.
    const QByteArray script = games + "/-\xff\xfe game";
    ASSERT_TRUE(writeFile(script, recordingScript(record), 0755));

    const OpenResult result = openPath(script);
    ASSERT_TRUE(result.started) << result.message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QFile::decodeName(record)); }));
    const QList<QByteArray> seen = splitRecord(readFile(record).value_or(QByteArray()));
    ASSERT_EQ(seen.size(), 2);
    // Compared as raw bytes, since decoding both sides could hide a replaced byte.
    EXPECT_EQ(seen[0], script);
    EXPECT_EQ(seen[1], games);
}

TEST_F(OpenPath, RealDocumentWithANonUtf8NameReachesTheApplicationIntact)
{
    const QByteArray apps = folder("fake apps");
    const QByteArray record = root + "/record";
    ASSERT_TRUE(writeFile(apps + "/fake viewer", recordingScript(record), 0755));
    // The application's path contains spaces, so it is quoted in Exec; without the quotes it would
    // split into several words.
    defaultViewer(QString::fromUtf8("\"" + apps + "/fake viewer\" --flag %f"));
    const QByteArray docs = folder("docs");
    const QByteArray doc = docs + "/-caf\xe9 $x; `y` 'z' \xff.txt";
    ASSERT_TRUE(writeFile(doc, "hello\n"));

    const OpenResult result = openPath(doc);
    ASSERT_TRUE(result.started) << result.message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QFile::decodeName(record)); }));
    const QList<QByteArray> seen = splitRecord(readFile(record).value_or(QByteArray()));
    // Four entries: the program, --flag, the document as one argument, and the working folder.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], apps + "/fake viewer");
    EXPECT_EQ(seen[1], QByteArray("--flag"));
    EXPECT_EQ(seen[2], doc);
    EXPECT_EQ(seen[3], docs);
}

TEST_F(OpenPath, RealDocumentWithAUtf8HostileName)
{
    const QByteArray apps = folder("apps");
    const QByteArray record = root + "/record";
    ASSERT_TRUE(writeFile(apps + "/viewer", recordingScript(record), 0755));
    // Two codes in one line, so the same document must arrive both as a URL and as a plain path.
    defaultViewer(QString::fromUtf8(apps + "/viewer %u --then %f"));
    const QByteArray doc = root + "/-Отчёт \"итог\" $(id); 100%.txt";
    ASSERT_TRUE(writeFile(doc, "hello\n"));

    const OpenResult result = openPath(doc);
    ASSERT_TRUE(result.started) << result.message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QFile::decodeName(record)); }));
    const QList<QByteArray> seen = splitRecord(readFile(record).value_or(QByteArray()));
    // Five entries: the program, the URL, --then, the path and the working folder.
    ASSERT_EQ(seen.size(), 5);
    // The URL is decoded before comparing, so the test does not depend on which characters were
    // percent-encoded.
    EXPECT_EQ(QUrl::fromEncoded(seen[1]).toLocalFile(), QString::fromUtf8(doc));
    EXPECT_EQ(seen[2], QByteArray("--then"));
    EXPECT_EQ(seen[3], doc);
    EXPECT_EQ(seen[4], root);
}

TEST_F(OpenPath, RealStartThatFailsSaysSo)
{
    // A "#!" line naming an interpreter that does not exist.
    ASSERT_TRUE(writeFile(root + "/old game", "#!/zavel/no/such/interpreter\n", 0755));
    // The file exists and is executable, so the failure shows up only when the system tries to run
    // it. It still has to come back to the caller instead of being lost in the detached process.
    OpenResult result = openPath(root + "/old game");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, QStringLiteral("Не удалось запустить программу «old game»."));

    // The same through the raw-bytes starter.
    ASSERT_TRUE(writeFile(root + "/old \xff game", "#!/zavel/no/such/interpreter\n", 0755));
    result = openPath(root + "/old \xff game");
    EXPECT_FALSE(result.started);
    // The message has to be text, so the byte 0xff appears as the replacement character U+FFFD;
    // the path used for the start keeps the byte.
    EXPECT_EQ(result.message, QStringLiteral("Не удалось запустить программу «old \uFFFD game»."));
}

// A detached start must still report that the program could not be run or its folder not entered,
// because openPath builds its error messages on this answer.
TEST(ProcessStart, RawStarterReportsFailures)
{
    EXPECT_FALSE(startDetachedRaw({"/zavel/no/such/program", {}, "/"}));
    EXPECT_FALSE(startDetachedRaw({"/bin/true", {}, "/zavel/no/such/folder"}));
    // A folder exists and has execute permission, yet it cannot be run as a program.
    EXPECT_FALSE(startDetachedRaw({"/bin", {}, "/"}));
    EXPECT_FALSE(startDetachedRaw({{}, {}, "/"}));
    // Program arguments end at the first zero byte, so this one would arrive as "a"; the start is
    // refused instead. The length 3 is needed because the array would otherwise also stop at that
    // byte.
    EXPECT_FALSE(startDetached({"/bin/true", {QByteArray("a\0b", 3)}, "/"}));
    // The raw starter passes on an argument that is not valid UTF-8.
    EXPECT_TRUE(startDetachedRaw({"/bin/true", {"\xff"}, "/"}));
    EXPECT_TRUE(startDetached({"/bin/true", {"x"}, "/"}));
}

// Tells which names can pass through QString and come back with the same bytes; the others need
// the raw starter.
TEST(ProcessStart, NamesThatSurviveQString)
{
    EXPECT_TRUE(survivesQString("/tmp/Игры/a b"));
    // In UTF-8 the byte 0xe9 opens a three-byte sequence, but here the name ends right after it,
    // so it decodes to a replacement character and does not come back.
    EXPECT_FALSE(survivesQString("/tmp/caf\xe9"));
    EXPECT_FALSE(survivesQString("\xff"));
}

} // namespace
