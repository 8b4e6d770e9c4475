// The namespace's details: columns of each folder, item texts in the
// user's language, ordering by every column, find data, icon names.
#include "platform/namespace/ItemInfo.h"
#include "platform/namespace/ShellNamespace.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/ScopedLocale.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A local time as a file's modification time.
void setModified(const QString& path, const QDateTime& local)
{
    // The two entries are access and modification time. Both get whole seconds with zero
    // nanoseconds, so a test can later compare the stamp exactly.
    const timespec times[2] = {{local.toSecsSinceEpoch(), 0}, {local.toSecsSinceEpoch(), 0}};
    // Without AT_SYMLINK_NOFOLLOW, stamping a link would change its target and leave the link's
    // own time alone. A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Each test gets its own tree and a namespace built over it, with the Russian locale already set
// when SetUp runs, because members are constructed first. The helpers reach folders and items
// through the public calls, so a test works with the same identifier lists that other callers
// would get.
class Details : public ::testing::Test {
protected:
    void SetUp() override
    {
        ns = ShellNamespace::create(world.places());
        ASSERT_TRUE(ns);
    }

    // Turns a path relative to the tree into an identifier list and binds that from the namespace.
    // The bind result is dropped and a failed parse leaves the pointer null, so callers assert on
    // the pointer.
    std::shared_ptr<ShellFolder> bindPath(const QString& relative) const
    {
        IdListPtr list;
        std::shared_ptr<ShellFolder> folder;
        if (SUCCEEDED(ns->parsePath(world.bytes(relative), list)))
            ns->bind(list.get(), folder);
        return folder;
    }
    // The same two steps as bindPath, but starting from a CSIDL number in place of a path.
    std::shared_ptr<ShellFolder> bindSpecial(int csidl) const
    {
        IdListPtr list;
        std::shared_ptr<ShellFolder> folder;
        if (SUCCEEDED(ns->specialFolderLocation(csidl, list)))
            ns->bind(list.get(), folder);
        return folder;
    }

    // Asks for folders, files and hidden objects alike. If the enumerator cannot be had, the
    // result is empty, which looks the same as an empty folder.
    static std::vector<IdListPtr> items(const ShellFolder& folder)
    {
        std::vector<IdListPtr> result;
        std::unique_ptr<IdEnumerator> e;
        if (FAILED(folder.enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, e)))
            return result;
        // Anything but S_OK ends the loop. The item is moved into the result, and next() fills the
        // emptied pointer again on the following pass.
        for (IdListPtr item; e->next(item) == S_OK;)
            result.push_back(std::move(item));
        return result;
    }

    // The status is ignored: if the call fails without setting a name, the result is an empty
    // string and matches no expected name.
    static QString nameOf(const ShellFolder& folder, const IdList* item)
    {
        QString name;
        folder.getDisplayNameOf(item, SHGDN_NORMAL, name);
        return name;
    }

    // Finds an item by its display name in the user's language, which is how virtual objects such
    // as «Компьютер» are reached. The first match wins, and null means no item has that name. The
    // list from items() lives as long as the loop, so the match can be moved out of it.
    static IdListPtr child(const ShellFolder& folder, const QString& name)
    {
        for (IdListPtr& item : items(folder))
            if (nameOf(folder, item.get()) == name)
                return std::move(item);
        return nullptr;
    }

    // The texts of one item in every column.
    static QStringList row(const ShellFolder& folder, const IdList* item)
    {
        QStringList texts;
        // There is no column count to ask for: the loop stops at the first index that getDetailsOf
        // refuses. The folder must have columns, so this cannot be used on the network folder,
        // whose columns() is null.
        for (int column = 0;; ++column) {
            ShellDetails details;
            if (FAILED(folder.columns()->getDetailsOf(item, column, details)))
                break;
            texts << details.text;
        }
        return texts;
    }

    // Declared before the namespace, so that the tree is built first and destroyed after the
    // namespace that was created from its places.
    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns;
    ScopedLocale locale{ScopedLocale::russian()};
};

TEST_F(Details, EachFolderKindHasItsColumns)
{
    // The formats are 1 for the columns that hold sizes and 0 for the others, wherever the size
    // columns stand: second for files, last in the trash, the last two for the computer.
    const struct {
        const char* place;
        std::shared_ptr<ShellFolder> folder;
        QStringList captions;
        std::vector<int> formats;
    } cases[] = {
        {"file system", bindPath(QStringLiteral("vol")), {"Имя", "Размер", "Тип", "Изменён"}, {0, 1, 0, 0}},
        {"desktop", bindSpecial(CSIDL_DESKTOP), {"Имя", "Размер", "Тип", "Изменён"}, {0, 1, 0, 0}},
        {"trash", bindSpecial(CSIDL_BITBUCKET), {"Имя", "Исходное расположение", "Дата удаления", "Размер"}, {0, 0, 0, 1}},
        {"computer", bindSpecial(CSIDL_DRIVES), {"Имя", "Тип", "Полный размер", "Свободно"}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_TRUE(c.folder);
        const ShellColumns* columns = c.folder->columns();
        ASSERT_TRUE(columns);
        QStringList captions;
        for (int column = 0; column < 4; ++column) {
            ShellDetails details;
            // With a null item the call describes the column itself, so the text is its caption.
            ASSERT_EQ(columns->getDetailsOf(nullptr, column, details), S_OK);
            captions << details.text;
            EXPECT_EQ(details.fmt, c.formats[column]);
            EXPECT_GT(details.cxChar, 0);
            SHCOLSTATEF state = 0;
            ASSERT_EQ(columns->getDefaultColumnState(column, state), S_OK);
            EXPECT_TRUE(state & SHCOLSTATE_ONBYDEFAULT);
        }
        EXPECT_EQ(captions, c.captions);
        ShellDetails past;
        // Index 4 is the first one past the end. The refusal matters to callers that walk the
        // columns until a failure, as row() does.
        EXPECT_TRUE(FAILED(columns->getDetailsOf(nullptr, 4, past)));
        EXPECT_TRUE(past.text.isEmpty());
    }
    // Network lists mounted places only and offers no details of its own.
    const auto network = bindSpecial(CSIDL_NETWORK);
    // Checked first, so that a null columns() below means a folder without columns and not a
    // folder that failed to bind.
    ASSERT_TRUE(network);
    EXPECT_EQ(network->columns(), nullptr);
}

TEST_F(Details, FileTextsUseTheUsersLanguage)
{
    world.tree.file(QStringLiteral("f/notes.txt"), QByteArray(500, 'x'));
    // The eight signature bytes and 1528 zeros make 1536 bytes, which is 1.5 × 1024 and so shows
    // as "1,5 КБ".
    world.tree.file(QStringLiteral("f/photo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1528, '\0'));
    world.tree.folder(QStringLiteral("f/sub"));
    world.tree.symlink(QStringLiteral("f/link"), QStringLiteral("notes.txt"));
    // The 31 seconds must not show: the column ends at the minutes. The stamps are set after
    // everything is created, since creating or writing a file sets its time anew.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 31));
    for (const char* name : {"f/notes.txt", "f/photo.png", "f/sub", "f/link"})
        setModified(world.tree.path(QString::fromLatin1(name)), when);

    const auto folder = bindPath(QStringLiteral("f"));
    ASSERT_TRUE(folder);
    // Folders and links leave the size column empty. The link is typed as a link although it leads
    // to a text file, and its date is its own.
    const struct { const char* name; QStringList texts; } cases[] = {
        {"notes.txt", {"notes.txt", "500 байт", "Текстовый документ", "05.03.2024 14:07"}},
        {"photo.png", {"photo.png", "1,5 КБ", "Изображение PNG", "05.03.2024 14:07"}},
        {"sub", {"sub", "", "Папка", "05.03.2024 14:07"}},
        {"link", {"link", "", "Символьная ссылка", "05.03.2024 14:07"}},
    };
    for (const auto& c : cases) {
        const IdListPtr item = child(*folder, QString::fromLatin1(c.name));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(row(*folder, item.get()), c.texts) << c.name;
    }
}

TEST(SizeText, BytesThenBinaryUnitsWithTheLocalesDecimalMark)
{
    const ScopedLocale locale(ScopedLocale::russian());
    // The unit changes exactly at 1024: 1023 is still counted in bytes, 1024 is already "1,0 КБ".
    // Larger units show one decimal even when it is zero, and the word for bytes follows the
    // number, as in 1 байт, 2 байта, 11 байт.
    const struct { std::uint64_t bytes; const char* text; } cases[] = {
        {0, "0 байт"},          {1, "1 байт"},           {2, "2 байта"},         {11, "11 байт"},
        {22, "22 байта"},       {1023, "1023 байта"},    {1024, "1,0 КБ"},       {1536, "1,5 КБ"},
        {1048576, "1,0 МБ"},    {5ULL << 30, "5,0 ГБ"},  {3ULL << 40, "3,0 ТБ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info::sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    // Only the decimal mark comes from the locale; the unit stays in Russian under an English one.
    // This object is destroyed before the outer one, so the locales are undone in reverse order.
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(info::sizeText(1536), QStringLiteral("1.5 КБ"));
}

TEST(SizeText, ExactByteCountsGroupDigitsAndAgreeWithTheNumber)
{
    const ScopedLocale locale(ScopedLocale::russian());
    // Read after the Russian locale is set, so the expected texts use whatever separator Qt's
    // locale data gives and do not spell it out.
    const QString sep = QLocale().groupSeparator();
    // The word depends on the end of the number: 1536 ends in 36 and takes «байт», 1572864 ends in
    // 64 and takes «байта».
    const struct { std::uint64_t bytes; QString text; } cases[] = {
        {1, QStringLiteral("1 байт")},
        {3, QStringLiteral("3 байта")},
        {1536, QStringLiteral("1") + sep + QStringLiteral("536 байт")},
        {1572864, QStringLiteral("1") + sep + QStringLiteral("572") + sep + QStringLiteral("864 байта")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info::byteCountText(c.bytes), c.text) << c.bytes;
}

TEST(PluralForm, FollowsTheLastTwoDigits)
{
    // Endings 11 to 14 take the third form whatever their last digit, so 111 goes with 11 and not
    // with 101. Otherwise a last digit of 1 takes the first form, 2 to 4 the second, and the rest
    // the third: 1234 ends in 34 and gives «объекта».
    const struct { std::uint64_t n; const char* word; } cases[] = {
        {0, "объектов"},  {1, "объект"},    {2, "объекта"},   {4, "объекта"},    {5, "объектов"},
        {11, "объектов"}, {12, "объектов"}, {14, "объектов"}, {21, "объект"},    {22, "объекта"},
        {101, "объект"},  {111, "объектов"}, {1234, "объекта"}, {1000000, "объектов"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info::pluralForm(c.n, u"объект", u"объекта", u"объектов"), QString::fromUtf8(c.word)) << c.n;
}

TEST_F(Details, AnObjectThatVanishedGivesEmptyTexts)
{
    world.tree.file(QStringLiteral("f/gone.txt"), "x");
    const auto folder = bindPath(QStringLiteral("f"));
    // The item must be taken while the file exists, since child() finds it by enumeration. It then
    // outlives the file, as it would in a view that has not been refreshed.
    const IdListPtr item = child(*folder, QStringLiteral("gone.txt"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(QFile::remove(world.tree.path(QStringLiteral("f/gone.txt"))));
    // The name comes from the item itself and survives; size, type and date need the file and
    // become empty. The row still has four cells, because a missing object must not look like the
    // end of the columns.
    EXPECT_EQ(row(*folder, item.get()), (QStringList{"gone.txt", "", "", ""}));
    FindData data;
    EXPECT_TRUE(FAILED(folder->getFindData(item.get(), data)));
    ItemFileInfo info;
    // Unlike getFindData, this call succeeds for a vanished file: the type text is left empty but
    // the icon names are still given.
    EXPECT_EQ(folder->getFileInfo(item.get(), SHGFI_TYPENAME | SHGFI_ICON, info), S_OK);
    EXPECT_TRUE(info.typeName.isEmpty());
    EXPECT_FALSE(info.iconNames.isEmpty()); // still drawn with the icon its name suggests
}

TEST_F(Details, TrashAndComputerTexts)
{
    // The tree comes with old.txt already in its trash. Its second column is the folder the file
    // was deleted from, without the file's own name.
    const auto trash = bindSpecial(CSIDL_BITBUCKET);
    const IdListPtr old = child(*trash, QStringLiteral("old.txt"));
    ASSERT_TRUE(old);
    EXPECT_EQ(row(*trash, old.get()),
              (QStringList{"old.txt", world.tree.path(QStringLiteral("home/Documents")), "01.05.2024 10:00", "1 байт"}));

    const auto computer = bindSpecial(CSIDL_DRIVES);
    const IdListPtr root = child(*computer, QStringLiteral("Файловая система"));
    ASSERT_TRUE(root);
    const QStringList texts = row(*computer, root.get());
    // Stops the test before the indexing below if a column is missing.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[1], QStringLiteral("Локальный диск"));
    // The sizes depend on the machine, so only the unit is checked. A capital Б ends КБ, МБ, ГБ
    // and ТБ but not «байт», so an amount below 1024 bytes would fail here.
    EXPECT_TRUE(texts[2].endsWith(u'Б')) << texts[2].toStdString();
    EXPECT_TRUE(texts[3].endsWith(u'Б')) << texts[3].toStdString();
}

TEST_F(Details, ComparingByEveryColumn)
{
    // Name, size and date each put the files in a different order, so sorting by the wrong column
    // cannot pass by chance. The names also mix letter case and have numbers of one and two
    // digits.
    const struct { const char* name; int size; int day; } files[] = {
        {"file10.txt", 300, 3}, {"file9.txt", 10, 1}, {"File1.txt", 2000, 2}, {"x.png", 5, 4},
    };
    for (const auto& f : files) {
        const QString path = world.tree.file(QStringLiteral("f/") + QString::fromLatin1(f.name), QByteArray(f.size, 'a'));
        setModified(path, QDateTime(QDate(2024, 1, f.day), QTime(12, 0)));
    }
    // The dates run against the names: b_dir is older than A_dir, so only the date column puts it
    // first.
    setModified(world.tree.folder(QStringLiteral("f/b_dir")), QDateTime(QDate(2023, 1, 1), QTime(12, 0)));
    setModified(world.tree.folder(QStringLiteral("f/A_dir")), QDateTime(QDate(2023, 6, 1), QTime(12, 0)));
    const auto folder = bindPath(QStringLiteral("f"));
    ASSERT_TRUE(folder);

    // Folders come before files in every column. The type column shows it best: by text alone
    // «Папка» would fall between «Изображение» and «Текстовый». Names ignore case and compare
    // numbers by value, so 9 precedes 10. Equal values fall back to the name, as the two folders
    // do by size and the three text files do by type.
    const struct { int column; QStringList order; } cases[] = {
        {0, {"A_dir", "b_dir", "File1.txt", "file9.txt", "file10.txt", "x.png"}},
        {1, {"A_dir", "b_dir", "x.png", "file9.txt", "file10.txt", "File1.txt"}},
        {2, {"A_dir", "b_dir", "x.png", "File1.txt", "file9.txt", "file10.txt"}}, // "Изображение" < "Текстовый"
        {3, {"b_dir", "A_dir", "file9.txt", "File1.txt", "file10.txt", "x.png"}},
    };
    for (const auto& c : cases) {
        std::vector<IdListPtr> list = items(*folder);
        // compareIds returns a status that carries the order; compareOrder takes the signed order
        // out of it. std::sort needs a strict ordering, which the checks below test on
        // neighbouring items in both directions.
        std::sort(list.begin(), list.end(), [&](const IdListPtr& a, const IdListPtr& b) {
            return compareOrder(folder->compareIds(c.column, a.get(), b.get())) < 0;
        });
        QStringList order;
        for (const IdListPtr& item : list)
            order << nameOf(*folder, item.get());
        EXPECT_EQ(order, c.order) << "column " << c.column;
        // Antisymmetric and never "equal" for two different objects.
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            EXPECT_LT(compareOrder(folder->compareIds(c.column, list[i].get(), list[i + 1].get())), 0);
            EXPECT_GT(compareOrder(folder->compareIds(c.column, list[i + 1].get(), list[i].get())), 0);
        }
    }
}

TEST_F(Details, FindDataOfFilesAndFolders)
{
    world.tree.file(QStringLiteral("f/data.bin"), QByteArray(4321, 'd'));
    world.tree.folder(QStringLiteral("f/dir"));
    const QDateTime when(QDate(2022, 8, 9), QTime(7, 30));
    setModified(world.tree.path(QStringLiteral("f/data.bin")), when);
    const auto folder = bindPath(QStringLiteral("f"));

    FindData file;
    // The pointer from child() is a temporary that lives to the end of the full statement, long
    // enough for the call that borrows it.
    ASSERT_EQ(folder->getFindData(child(*folder, QStringLiteral("data.bin")).get(), file), S_OK);
    EXPECT_EQ(file.fileName, "data.bin");
    EXPECT_EQ(file.size, 4321u);
    EXPECT_FALSE(file.attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Both sides are compared as ticks with no fraction of a second, because setModified writes
    // zero nanoseconds.
    EXPECT_EQ(fileTimeTicks(file.lastWriteTime), fileTimeTicks(fileTimeFromUnix(when.toSecsSinceEpoch(), 0)));
    FindData dir;
    ASSERT_EQ(folder->getFindData(child(*folder, QStringLiteral("dir")).get(), dir), S_OK);
    EXPECT_TRUE(dir.attributes & FILE_ATTRIBUTE_DIRECTORY);

    // Virtual objects have none.
    const auto desktop = ns->desktop();
    FindData none;
    EXPECT_TRUE(FAILED(desktop->getFindData(child(*desktop, QStringLiteral("Компьютер")).get(), none)));
}

TEST_F(Details, IconNamesByKindAndType)
{
    world.tree.file(QStringLiteral("f/photo.png"), "\x89PNG\r\n\x1a\n");
    world.tree.file(QStringLiteral("f/notes.txt"), "text");
    world.tree.folder(QStringLiteral("f/dir"));
    // One link has an absolute target and the next a relative one, which has to be resolved from
    // the link's own folder and not from the working directory of the test.
    world.tree.symlink(QStringLiteral("f/to-dir"), world.tree.path(QStringLiteral("f/dir")));
    world.tree.symlink(QStringLiteral("f/to-png"), QStringLiteral("photo.png"));
    world.tree.symlink(QStringLiteral("f/dangling"), QStringLiteral("missing"));
    const auto folder = bindPath(QStringLiteral("f"));
    const auto desktop = ns->desktop();
    const auto computer = bindSpecial(CSIDL_DRIVES);

    // Uses EXPECT because a fatal assertion cannot stand in a lambda that returns a value. After a
    // failure the names are whatever the call left, and the comparison by the caller reports those
    // too.
    const auto first = [](const ShellFolder& in, const IdList* item, SHGFIF flags) {
        ItemFileInfo info;
        EXPECT_EQ(in.getFileInfo(item, flags, info), S_OK);
        return info.iconNames;
    };
    // The names run from the most particular to the most general, and the order is part of the
    // check: a theme without image-png can fall back to image-x-generic. A shortcut takes the icon
    // of its target, though its type column says it is a link; with no target left, it gets the
    // link's own icon. The full trash relies on the items the tree puts there.
    const struct { const char* what; std::shared_ptr<ShellFolder> in; QString name; SHGFIF flags; QStringList names; } cases[] = {
        {"computer", desktop, QStringLiteral("Компьютер"), SHGFI_ICON, {"computer"}},
        {"home", desktop, QStringLiteral("Домашняя папка"), SHGFI_ICON, {"user-home", "folder"}},
        {"network", desktop, QStringLiteral("Сеть"), SHGFI_ICON, {"network-workgroup"}},
        {"trash with items", desktop, QStringLiteral("Корзина"), SHGFI_ICON, {"user-trash-full", "user-trash"}},
        {"root volume", computer, QStringLiteral("Файловая система"), SHGFI_ICON, {"drive-harddisk"}},
        {"folder", folder, QStringLiteral("dir"), SHGFI_ICON, {"folder"}},
        {"open folder", folder, QStringLiteral("dir"), SHGFI_ICON | SHGFI_OPENICON, {"folder-open", "folder"}},
        {"png", folder, QStringLiteral("photo.png"), SHGFI_ICON, {"image-png", "image-x-generic", "text-x-generic"}},
        {"text", folder, QStringLiteral("notes.txt"), SHGFI_ICON, {"text-plain", "text-x-generic"}},
        {"shortcut to a folder", folder, QStringLiteral("to-dir"), SHGFI_ICON, {"folder"}},
        {"shortcut to a png", folder, QStringLiteral("to-png"), SHGFI_ICON, {"image-png", "image-x-generic", "text-x-generic"}},
        {"dangling shortcut", folder, QStringLiteral("dangling"), SHGFI_ICON, {"inode-symlink", "text-x-generic"}},
    };
    for (const auto& c : cases) {
        const IdListPtr item = child(*c.in, c.name);
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(first(*c.in, item.get(), c.flags), c.names) << c.what;
    }
    // A folder asked about itself.
    const IdListPtr empty = idlist::empty();
    // An empty list names no child, so the folder answers for itself.
    EXPECT_EQ(first(*desktop, empty.get(), SHGFI_ICON), (QStringList{"user-desktop", "folder"}));
    EXPECT_EQ(first(*computer, empty.get(), SHGFI_ICON), QStringList{"computer"});
    // Several levels: the folder that holds the last item answers.
    IdListPtr deep;
    // The parsed list starts at the desktop and has an item for each level, yet it is given to the
    // desktop as it is. Only the first name is compared, the one that shows the picture was typed.
    ASSERT_EQ(ns->parsePath(world.bytes(QStringLiteral("f/photo.png")), deep), S_OK);
    EXPECT_EQ(first(*desktop, deep.get(), SHGFI_ICON).first(), QStringLiteral("image-png"));
}

TEST_F(Details, TheDesktopHasItsOwnName)
{
    QString name;
    const IdListPtr empty = idlist::empty();
    // The desktop has no parent to name it, so it is asked about itself with the empty list.
    ASSERT_EQ(ns->desktop()->getDisplayNameOf(empty.get(), SHGDN_NORMAL, name), S_OK);
    EXPECT_EQ(name, QStringLiteral("Рабочий стол"));
}

} // namespace

namespace {

// A name that is not UTF-8 is typed as the same name in UTF-8 would be:
// by its extension, else by its content, an empty file as empty.
TEST(FileType, ANameInBytesThatAreNotUtf8IsTypedLikeAnyOther)
{
    TempTree tree;
    const QByteArray folder = QFile::encodeName(tree.folder(QStringLiteral("types")));
    // The length is given because the bytes contain zeros, at which a plain literal would be cut:
    // 8 bytes of signature, 4 of chunk length and 4 of chunk name make 16.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The byte e9 alone after "caf" is not valid UTF-8. Two of these names have a plain "cafe"
    // twin with the same content and the same expected type, so a difference between the pair
    // points at the handling of the name.
    const struct {
        const char* name;
        QByteArray content;
        const char* type;
    } cases[] = {
        {"caf\xe9", {}, "application/x-zerosize"},
        {"cafe", {}, "application/x-zerosize"},
        {"caf\xe9.txt", "text", "text/plain"},
        {"caf\xe9-picture", png, "image/png"},
        {"cafe-picture", png, "image/png"},
    };
    for (const auto& c : cases) {
        const QByteArray path = folder + '/' + c.name;
        // Opened by its raw bytes, since a trip through QString could not keep a byte that does
        // not decode.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Holds for the empty files too: writing zero bytes returns 0, which equals the size.
        ASSERT_EQ(::write(fd, c.content.constData(), std::size_t(c.content.size())), c.content.size());
        ::close(fd);
        // The status is read after the content is written and the file closed, so that it
        // describes the finished file.
        const auto status = platform::info::statusOf(path);
        EXPECT_EQ(platform::info::mimeTypeOf(path, status).name(), QString::fromLatin1(c.type)) << c.name;
    }
}

} // namespace
