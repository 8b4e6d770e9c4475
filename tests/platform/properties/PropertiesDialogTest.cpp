// What the properties window shows for one object of each kind, and how
// it lives as a window of its owner.
#include "tests/platform/properties/PropertiesFixture.h"

#include "platform/trash/TrashInfo.h"
#include "platform/volumes/MountTable.h"

#include <QDateTime>
#include <QPushButton>
#include <QTest>

#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>

using namespace properties_test;

namespace {

// Opens the properties window on files, links, a mount and a trash entry prepared in a temporary
// tree, then compares its rows, looked up by their Russian captions, with the expected texts. A
// test sets up the object first, describes it in a PropertiesSubject and passes that to show; the
// rows are read straight after the call, with no wait. Expected values that depend on the machine,
// such as the user, the group and the mount, are asked from the system. The last test follows the
// window itself, from opening to its deletion by a click or with its owner.
void setModified(const QByteArray& path, const QDateTime& local)
{
    // Entry 0 is the access time and entry 1 the modification time. The local time is converted to
    // seconds since the epoch, so 14:07 set here reads as 14:07 in whatever time zone the test
    // runs.
    const timespec times[2] = {{local.toSecsSinceEpoch(), 0}, {local.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Uses the effective user, who owns the files the test creates. An id with no entry in the user
// database, as happens in containers, gives the bare number, and the test then expects the dialog
// to show that number too.
QString ownUserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

// Works like ownUserName, for the effective group.
QString ownGroupName()
{
    const group* gr = ::getgrgid(::getegid());
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(::getegid());
}

} // namespace

TEST_F(PropertiesTest, AFileShowsItsNameTypeLocationSizeDateAndPermissions)
{
    tree.file(QStringLiteral("docs/notes.txt"), QByteArray(1536, 'x'));
    const QByteArray path = bytes(QStringLiteral("docs/notes.txt"));
    // Sets the bits explicitly, because the mode a file gets at creation depends on the umask.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    // Comes after the content is written, since writing would move the modification time to now.
    setModified(path, QDateTime(QDate(2024, 3, 5), QTime(14, 7)));

    PropertiesDialog* dialog = show({subject(Kind::File, QStringLiteral("docs/notes.txt"))});

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Свойства: notes.txt"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Имя:")), QStringLiteral("notes.txt"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Тип:")), QStringLiteral("Текстовый документ"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Расположение:")), tree.path(QStringLiteral("docs")));
    // 1536 / 1024 = 1.5, written with a decimal comma in Russian. The thousands separator is asked
    // from the locale because it is a kind of space that is easily mistyped in a literal.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Размер:")),
              QStringLiteral("1") + QLocale().groupSeparator() + QStringLiteral("536 байт (1,5 КБ)"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Изменён:")), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Права:")), QStringLiteral("rw-r-----"));
    // The three digits of 0640 give the words here and in the two rows below: 6 = 4 + 2 is reading
    // and writing, 4 is reading, 0 is no access.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Владелец:")), ownUserName() + QStringLiteral(" (чтение, запись)"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Группа:")), ownGroupName() + QStringLiteral(" (чтение)"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Остальные:")), QStringLiteral("нет доступа"));
    // An absent row reads as an empty string, so this check passes when the caption does not
    // exist.
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Ссылается на:")), QString()); // not a shortcut
    EXPECT_FALSE(dialog->isCounting());
}

TEST_F(PropertiesTest, TheCallersNamesWinAndRawNamesAreDecodedForDisplay)
{
    tree.folder(QStringLiteral("saves"));
    // A lone byte E9 is not valid UTF-8, so the name cannot come from a QString and is joined as
    // bytes. The escape ends at the dot, which is not a hex digit.
    const QByteArray raw = bytes(QStringLiteral("saves")) + "/caf\xe9.sav";
    ASSERT_TRUE(writeBytes(raw, "12345"));

    // Only the path is filled in, which leaves the dialog to derive the name from its last
    // component.
    PropertiesSubject unnamed;
    unnamed.path = raw;
    PropertiesDialog* decoded = show({unnamed});
    EXPECT_EQ(decoded->fieldText(QStringLiteral("Имя:")), QFile::decodeName("caf\xe9.sav"));
    EXPECT_EQ(decoded->fieldText(QStringLiteral("Размер:")), QStringLiteral("5 байт"));

    // A copy with the same path: whatever differs in the second window comes from the three texts
    // set below.
    PropertiesSubject named = unnamed;
    named.displayName = QStringLiteral("Сохранение");
    named.typeName = QStringLiteral("Сохранённая игра");
    named.location = QStringLiteral("Игры");
    PropertiesDialog* given = show({named});
    EXPECT_EQ(given->windowTitle(), QStringLiteral("Свойства: Сохранение"));
    EXPECT_EQ(given->fieldText(QStringLiteral("Тип:")), QStringLiteral("Сохранённая игра"));
    EXPECT_EQ(given->fieldText(QStringLiteral("Расположение:")), QStringLiteral("Игры"));
}

TEST_F(PropertiesTest, AShortcutShowsItsTargetAndWhetherItLeadsNowhere)
{
    tree.file(QStringLiteral("game.exe"), "MZ");
    // A relative target is resolved from the folder of the link, so links/../game.exe reaches the
    // file in the tree's root. The dialog is expected to show the target as stored, not resolved.
    tree.symlink(QStringLiteral("links/good"), QStringLiteral("../game.exe"));
    tree.symlink(QStringLiteral("links/dangling"), QStringLiteral("/nowhere/at/all"));
    // The link names itself. Following it fails although the name exists, so it must be reported
    // just like a missing target.
    tree.symlink(QStringLiteral("links/loop"), QStringLiteral("loop"));
    const struct { const char* name; QString shown; } cases[] = {
        {"good", QStringLiteral("../game.exe")},
        {"dangling", QStringLiteral("/nowhere/at/all — ссылка никуда не ведёт")},
        {"loop", QStringLiteral("loop — ссылка никуда не ведёт")},
    };
    for (const auto& c : cases) {
        PropertiesDialog* dialog = show({subject(Kind::Link, QStringLiteral("links/") + QLatin1String(c.name))});
        EXPECT_EQ(dialog->fieldText(QStringLiteral("Ссылается на:")), c.shown) << c.name;
        EXPECT_FALSE(dialog->fieldText(QStringLiteral("Изменён:")).isEmpty()) << c.name;
        EXPECT_FALSE(dialog->captions().contains(QStringLiteral("Права:"))) << c.name; // a link's bits mean nothing
    }
}

TEST_F(PropertiesTest, AnObjectThatIsGoneSaysSo)
{
    // Nothing was created under this name. The name still comes from the path, and the size row
    // carries the message.
    PropertiesDialog* dialog = show({subject(Kind::File, QStringLiteral("vanished.txt"))});
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Имя:")), QStringLiteral("vanished.txt"));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Размер:")), QStringLiteral("объект не найден"));
}

TEST_F(PropertiesTest, AVolumeShowsItsFileSystemCapacityUsedAndFreeSpace)
{
    // The tree may lie on any file system, so the expected texts are taken from the mount that
    // holds it instead of being fixed.
    const platform::MountTable mounts = platform::MountTable::read();
    const platform::MountEntry* mount = mounts.mountOf(bytes());
    ASSERT_NE(mount, nullptr);
    PropertiesSubject volume;
    volume.kind = Kind::Volume;
    volume.displayName = QStringLiteral("Локальный диск");
    volume.typeName = QStringLiteral("Локальный диск");
    volume.path = mount->mountPoint;

    PropertiesDialog* dialog = show({volume});

    EXPECT_EQ(dialog->fieldText(QStringLiteral("Точка монтирования:")), QFile::decodeName(mount->mountPoint));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Файловая система:")), QString::fromLocal8Bit(mount->fsType));
    // Used and free space can change between two readings, so only the unit is checked, not the
    // amounts.
    for (const char* caption : {"Ёмкость:", "Занято:", "Свободно:"})
        EXPECT_TRUE(dialog->fieldText(QString::fromUtf8(caption)).contains(QStringLiteral("байт"))) << caption;
    EXPECT_FALSE(dialog->isCounting()); // a volume's space comes from the file system, not from a count
}

TEST_F(PropertiesTest, AVirtualObjectShowsOnlyItsNameAndType)
{
    PropertiesSubject computer;
    computer.kind = Kind::Virtual;
    computer.displayName = QStringLiteral("Компьютер");
    computer.typeName = QStringLiteral("Системная папка");

    PropertiesDialog* dialog = show({computer});

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Свойства: Компьютер"));
    // Compares the whole list, so an extra row or a changed order fails as well.
    EXPECT_EQ(dialog->captions(), (QStringList{QStringLiteral("Имя:"), QStringLiteral("Тип:")}));
    EXPECT_EQ(dialog->fieldText(QStringLiteral("Тип:")), QStringLiteral("Системная папка"));
}

TEST_F(PropertiesTest, ATrashedItemShowsItsOriginalPlaceDeletionDateAndSize)
{
    // The trash keeps an item under files and its record under info, with the same name plus
    // .trashinfo. The dialog has to get from the one to the other, as the subject holds no
    // deletion date.
    tree.file(QStringLiteral("Trash/files/report.txt"), QByteArray(30, 'r'));
    tree.file(QStringLiteral("Trash/info/report.txt.trashinfo"),
              platform::formatTrashInfo("/home/guest/Документы/report.txt", QDateTime(QDate(2024, 3, 5), QTime(14, 7))));
    PropertiesSubject trashed = subject(Kind::Trashed, QStringLiteral("Trash/files/report.txt"));
    trashed.displayName = QStringLiteral("report.txt");
    trashed.location = QStringLiteral("/home/guest/Документы");

    PropertiesDialog* fromRecord = show({trashed});
    EXPECT_EQ(fromRecord->fieldText(QStringLiteral("Исходное расположение:")), QStringLiteral("/home/guest/Документы"));
    EXPECT_EQ(fromRecord->fieldText(QStringLiteral("Дата удаления:")), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(fromRecord->fieldText(QStringLiteral("Размер:")), QStringLiteral("30 байт"));
    EXPECT_EQ(fromRecord->fieldText(QStringLiteral("Тип:")), QStringLiteral("Текстовый документ"));

    // With the record still in place, a date given by the caller must win over the one stored
    // there.
    trashed.deletionDate = QStringLiteral("вчера");
    EXPECT_EQ(show({trashed})->fieldText(QStringLiteral("Дата удаления:")), QStringLiteral("вчера"));
}

TEST_F(PropertiesTest, TheWindowIsItsOwnNonModalWindowOwnedByTheOwner)
{
    tree.file(QStringLiteral("a.txt"), "a");
    owner->show();
    // A QPointer turns null when its object is deleted, which lets the checks below see the end of
    // each window without touching freed memory.
    QPointer<PropertiesDialog> first = show({subject(Kind::File, QStringLiteral("a.txt"))});
    QPointer<PropertiesDialog> second = show({subject(Kind::File, QStringLiteral("a.txt"))});

    EXPECT_NE(first, second); // one window per call
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->windowType(), Qt::Dialog);
    EXPECT_EQ(first->parent(), owner.get());
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));

    // Found by its object name, so renaming the button breaks this lookup even when its text stays
    // the same.
    auto* close = first->findChild<QPushButton*>(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Deletion on close is deferred to the event loop, so the loop has to run before the pointer
    // turns null.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); })) << "closing deletes the window";
    ASSERT_FALSE(second.isNull());

    // A parent widget deletes its children in its destructor, so no wait is needed here.
    owner.reset();
    EXPECT_TRUE(second.isNull()) << "the owner's end is the window's end";
}
