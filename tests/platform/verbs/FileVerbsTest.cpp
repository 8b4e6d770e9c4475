// What the verbs do on disk: paste, delete, link, restore, empty, open.
#include "platform/changes/ShellChangeEvents.h"
#include "platform/fileops/FileNames.h"
#include "platform/verbs/RootEdge.h"
#include "tests/platform/verbs/VerbsFixture.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StartedProcesses.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;

// Runs verbs through a real menu and then looks at the tree, the clipboard, the messages shown and
// the changes announced. The helpers take paths relative to the temporary tree.
class FileVerbsTest : public VerbsTest {
protected:
    // Gives every test a file, a nested folder with a file at its bottom, and an empty target
    // folder, so recursive copies and deletes can be told from shallow ones.
    FileVerbsTest()
    {
        world.tree.folder(QStringLiteral("vol/dest"));
        world.tree.file(QStringLiteral("vol/sub/a.txt"), "a");
        world.tree.folder(QStringLiteral("vol/sub/folder/deep"));
        world.tree.file(QStringLiteral("vol/sub/folder/deep/x"), "x");
    }
    // The clipboard belongs to the whole application and outlives the fixture. Without this, paths
    // from one test's tree would still be there in the next test.
    ~FileVerbsTest() override { fileclipboard::clear(); }

    // Builds a new menu for each call, so it reflects the disk as it is now. Names that make no
    // menu give E_FAIL; S_OK therefore means both that the verb was offered and that it worked.
    HRESULT run(const QString& folder, const QStringList& names, const QString& verb)
    {
        const auto menu = menuFor(folder, names);
        return menu ? menu->invokeCommand(verb) : E_FAIL;
    }
    // Paste is a command of the target folder, so the path is split into parent and name:
    // "vol/sub/folder" becomes the object "folder" in "vol/sub". The path needs at least one
    // slash.
    HRESULT pasteInto(const QString& folder)
    {
        const qsizetype slash = folder.lastIndexOf(u'/');
        return run(folder.left(slash), {folder.mid(slash + 1)}, QStringLiteral("paste"));
    }
    // Hidden and System also bring in dot files and broken links, so anything left behind by
    // mistake shows up. Sorting by name lets tests compare whole lists.
    QStringList names(const QString& folder) const
    {
        return QDir(world.tree.path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
    }
    QStringList trashedNames() const { return names(QStringLiteral("home/.local/share/Trash/files")); }
};

TEST_F(FileVerbsTest, CopyThenPasteCopiesAndAnnouncesKeepingTheClipboard)
{
    // The menu is made for "a.txt" and "folder" together, so one copy puts both on the clipboard.
    ASSERT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt"), QStringLiteral("folder")}, QStringLiteral("copy")), S_OK);
    const filemime::Contents clip = fileclipboard::contents();
    EXPECT_FALSE(clip.cut);
    EXPECT_EQ(clip.localPaths.size(), 2);

    ASSERT_EQ(pasteInto(QStringLiteral("vol/dest")), S_OK);
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/a.txt")));
    // Looks at the deepest file to prove that the whole folder was copied and not just its top.
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/folder/deep/x")));
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/a.txt")));
    // Files and folders are announced by different events, each with the new path and not the
    // source.
    EXPECT_TRUE(announced(SHCNE_CREATE, QStringLiteral("vol/dest/a.txt")));
    EXPECT_TRUE(announced(SHCNE_MKDIR, QStringLiteral("vol/dest/folder")));
    EXPECT_TRUE(fileclipboard::contents().hasFiles()); // a copy can be pasted again
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FileVerbsTest, CutThenPasteMovesAndEmptiesTheClipboard)
{
    // Cutting only marks the objects on the clipboard; the move waits for the paste.
    ASSERT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt"), QStringLiteral("folder")}, QStringLiteral("cut")), S_OK);
    EXPECT_TRUE(fileclipboard::contents().cut);
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/a.txt"))); // cutting alone moves nothing

    ASSERT_EQ(pasteInto(QStringLiteral("vol/dest")), S_OK);
    EXPECT_FALSE(exists(QStringLiteral("vol/sub/a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/sub/folder")));
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/folder/deep/x")));
    // A move may be announced at the old place as a deletion or as a rename, so the mask names
    // both.
    EXPECT_TRUE(announced(SHCNE_DELETE | SHCNE_RENAMEITEM, QStringLiteral("vol/sub/a.txt")));
    // After the move the old paths lead nowhere, so the clipboard gives them up, unlike after a
    // copy.
    EXPECT_FALSE(fileclipboard::contents().hasFiles());
}

TEST_F(FileVerbsTest, PastingAFolderIntoItselfIsRefusedWithAMessage)
{
    // The first target is the folder itself, the second lies one level inside it. Comparing the
    // two paths for equality would catch only the first.
    for (const QString& target : {QStringLiteral("vol/sub/folder"), QStringLiteral("vol/sub/folder/deep")}) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        for (const bool cut : {false, true}) {
            // Puts the path on the clipboard directly, so copying and cutting differ in one flag
            // only.
            fileclipboard::put({world.bytes(QStringLiteral("vol/sub/folder"))}, cut);
            EXPECT_TRUE(FAILED(pasteInto(target)));
            // Messages are cleared for each target and not for each attempt: copying leaves one,
            // and cutting then makes it two.
            ASSERT_EQ(messages.size(), cut ? 2 : 1);
            EXPECT_TRUE(messages.last().contains(QStringLiteral("«folder»")));
        }
    }
    // Both folders hold exactly what they held before, so the refusal comes before anything is
    // created, not after a partial copy.
    EXPECT_EQ(names(QStringLiteral("vol/sub/folder")), QStringList{QStringLiteral("deep")});
    EXPECT_EQ(names(QStringLiteral("vol/sub/folder/deep")), QStringList{QStringLiteral("x")});
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileVerbsTest, OnlyExistingLocalFilesArePastedAndTheRestIsNamedOnce)
{
    QMimeData* data = new QMimeData; // the clipboard takes it
    // The list is written by hand to mix three kinds of entry: a web address, a local file that
    // does not exist and one that does. Lines end in CR LF, as the format asks.
    data->setData(QStringLiteral("text/uri-list"),
                  "https://example.org/remote.bin\r\n" + filemime::uriFromPath(world.bytes(QStringLiteral("vol/sub/gone.txt")))
                      + "\r\n" + filemime::uriFromPath(world.bytes(QStringLiteral("vol/sub/a.txt"))) + "\r\n");
    QGuiApplication::clipboard()->setMimeData(data);
    // One usable file is enough for success; the others are reported but do not stop it.
    ASSERT_EQ(pasteInto(QStringLiteral("vol/dest")), S_OK);
    EXPECT_EQ(names(QStringLiteral("vol/dest")), QStringList{QStringLiteral("a.txt")});
    // Both skipped names stand in a single message, so a long list does not bring up one box after
    // another.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("remote.bin")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("gone.txt")));

    // Nothing usable at all: the paste fails and nothing changes.
    messages.clear();
    changes.clear();
    // Plain text that happens to look like a path is not taken as a file to paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("/etc/passwd"));
    EXPECT_TRUE(FAILED(pasteInto(QStringLiteral("vol/dest"))));
    fileclipboard::put({world.bytes(QStringLiteral("vol/sub/never"))}, false);
    EXPECT_TRUE(FAILED(pasteInto(QStringLiteral("vol/dest"))));
    // One message in total for the two failed pastes.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(names(QStringLiteral("vol/dest")), QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileVerbsTest, PastingBackWhereTheObjectsAreCutMovesNothingWhileCopiesGetNewNames)
{
    // The target is the folder the file is already in. Moving it there is a success with nothing
    // to do: no message, no event and no new name.
    fileclipboard::put({world.bytes(QStringLiteral("vol/sub/a.txt"))}, true);
    EXPECT_EQ(pasteInto(QStringLiteral("vol/sub")), S_OK);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(fileclipboard::contents().cut); // still there to be pasted elsewhere

    // A copy has to stand beside its source, so it needs a free name. The first paste gives "a —
    // копия.txt"; the second finds that taken and adds a number before the extension.
    fileclipboard::put({world.bytes(QStringLiteral("vol/sub/a.txt"))}, false);
    EXPECT_EQ(pasteInto(QStringLiteral("vol/sub")), S_OK);
    EXPECT_EQ(pasteInto(QStringLiteral("vol/sub")), S_OK);
    EXPECT_TRUE(names(QStringLiteral("vol/sub")).contains(QStringLiteral("a — копия.txt")));
    EXPECT_TRUE(names(QStringLiteral("vol/sub")).contains(QStringLiteral("a — копия (2).txt")));
}

TEST_F(FileVerbsTest, DeleteAsksThenMovesToTheTrash)
{
    world.tree.file(QStringLiteral("vol/sub/b.txt"), "b");
    // A refusal makes the verb fail, so a caller can tell it from a completed delete.
    answerYes = false;
    EXPECT_TRUE(FAILED(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("delete"))));
    // The question names a single object, while for several it gives their count.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Переместить «a.txt» в корзину?")});
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/a.txt")));
    EXPECT_TRUE(changes.empty());

    answerYes = true;
    messages.clear();
    const QStringList three = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("folder")};
    // One question covers all three objects, and the answer holds for all of them.
    EXPECT_EQ(run(QStringLiteral("vol/sub"), three, QStringLiteral("delete")), S_OK);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Переместить эти объекты (3) в корзину?")});
    for (const QString& name : three) {
        EXPECT_FALSE(exists(QStringLiteral("vol/sub/") + name));
        EXPECT_TRUE(trashedNames().contains(name));
    }
    // Each object is announced at the place it left, with a separate event for folders.
    EXPECT_TRUE(announced(SHCNE_DELETE, QStringLiteral("vol/sub/a.txt")));
    EXPECT_TRUE(announced(SHCNE_RMDIR, QStringLiteral("vol/sub/folder")));
}

TEST_F(FileVerbsTest, TrashItemsAreRestoredOrDeletedForGoodAfterAsking)
{
    // Two items in the Trash: one trashed here, one that was there before.
    ASSERT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("delete")), S_OK);
    // The folder is opened after the delete, so its listing includes the new item.
    const auto trash = virtualFolder(QStringLiteral("trash:///"));
    std::vector<IdListPtr> items = allItems(*trash);
    ASSERT_EQ(items.size(), 2u);
    const IdList* trashedHere = nullptr;
    const IdList* old = nullptr;
    // The order of the listing is not relied on; the items are told apart by their display names.
    // Both pointers lead into the items vector, which has to outlive every use of them below.
    for (const IdListPtr& item : items) {
        QString name;
        trash->getDisplayNameOf(item.get(), SHGDN_NORMAL, name);
        (name == u"a.txt" ? trashedHere : old) = item.get();
    }
    // If both items had the same name, one pointer would stay null and the test would stop here.
    ASSERT_TRUE(trashedHere && old);

    std::unique_ptr<ContextMenu> restore;
    // The Trash itself is the parent folder here, so the menu offers the commands of trashed items
    // and not those of files.
    ASSERT_EQ(ContextMenu::create(trash, std::vector<const IdList*>{trashedHere}, environment, restore), S_OK);
    EXPECT_EQ(restore->invokeCommand(QStringLiteral("undelete")), S_OK);
    EXPECT_TRUE(exists(QStringLiteral("vol/sub/a.txt")));
    // Restoring may be announced as a new object or as a rename, so either is accepted.
    EXPECT_TRUE(announced(SHCNE_CREATE | SHCNE_RENAMEITEM, QStringLiteral("vol/sub/a.txt")));

    messages.clear();
    answerYes = false;
    std::unique_ptr<ContextMenu> forGood;
    ASSERT_EQ(ContextMenu::create(trash, std::vector<const IdList*>{old}, environment, forGood), S_OK);
    // In the Trash "delete" removes for good. Refusing leaves the item alone and the menu usable,
    // so the same menu is asked again below.
    EXPECT_TRUE(FAILED(forGood->invokeCommand(QStringLiteral("delete"))));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("old.txt")));
    answerYes = true;
    EXPECT_EQ(forGood->invokeCommand(QStringLiteral("delete")), S_OK);
    // One question for each of the two attempts; restoring asked nothing, or it would be counted
    // only if messages were not cleared before.
    ASSERT_EQ(messages.size(), 2);
    // Only the start is compared, as more text may follow the question.
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Удалить «old.txt» навсегда?")));
    EXPECT_TRUE(trashedNames().isEmpty());
    // The records must go together with the items. This also covers the restored file, whose
    // record would otherwise be left without an item.
    EXPECT_TRUE(names(QStringLiteral("home/.local/share/Trash/info")).isEmpty());
}

TEST_F(FileVerbsTest, EmptyingTheTrashAsksFirst)
{
    IdListPtr trashItem;
    // "empty" belongs to the Trash as an object on the desktop and not to the items inside it, so
    // the menu is made from the desktop.
    ns->desktop()->parseDisplayName(QStringLiteral("trash:///"), trashItem);
    std::unique_ptr<ContextMenu> menu;
    ASSERT_EQ(ContextMenu::create(ns->desktop(), std::vector<const IdList*>{trashItem.get()}, environment, menu), S_OK);
    answerYes = false;
    // After a refusal the item is still there, and the same menu can run the verb again once the
    // answer is yes.
    EXPECT_TRUE(FAILED(menu->invokeCommand(QStringLiteral("empty"))));
    EXPECT_EQ(trashedNames(), QStringList{QStringLiteral("old.txt")});
    answerYes = true;
    EXPECT_EQ(menu->invokeCommand(QStringLiteral("empty")), S_OK);
    EXPECT_TRUE(trashedNames().isEmpty());
}

TEST_F(FileVerbsTest, LinksAreMadeBesideTheirObjectsWithUniqueNames)
{
    // The same command runs twice on purpose: the second link finds its name taken.
    EXPECT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("link")), S_OK);
    EXPECT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("link")), S_OK);
    const QString first = QStringLiteral("vol/sub/Ярлык для a.txt");
    // The number follows the whole name, after ".txt", while copies carry it before the extension.
    const QString second = QStringLiteral("vol/sub/Ярлык для a.txt (2)");
    // The link has to lead to the object itself; that it merely exists would not be enough.
    EXPECT_EQ(QFileInfo(world.tree.path(first)).symLinkTarget(), world.tree.path(QStringLiteral("vol/sub/a.txt")));
    EXPECT_TRUE(QFileInfo(world.tree.path(second)).isSymLink());
    EXPECT_TRUE(announced(SHCNE_CREATE, first));
}

TEST_F(FileVerbsTest, OpenHandsFilesToTheOpenerButNeverAFolder)
{
    // The opener receives the path of the link and not that of its target, as the expected list
    // shows.
    world.tree.symlink(QStringLiteral("vol/sub/doc-link"), world.tree.path(QStringLiteral("vol/sub/a.txt")));
    EXPECT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt"), QStringLiteral("doc-link")}, QStringLiteral("open")), S_OK);
    EXPECT_EQ(opened, (QList<QByteArray>{world.bytes(QStringLiteral("vol/sub/a.txt")),
                                         world.bytes(QStringLiteral("vol/sub/doc-link"))}));
    opened.clear();
    // A folder fails without a message and without reaching the opener, so the caller has to deal
    // with folders itself.
    EXPECT_TRUE(FAILED(run(QStringLiteral("vol/sub"), {QStringLiteral("folder")}, QStringLiteral("open"))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // A text set here is what the test's opener answers with. The verb must then fail and show
    // that text unchanged, exactly once.
    openMessage = QStringLiteral("Не найдено приложение, чтобы открыть «a.txt».");
    EXPECT_TRUE(FAILED(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("open"))));
    EXPECT_EQ(messages, QStringList{openMessage});
}

TEST_F(FileVerbsTest, NamesThatLookLikeCommandsPassThroughUnharmed)
{
    // Leading dashes, quotes, blanks, command substitutions and separators would all mean
    // something to a shell or to a program's option parser. As names they must reach the target
    // folder unchanged.
    const QStringList hostile = {QStringLiteral("-rf now"), QStringLiteral("a \"b\" 'c'"), QStringLiteral("$(touch x);`id`"),
                                 QStringLiteral("semi;colon &amp")};
    for (const QString& name : hostile)
        world.tree.file(QStringLiteral("vol/sub/") + name, name.toUtf8());
    // 0xE9 followed by "t" is not valid UTF-8, so the path is joined in bytes and does not pass
    // through a QString.
    const QByteArray raw = world.bytes(QStringLiteral("vol/sub")) + "/\xe9t\xe9";
    // If creat fails it returns -1, and closing -1 fails too, so this one check covers both calls.
    ASSERT_EQ(::close(::creat(raw.constData(), 0644)), 0);

    ASSERT_EQ(run(QStringLiteral("vol/sub"), hostile, QStringLiteral("copy")), S_OK);
    // The hostile names come from a real copy. The raw path is added to them directly, since the
    // menu helper takes names as QString.
    fileclipboard::put(fileclipboard::contents().localPaths << raw, false);
    ASSERT_EQ(pasteInto(QStringLiteral("vol/dest")), S_OK);
    for (const QString& name : hostile)
        EXPECT_TRUE(exists(QStringLiteral("vol/dest/") + name)) << name.toStdString();
    struct stat info {};
    // Asks the system with the exact bytes, because a lookup by QString could miss the file.
    EXPECT_EQ(::lstat((world.bytes(QStringLiteral("vol/dest")) + "/\xe9t\xe9").constData(), &info), 0);
    EXPECT_FALSE(exists(QStringLiteral("x")));
    EXPECT_TRUE(messages.isEmpty());
    // The temporary tree cannot remove names that are not UTF-8 itself.
    for (const char* folder : {"vol/sub", "vol/dest"})
        ::unlink((world.bytes(QString::fromLatin1(folder)) + "/\xe9t\xe9").constData());
}

} // namespace

namespace {

using namespace platform;

// With an administrator's root, a shortcut is opened only where it leads
// inside it; what it leads to outside is never handed to a program.
TEST_F(FileVerbsTest, AShortcutLeadingOutsideTheRootIsNotOpened)
{
    // "outside" is a sibling of "vol", which becomes the root below, so the file is real and
    // readable but not inside the root.
    world.tree.file(QStringLiteral("outside/secret.pdf"), "s");
    world.tree.symlink(QStringLiteral("vol/sub/to-secret"), world.tree.path(QStringLiteral("outside/secret.pdf")));
    // From "vol/sub", "../.." is the top of the tree, so this relative link leads to the same file
    // as the absolute one above it.
    world.tree.symlink(QStringLiteral("vol/sub/up-secret"), QStringLiteral("../../outside/secret.pdf"));
    world.tree.symlink(QStringLiteral("vol/sub/to-a"), QStringLiteral("a.txt"));
    world.tree.symlink(QStringLiteral("vol/sub/nowhere"), QStringLiteral("../../outside/gone.pdf"));
    environment.allowedRoot = filenames::resolvedPath(world.bytes(QStringLiteral("vol")));

    // The names cover absolute and relative links leading out, a link that stays inside, a plain
    // file and a broken link. None is both opened and refused.
    const struct {
        const char* name;
        bool opened;
        bool refused; // with the message that names the shortcut
    } cases[] = {
        {"to-secret", false, true},
        {"up-secret", false, true},
        {"to-a", true, false},
        {"a.txt", true, false},
        {"nowhere", true, false}, // leads nowhere: the opener says so and starts nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are cleared for each case; otherwise an earlier open would count for a later
        // name.
        opened.clear();
        messages.clear();
        // The result is left aside: what matters is whether the opener was called and what was
        // shown.
        run(QStringLiteral("vol/sub"), {QString::fromUtf8(c.name)}, QStringLiteral("open"));
        EXPECT_EQ(!opened.isEmpty(), c.opened);
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0);
        if (c.refused && !messages.isEmpty()) {
            // The message names the shortcut the user chose and not the place it leads to.
            EXPECT_EQ(messages.first(), leadsOutsideRootMessage(QString::fromUtf8(c.name)));
        }
    }
}

// Open without an opener of the test's: openPath with the environment's
// rules. A program in the root, which the account running the test could
// have written (it made it), is not started, and the visitor is told; the
// rules carry the root, its pinned file system and the two settings.
TEST_F(FileVerbsTest, OpenFollowsTheRootsRulesForPrograms)
{
    // The script would create this file, so its presence proves that the script ran. It lies
    // beside "vol" and not in it.
    const QByteArray marker = world.bytes(QStringLiteral("ran"));
    world.tree.file(QStringLiteral("vol/sub/game.sh"), "#!/bin/sh\ntouch '" + marker + "'\n");
    // The execute bit makes the script a program to be started; without it, it could count as a
    // document.
    ASSERT_EQ(::chmod(world.bytes(QStringLiteral("vol/sub/game.sh")).constData(), 0755), 0);
    environment.open = nullptr;
    environment.allowedRoot = filenames::resolvedPath(world.bytes(QStringLiteral("vol")));
    // The pin is taken while the right folder stands at the path, as it remembers that folder and
    // not just its name.
    environment.rootPin = RootPin::take(world.bytes(QStringLiteral("vol")));
    environment.documentApps = DocumentApps::fromSetting(QStringLiteral("mousepad.desktop"));
    // The rules are a copy of the settings at this moment. A setting changed later shows only in a
    // new call, which is why openRules is called again below.
    const OpenRules rules = environment.openRules();
    EXPECT_EQ(rules.root, environment.allowedRoot);
    ASSERT_TRUE(rules.rootDevice.has_value());
    EXPECT_EQ(*rules.rootDevice, environment.rootPin.device());
    EXPECT_FALSE(rules.allowVisitorPrograms);
    EXPECT_TRUE(rules.documentApps.restricted());
    // With a root set, applications come from the system only; once the root is cleared, at the
    // end of the test, from the desktop's own sources.
    EXPECT_EQ(rules.applicationSources(), ApplicationSources::System);

    const StartedProcesses started;
    // The check cannot tell whose child it finds. One left by an earlier test would make the later
    // checks say nothing, so the test stops here.
    ASSERT_FALSE(StartedProcesses::anyChild()) << "a child of the test's own is about";
    EXPECT_TRUE(FAILED(run(QStringLiteral("vol/sub"), {QStringLiteral("game.sh")}, QStringLiteral("open"))));
    // The list is compared as a whole, so the refusal is shown once and no second message about a
    // failed start follows it.
    EXPECT_EQ(messages, QStringList{visitorProgramMessage(QStringLiteral("game.sh"))});
    // Nothing was started, now or by a call queued for later.
    ASSERT_TRUE(waitForQueuedMarker());
    EXPECT_FALSE(StartedProcesses::anyChild()) << "a process was started";
    // Looks for the script's effect as well, in case it ran and ended before the check for
    // children.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(marker)));

    // Allowed, the same program starts, and the test sees it start.
    environment.allowVisitorPrograms = true;
    EXPECT_TRUE(environment.openRules().allowVisitorPrograms);
    messages.clear();
    EXPECT_TRUE(SUCCEEDED(run(QStringLiteral("vol/sub"), {QStringLiteral("game.sh")}, QStringLiteral("open"))))
        << messages.join(u'\n').toStdString();
    // The program has not been reaped yet, so it counts as a child even if it has already ended.
    EXPECT_TRUE(StartedProcesses::anyChild());
    // Success only means that the program was started. The script creates its file a little later,
    // so the test waits for it, up to 30 seconds.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(QFile::decodeName(marker)); }, 30000));
    // An ended child stays on the system's list until it is reaped, so each round reaps first and
    // then looks. Waiting for the last one keeps the script from outliving its tree and lets other
    // tests start without children.
    EXPECT_TRUE(waitUntil([] {
        StartedProcesses::reap();
        return !StartedProcesses::anyChild();
    }, 30000));
    environment.allowedRoot.clear();
    environment.rootPin = RootPin();
    // Only the root and its pin were cleared; the other settings stay as they were.
    EXPECT_EQ(environment.openRules().applicationSources(), ApplicationSources::Desktop);
    EXPECT_FALSE(environment.openRules().guardsPrograms());
}

// While another folder stands at the root's path, no verb runs: each says why.
TEST_F(FileVerbsTest, NoVerbRunsWhileTheRootIsNotTheFolderPinned)
{
    const QString root = QStringLiteral("vol");
    environment.allowedRoot = filenames::resolvedPath(world.bytes(root));
    environment.rootPin = RootPin::take(world.bytes(root));
    // Fills the clipboard while the root is still in place. The paste below then has a real file
    // to work with, and only the root can make it fail.
    ASSERT_EQ(run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QStringLiteral("copy")), S_OK);

    // The pinned folder moves away whole and keeps its identity, while its old path becomes free
    // for another one.
    ASSERT_EQ(::rename(world.bytes(root).constData(), world.bytes(QStringLiteral("vol-away")).constData()), 0);
    // The new folder has the same paths and names as the old one. A check by path alone would see
    // no difference, and the verbs would act on the wrong files.
    world.tree.file(QStringLiteral("vol/sub/a.txt"), "decoy");
    world.tree.folder(QStringLiteral("vol/dest"));
    for (const char* verb : {"paste", "delete", "open", "link"}) {
        SCOPED_TRACE(verb);
        messages.clear();
        // Paste acts on the target folder and the other verbs on the file, so they need different
        // helpers.
        const HRESULT result = QLatin1StringView(verb) == QLatin1StringView("paste")
            ? pasteInto(QStringLiteral("vol/dest"))
            : run(QStringLiteral("vol/sub"), {QStringLiteral("a.txt")}, QString::fromLatin1(verb));
        EXPECT_TRUE(FAILED(result));
        // Each verb shows the pin's own message and nothing else. In particular, delete does not
        // ask its question first.
        EXPECT_EQ(messages, QStringList{environment.rootPin.unavailableMessage()});
    }
    EXPECT_TRUE(opened.isEmpty());
    // The single name proves both that the file was not trashed and that no link was made beside
    // it.
    EXPECT_EQ(names(QStringLiteral("vol/sub")), QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(names(QStringLiteral("vol/dest")).isEmpty());

    // The same folder back in its place: verbs run again.
    ASSERT_TRUE(QDir(world.tree.path(root)).removeRecursively());
    ASSERT_EQ(::rename(world.bytes(QStringLiteral("vol-away")).constData(), world.bytes(root).constData()), 0);
    messages.clear();
    // Needs no new copy: the failed paste left the clipboard as it was, and its paths are valid
    // again.
    EXPECT_EQ(pasteInto(QStringLiteral("vol/dest")), S_OK);
    EXPECT_TRUE(exists(QStringLiteral("vol/dest/a.txt")));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
