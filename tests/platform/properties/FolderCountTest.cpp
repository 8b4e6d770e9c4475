// Folder sizes counted on the worker thread: totals, links never followed,
// several objects, unreadable folders, and windows that go mid-count.
#include "tests/platform/properties/PropertiesFixture.h"

#include "platform/properties/FolderSizeCounter.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace properties_test;
using platform::FolderSizeCounter;
using platform::FolderTotals;

namespace {

// Creates `folders` × `perFolder` empty files in nested folders below `root`.
void makeLargeTree(const QByteArray& root, int folders, int perFolder)
{
    for (int f = 0; f < folders; ++f) {
        // Spreads the folders over ten groups, so folder 37 is group7/f37. A failed ASSERT leaves
        // only this helper, not the calling test.
        const QByteArray folder = root + "/group" + QByteArray::number(f % 10) + "/f" + QByteArray::number(f);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        for (int i = 0; i < perFolder; ++i)
            ASSERT_TRUE(writeBytes(folder + "/file" + QByteArray::number(i), {}));
    }
}

} // namespace

// Links count as files whose size is the length of their target text, so four real files, one with
// a name that is not valid UTF-8, and three links make 7. The folders are data, deeper and empty;
// game itself is not counted.
TEST_F(PropertiesTest, AFolderIsCountedWithoutFollowingLinks)
{
    tree.file(QStringLiteral("big.bin"), QByteArray(3 * 1024 * 1024, 'b')); // outside the counted folder
    tree.file(QStringLiteral("game/a.txt"), QByteArray(100, 'a'));
    tree.file(QStringLiteral("game/data/b.bin"), QByteArray(200, 'b'));
    tree.file(QStringLiteral("game/data/deeper/c.dat"), QByteArray(300, 'c'));
    tree.folder(QStringLiteral("game/empty"));
    ASSERT_TRUE(writeBytes(bytes(QStringLiteral("game")) + "/\xff\xfe.bin", QByteArray(50, 'n')));
    tree.symlink(QStringLiteral("game/big-link"), QStringLiteral("../big.bin"));      // 10 bytes as itself
    tree.symlink(QStringLiteral("game/data/up"), QStringLiteral(".."));              // a loop if followed: 2 bytes
    tree.symlink(QStringLiteral("game/data/deeper/self"), QStringLiteral("self"));   // loops on itself: 4 bytes

    PropertiesSubject folder = subject(Kind::Folder, QStringLiteral("game"));
    PropertiesDialog* dialog = show({folder});
    QSignalSpy finished(dialog, &PropertiesDialog::countingFinished);
    EXPECT_TRUE(dialog->isCounting());
    EXPECT_TRUE(dialog->fieldText(QStringLiteral("Размер:")).startsWith(QStringLiteral("Подсчёт…")));

    ASSERT_TRUE(countDone(dialog));
    EXPECT_EQ(finished.count(), 1);
    // 100 + 200 + 300 + 50 bytes of files and 10 + 2 + 4 of the links themselves.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Размер:")), QStringLiteral("666 байт, файлов: 7, папок: 3"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Тип:")), QStringLiteral("Папка"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Права:")).size(), 9);
}

TEST_F(PropertiesTest, SeveralObjectsShowTheirCountAndOneTotal)
{
    tree.file(QStringLiteral("games/a.sav"), QByteArray(100, 'a'));
    tree.file(QStringLiteral("games/b.sav"), QByteArray(2000, 'b'));
    tree.file(QStringLiteral("games/mods/x.pak"), QByteArray(10, 'x'));
    tree.file(QStringLiteral("games/mods/more/y.pak"), QByteArray(20, 'y'));
    QList<PropertiesSubject> chosen;
    for (const char* name : {"a.sav", "b.sav", "mods"}) {
        PropertiesSubject s = subject(qstrcmp(name, "mods") == 0 ? Kind::Folder : Kind::File,
                                      QStringLiteral("games/") + QLatin1String(name));
        s.location = QStringLiteral("Игры");
        s.typeName = qstrcmp(name, "mods") == 0 ? QStringLiteral("Папка") : QStringLiteral("Сохранение");
        chosen << s;
    }

    PropertiesDialog* dialog = show(chosen);

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Свойства"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Объектов:")), QStringLiteral("3"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Тип:")), QStringLiteral("Разные типы"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Расположение:")), QStringLiteral("Игры"));
    // The bytes are 100 + 2000 + 10 + 20 = 2130, about 2.08 KB at 1024 bytes each, shown as 2,1.
    // The files are a.sav, b.sav, x.pak and y.pak, the folders mods and more. The group separator
    // depends on the locale, so the expected text takes it from there.
    ASSERT_TRUE(countDone(dialog));
    // The chosen files and folder count themselves; the folder adds what it holds.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Размер:")),
              QStringLiteral("2") + QLocale().groupSeparator() + QStringLiteral("130 байт (2,1 КБ), файлов: 4, папок: 2"));

    QList<PropertiesSubject> filesOnly = chosen.mid(0, 2);
    PropertiesDialog* files = show(filesOnly);
    EXPECT_FALSE(files->isCounting()); // nothing to count on the thread
    EXPECT_EQ(files->fieldText(QStringLiteral("Тип:")), QStringLiteral("Сохранение"));
    EXPECT_TRUE(files->fieldText(QStringLiteral("Размер:")).endsWith(QStringLiteral("файлов: 2, папок: 0")));
}

// Both ways of losing the window must end in its destruction while a count is running; the large
// tree keeps the count going long enough.
TEST_F(PropertiesTest, AWindowThatGoesMidCountStopsItsCountCleanly)
{
    makeLargeTree(bytes(QStringLiteral("big")), 200, 100); // 20,000 files
    enum class Ending { CloseButton, OwnerDestroyed };
    for (const Ending ending : {Ending::CloseButton, Ending::OwnerDestroyed}) {
        // The OwnerDestroyed round leaves no owner behind, so one is made for any round that finds
        // none.
        if (!owner)
            owner = std::make_unique<QWidget>();
        QPointer<PropertiesDialog> dialog = show({subject(Kind::Folder, QStringLiteral("big"))});
        ASSERT_TRUE(dialog->isCounting());
        if (ending == Ending::CloseButton)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        else
            owner.reset(); // destroys the window with its count under way
        // The window may go only once events are handled, so this waits instead of checking at
        // once. A failure prints 0 for the close button and 1 for the owner.
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << int(ending);
    }
}

TEST(FolderSizeCounter, CountsEveryFolderGivenAndReportsTheEndOnItsThread)
{
    TempTree tree;
    tree.file(QStringLiteral("one/a"), "12345");
    tree.file(QStringLiteral("two/sub/b"), "123");
    // Atomic because the callback may run on the counter's thread. It is declared before the
    // counter and so outlives it.
    std::atomic<int> endings {0};
    FolderSizeCounter counter({QFile::encodeName(tree.path(QStringLiteral("one"))),
                               QFile::encodeName(tree.path(QStringLiteral("two"))) + "/"},
                              [&endings] { ++endings; });
    ASSERT_TRUE(waitUntil([&] { return counter.isFinished(); }));
    const FolderTotals totals = counter.totals();
    // 5 + 3 bytes from a and b. Only sub counts as a folder, since the folders given are left out;
    // the slash after two changes nothing.
    EXPECT_EQ(totals.bytes, 8u);
    EXPECT_EQ(totals.files, 2u);
    EXPECT_EQ(totals.folders, 1u);
    EXPECT_FALSE(totals.someUnreadable);
    // The end must have been reported once by the time isFinished() turns true, as nothing waits
    // in between.
    EXPECT_EQ(endings.load(), 1);
}

TEST(FolderSizeCounter, ALinkGivenAsTheFolderIsNotEntered)
{
    TempTree tree;
    tree.file(QStringLiteral("real/a"), "12345");
    tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("real")));
    // The slash matters: an ordinary lookup of link/ goes through the link to real. The counter
    // must still count nothing and mark the totals as incomplete, not add the 5 bytes of real/a.
    FolderSizeCounter counter({QFile::encodeName(tree.path(QStringLiteral("link"))) + "/"});
    ASSERT_TRUE(waitUntil([&] { return counter.isFinished(); }));
    EXPECT_EQ(counter.totals().files, 0u);
    EXPECT_TRUE(counter.totals().someUnreadable);
}

TEST_F(PropertiesTest, UnreadableFoldersAreSkippedAndNotedAsAnOrdinaryUser)
{
    // Runs this same test again as an ordinary user, so the string must match the suite and test
    // names; 0 means that run passed.
    if (runningAsRoot()) {
        // Root reads every folder; the check needs an ordinary user's view.
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("PropertiesTest.UnreadableFoldersAreSkippedAndNotedAsAnOrdinaryUser")), 0);
        return;
    }
    tree.file(QStringLiteral("club/open/a"), QByteArray(10, 'a'));
    tree.file(QStringLiteral("club/locked/secret"), QByteArray(20, 's'));
    tree.file(QStringLiteral("club/listable/hidden"), QByteArray(40, 'h'));
    const QByteArray locked = bytes(QStringLiteral("club/locked"));
    const QByteArray listable = bytes(QStringLiteral("club/listable"));
    // Mode 0000 denies both listing and entering. Mode 0444 lists the name hidden but denies
    // access to it, so its 40 bytes cannot be learned.
    ASSERT_EQ(::chmod(locked.constData(), 0000), 0);
    ASSERT_EQ(::chmod(listable.constData(), 0444), 0); // names readable, entries not
    // A destructor restores the modes even when an ASSERT leaves the test early.
    struct Restore {
        QByteArray a, b;
        ~Restore() { ::chmod(a.constData(), 0755); ::chmod(b.constData(), 0755); } // so the tree can be removed
    } restore {locked, listable};

    PropertiesDialog* dialog = show({subject(Kind::Folder, QStringLiteral("club"))});
    ASSERT_TRUE(countDone(dialog));
    // Only the file a is counted, with 10 bytes. The folders are open, locked and listable: the
    // two that cannot be read still count, since their names are visible in club.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Размер:")),
              QStringLiteral("10 байт, файлов: 1, папок: 3; некоторые папки недоступны"));
}
