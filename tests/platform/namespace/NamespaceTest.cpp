// The namespace: its objects, canonical identifier lists, enumeration,
// attributes, names, shortcuts, hidden objects and renaming.
#include "platform/namespace/FileNames.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/paths/RootHandle.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// These tests run the shell namespace against a tree of folders, files and mounts laid out by
// NamespaceTree, a new one for each fixture test. A path in bytes becomes an id list through
// parse, the list becomes a folder through bind, and items, names, find and attributes then
// question that folder. Ids from enumeration are relative to their folder, so a test joins them to
// the folder's absolute list before asking ns or the desktop about them. Folders read the disk
// when they are listed, which lets tests change the tree after binding. The EditedName and
// NamespaceStart tests need no tree and stand outside the fixture.
class Namespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ns = ShellNamespace::create(world.places());
        // A fatal failure here leaves SetUp before a null namespace is dereferenced, and gtest
        // then skips the test body.
        ASSERT_TRUE(ns);
        desktop = ns->desktop();
    }

    // The result code is dropped, so a caller can notice a failure only by a null list. Tests that
    // care about the code call parsePath themselves.
    IdListPtr parse(const QByteArray& path) const
    {
        IdListPtr list;
        ns->parsePath(path, list);
        return list;
    }

    // Callers often pass parse(...).get(); the temporary that owns the list lives until the end of
    // the full expression, so list can be relied on only during this call. As in parse, the result
    // code is dropped and callers test the pointer.
    std::shared_ptr<ShellFolder> bind(const IdList* list) const
    {
        std::shared_ptr<ShellFolder> folder;
        ns->bind(list, folder);
        return folder;
    }

    // The items of a folder (all of them, hidden ones too, unless told).
    static std::vector<IdListPtr> items(const ShellFolder& folder,
                                        SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)
    {
        std::vector<IdListPtr> result;
        std::unique_ptr<IdEnumerator> e;
        // A folder that cannot be listed looks the same as an empty one here. Tests that must tell
        // them apart call enumObjects directly.
        if (FAILED(folder.enumObjects(flags, e)))
            return result;
        // Moving item into the vector empties it before the next call fills it again. The loop
        // ends at the first result other than S_OK, whether that is the end or an error.
        for (IdListPtr item; e->next(item) == S_OK;)
            result.push_back(std::move(item));
        return result;
    }

    // Names come in enumeration order, one per item even if a name could not be had, so the size
    // equals the number of items. Tests on directories whose order is not fixed sort the result
    // before comparing.
    static QStringList names(const ShellFolder& folder, SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)
    {
        QStringList result;
        for (const IdListPtr& item : items(folder, flags)) {
            QString name;
            folder.getDisplayNameOf(item.get(), SHGDN_NORMAL, name);
            result << name;
        }
        return result;
    }

    // The pointer returned belongs to list and is good only while that vector lives unchanged. The
    // first item with the shown name wins; null means there is none.
    static const IdList* find(const std::vector<IdListPtr>& list, const ShellFolder& folder, const QString& name)
    {
        for (const IdListPtr& item : list) {
            QString shown;
            folder.getDisplayNameOf(item.get(), SHGDN_NORMAL, shown);
            if (shown == name)
                return item.get();
        }
        return nullptr;
    }

    SFGAOF attributes(const ShellFolder& folder, const IdList* item, SFGAOF mask = 0xFFFFFFFF) const
    {
        // getAttributesOf takes a group of items, so the single item goes in as an array of one.
        // value is used both ways: it carries in the bits asked about and comes back with the
        // answer.
        const IdList* one[] = {item};
        SFGAOF value = mask;
        EXPECT_EQ(folder.getAttributesOf(one, value), S_OK);
        return value;
    }

    // Declared before ns and desktop, so it is destroyed after them and the tree outlasts the
    // objects that read it.
    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns;
    std::shared_ptr<ShellFolder> desktop;
};

TEST_F(Namespace, DesktopHoldsTheVirtualObjectsThenTheDesktopFolderEntries)
{
    // The comparison includes order: the virtual objects have fixed places at the front, and the
    // desktop folder's file follows them.
    EXPECT_EQ(names(*desktop), (QStringList{QStringLiteral("Компьютер"), QStringLiteral("Домашняя папка"),
                                            QStringLiteral("Сеть"), QStringLiteral("Корзина"), QStringLiteral("note.txt")}));
    // The desktop is the root of all lists, so its own list has no items and an id relative to it
    // is already absolute.
    EXPECT_EQ(idlist::itemCount(desktop->absoluteIdList()), 0u);
}

TEST_F(Namespace, ComputerListsTheVolumesAndNetworkTheNetworkMounts)
{
    IdListPtr computer, network;
    ASSERT_EQ(ns->specialFolderLocation(CSIDL_DRIVES, computer), S_OK);
    ASSERT_EQ(ns->specialFolderLocation(CSIDL_NETWORK, network), S_OK);
    // The exact lists also prove the split: "net" is a mount as well, yet it must not show among
    // the volumes, nor "vol" among the network places.
    EXPECT_EQ(names(*bind(computer.get())), (QStringList{QStringLiteral("Файловая система"), QStringLiteral("vol")}));
    EXPECT_EQ(names(*bind(network.get())), QStringList{QStringLiteral("net")});
}

// Every place has one canonical list: parsing its path gives it, walking
// down from the desktop through enumeration reaches exactly its items,
// and it maps back to the path.
TEST_F(Namespace, ParsingAndEnumerationGiveTheSameCanonicalList)
{
    // An empty expectedPath means the very path that was parsed must come back. Only the volume
    // root differs, as it returns with a trailing slash.
    const struct { QString relative; QByteArray expectedPath; } cases[] = {
        {QStringLiteral("home"), {}},
        {QStringLiteral("home/Documents/report.txt"), {}},
        {QStringLiteral("home/Desktop/note.txt"), {}},
        {QStringLiteral("vol"), world.bytes(QStringLiteral("vol")) + '/'}, // a volume root keeps its '/'
        {QStringLiteral("vol/sub/file.txt"), {}},
        {QStringLiteral("net/share"), {}},
        {QString(), {}}, // the tree itself, on the root volume
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        const QByteArray path = world.bytes(c.relative);
        const IdListPtr list = parse(path);
        ASSERT_TRUE(list);
        QByteArray back;
        ASSERT_TRUE(ns->pathFromIdList(list.get(), back));
        EXPECT_EQ(back, c.expectedPath.isEmpty() ? path : c.expectedPath);

        // Walk down from the desktop, finding each item among its folder's items.
        std::shared_ptr<ShellFolder> folder = desktop;
        const std::size_t count = idlist::itemCount(list.get());
        for (std::size_t i = 0; i < count; ++i) {
            // Takes the i-th item out as a list of its own, the form in which a folder enumerates
            // its children.
            const IdListPtr wanted = idlist::single(list.get(), i);
            bool found = false;
            // Compares bytes rather than using compareIds, which also calls lists equal when they
            // reach one place by different roads. Canonical means the enumerated item is
            // identical.
            for (const IdListPtr& item : items(*folder))
                found = found || idlist::sameBytes(item.get(), wanted.get());
            ASSERT_TRUE(found) << "item " << i << " not enumerated";
            // The last item may be a file, as in vol/sub/file.txt, and cannot be bound. Only the
            // items before it have to be folders.
            if (i + 1 < count) {
                std::shared_ptr<ShellFolder> child;
                ASSERT_EQ(folder->bindToObject(wanted.get(), child), S_OK);
                folder = child;
            }
        }
    }
}

TEST_F(Namespace, AnEntryParsedFromItsFolderIsTheParsedPath)
{
    world.tree.file(QStringLiteral("vol/sub/deeper/file.txt"));
    world.tree.folder(QStringLiteral("home/Documents/dir"));
    world.tree.symlink(QStringLiteral("vol/sub/link"), QStringLiteral("deeper"));
    // Each entry alone, and in a batch for its folder: the same answer.
    const auto parseEntry = [&](const QByteArray& folder, const QByteArray& name, IdListPtr& entry) {
        const IdListPtr folderList = parse(folder);
        const HRESULT alone = ns->parseEntry(folderList.get(), folder, name, entry);
        // The batch is handed its own copy of the folder's list, as folderList keeps ownership of
        // the first.
        const ShellNamespace::EntryBatch batch(*ns, idlist::copy(folderList.get()), folder);
        IdListPtr batched;
        EXPECT_EQ(batch.parse(name, batched), alone) << folder.constData() << "/" << name.constData();
        // When the batch yields a list, it must match byte for byte; when it yields none, the
        // single call must have left entry null too.
        EXPECT_TRUE(batched ? idlist::sameBytes(batched.get(), entry.get()) : !entry) << folder.constData() << "/" << name.constData();
        return alone;
    };
    struct Case {
        const char* folder;
        // "link" points to a folder but must come out as the link itself, without being followed.
        // The last case spells its folder with a doubled slash, a "." part and a trailing slash,
        // which must not change the resulting list.
        const char* name;
    } entries[] = {{"vol/sub/deeper", "file.txt"}, {"vol/sub", "deeper"}, {"vol/sub", "link"},
                   {"home/Documents", "dir"}, {"home", "Documents"}, {"vol//sub/./", "deeper"}};
    for (const Case& c : entries) {
        const QByteArray folder = world.bytes(QLatin1String(c.folder));
        ASSERT_TRUE(parse(folder)) << c.folder;
        IdListPtr entry;
        ASSERT_EQ(parseEntry(folder, c.name, entry), S_OK) << c.folder << "/" << c.name;
        // Parsing the joined path from scratch is the reference: the shortcut through the folder's
        // list may save work but must not give other bytes.
        EXPECT_TRUE(idlist::sameBytes(entry.get(), parse(folder + '/' + c.name).get())) << c.folder << "/" << c.name;
    }

    // Places of their own, and the desktop folder's entries (which stand
    // on the desktop), are parsed whole.
    IdListPtr entry;
    const QByteArray root = world.bytes();
    // E_NOTIMPL means the caller has to use parsePath. Adding an entry to the folder's list would
    // give a non-canonical list here, because these places do not have their canonical position
    // under the tree's root folder.
    EXPECT_EQ(parseEntry(root, "home", entry), E_NOTIMPL);
    EXPECT_EQ(parseEntry(root, "vol", entry), E_NOTIMPL);
    EXPECT_EQ(parseEntry(root, "net", entry), E_NOTIMPL);
    const QByteArray desktopDir = world.bytes(QStringLiteral("home/Desktop"));
    EXPECT_EQ(parseEntry(desktopDir, "note.txt", entry), E_NOTIMPL);
    // A vanished entry and a name that is no file name.
    const QByteArray sub = world.bytes(QStringLiteral("vol/sub"));
    EXPECT_EQ(parseEntry(sub, "gone.txt", entry), E_FILE_NOT_FOUND);
    // Both names could lead out of the folder or deeper than one level, so they are refused as
    // names and not reported as missing files.
    EXPECT_EQ(parseEntry(sub, "..", entry), E_INVALID_NAME);
    EXPECT_EQ(parseEntry(sub, "a/b", entry), E_INVALID_NAME);
    // The same variable went through all seven refusals above, so none of them may have left a
    // list behind.
    EXPECT_FALSE(entry);
}

TEST_F(Namespace, VirtualPlacesRoundTripThroughTheirParsingNames)
{
    for (int csidl : {CSIDL_DESKTOP, CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET}) {
        IdListPtr location;
        ASSERT_EQ(ns->specialFolderLocation(csidl, location), S_OK);
        QByteArray path;
        // These places are not directories on disk, so asking for a path must fail instead of
        // inventing one.
        EXPECT_FALSE(ns->pathFromIdList(location.get(), path)) << csidl;
        // The desktop's list is empty, so there is no item whose parsing name could be asked for.
        if (csidl == CSIDL_DESKTOP)
            continue;
        QString parsing;
        ASSERT_EQ(desktop->getDisplayNameOf(location.get(), SHGDN_FORPARSING, parsing), S_OK);
        IdListPtr again;
        ASSERT_EQ(desktop->parseDisplayName(parsing, again), S_OK);
        EXPECT_TRUE(idlist::sameBytes(again.get(), location.get())) << parsing.toStdString();
    }
}

TEST_F(Namespace, AFolderReachedOnAnotherRoadComparesEqual)
{
    // The home folder through the root volume is the home folder.
    IdListPtr viaRoot;
    {
        // Builds by hand the long way to home: the computer, the root volume, then one directory
        // entry for each part of the path. Parsing would never give this list, as it gives the
        // canonical one.
        IdListBuilder b;
        b.append(item::encode(item::ItemKind::Computer));
        b.append(item::encode(item::ItemKind::Volume, 0, "/"));
        // mid(1) drops the leading slash; without it split would give an empty first part. A path
        // such as /a/b/home becomes "a", "b", "home".
        for (const QByteArray& part : world.bytes(QStringLiteral("home")).mid(1).split('/'))
            b.append(item::encode(item::ItemKind::Entry, item::Directory, part));
        viaRoot = b.take();
    }
    const IdListPtr canonical = parse(world.bytes(QStringLiteral("home")));
    // Shows that the two lists really differ, so the equality below comes from comparing places
    // and not bytes.
    EXPECT_FALSE(idlist::sameBytes(viaRoot.get(), canonical.get()));
    EXPECT_EQ(desktop->compareIds(0, viaRoot.get(), canonical.get()), 0);
    // Guards against a comparison that calls everything equal.
    EXPECT_NE(desktop->compareIds(0, canonical.get(), parse(world.bytes(QStringLiteral("vol"))).get()), 0);
}

TEST_F(Namespace, MissingFilesAndWalksThroughFilesAreNotParsed)
{
    // The second path goes on below a regular file. The third would resolve to an existing folder,
    // but a ".." part is refused and not resolved.
    for (const QString& relative : {QStringLiteral("nowhere"), QStringLiteral("vol/sub/file.txt/x"),
                                    QStringLiteral("vol/../vol")}) {
        IdListPtr list;
        EXPECT_TRUE(FAILED(ns->parsePath(world.bytes(relative), list))) << relative.toStdString();
        EXPECT_FALSE(list);
    }
    IdListPtr list;
    EXPECT_TRUE(FAILED(desktop->parseDisplayName(QStringLiteral("relative/in/nowhere"), list)));
}

TEST_F(Namespace, TrashShowsOriginalNamesAndMapsToTheTrashedFile)
{
    IdListPtr trash;
    ASSERT_EQ(ns->specialFolderLocation(CSIDL_BITBUCKET, trash), S_OK);
    const auto folder = bind(trash.get());
    ASSERT_TRUE(folder);
    const auto list = items(*folder);
    ASSERT_EQ(list.size(), 1u);
    QString shown;
    folder->getDisplayNameOf(list[0].get(), SHGDN_NORMAL, shown);
    EXPECT_EQ(shown, QStringLiteral("old.txt"));
    // The enumerated id is relative to the trash, while pathFromIdList starts from the desktop, so
    // the two lists must be joined first.
    const IdListPtr absolute = idlist::concat(trash.get(), list[0].get());
    QByteArray path;
    // The trash itself has no path, but an item in it does: the place where the trashed file is
    // stored, not the place it was deleted from.
    ASSERT_TRUE(ns->pathFromIdList(absolute.get(), path));
    EXPECT_EQ(path, world.bytes(QStringLiteral("home/.local/share/Trash/files/old.txt")));
    EXPECT_FALSE(attributes(*folder, list[0].get()) & SFGAO_FOLDER);
    // Folders only: nothing (trashed items are not entered).
    EXPECT_TRUE(items(*folder, SHCONTF_FOLDERS).empty());
}

TEST_F(Namespace, SymbolicLinksAreShortcutsNeverFolders)
{
    world.tree.folder(QStringLiteral("links/target"));
    world.tree.symlink(QStringLiteral("links/to-dir"), world.tree.path(QStringLiteral("links/target")));
    // The two loops name each other and "self" names itself, so code that resolved links while
    // listing would find no end. "to-parent" would likewise make a walk recurse for ever.
    world.tree.symlink(QStringLiteral("links/loop-a"), world.tree.path(QStringLiteral("links/loop-b")));
    world.tree.symlink(QStringLiteral("links/loop-b"), world.tree.path(QStringLiteral("links/loop-a")));
    world.tree.symlink(QStringLiteral("links/self"), world.tree.path(QStringLiteral("links/self")));
    world.tree.symlink(QStringLiteral("links/dangling"), world.tree.path(QStringLiteral("links/missing")));
    world.tree.symlink(QStringLiteral("links/to-parent"), world.tree.path(QStringLiteral("links")));

    const auto folder = bind(parse(world.bytes(QStringLiteral("links"))).get());
    ASSERT_TRUE(folder);
    const auto list = items(*folder);
    ASSERT_EQ(list.size(), 7u); // the six shortcuts and their target
    for (const char* name : {"to-dir", "loop-a", "loop-b", "self", "dangling", "to-parent"}) {
        const IdList* item = find(list, *folder, QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        const SFGAOF a = attributes(*folder, item);
        EXPECT_TRUE(a & SFGAO_LINK) << name;
        // Holds even for "to-dir" and "to-parent", whose targets are folders: what a link points
        // to does not change what it is.
        EXPECT_FALSE(a & (SFGAO_FOLDER | SFGAO_DROPTARGET)) << name;
        std::shared_ptr<ShellFolder> child;
        EXPECT_TRUE(FAILED(folder->bindToObject(item, child))) << name;
    }
    // A path through a shortcut is not walked.
    IdListPtr through;
    EXPECT_TRUE(FAILED(ns->parsePath(world.bytes(QStringLiteral("links/to-dir/x")), through)));
    // For the file system this path exists, as it resolves to links/target. The failure can
    // therefore come only from refusing to go through a link, not from a missing entry.
    EXPECT_TRUE(FAILED(ns->parsePath(world.bytes(QStringLiteral("links/to-parent/target")), through)));
    // The shortcut itself parses, as a shortcut.
    ASSERT_EQ(ns->parsePath(world.bytes(QStringLiteral("links/self")), through), S_OK);
    // Compares the parsed link with the enumerated one, made absolute by joining it to its
    // folder's list. The pointer from find is still good because list is alive.
    EXPECT_EQ(desktop->compareIds(0, through.get(), idlist::concat(folder->absoluteIdList(), find(list, *folder, QStringLiteral("self"))).get()), 0);
}

TEST_F(Namespace, NamesThatAreNotUtf8RoundTripAsBytes)
{
    const QByteArray folderPath = world.bytes(QStringLiteral("raw"));
    QDir().mkpath(QFile::decodeName(folderPath));
    // Neither byte is valid UTF-8 where it stands: 0xE9 would start a three-byte sequence but a
    // hyphen follows, and 0xFF never occurs in UTF-8.
    const QByteArray rawName("caf\xe9-\xff.txt");
    const QByteArray rawPath = folderPath + '/' + rawName;
    // Created with a plain system call because a QString could not carry these bytes unharmed. If
    // open fails it gives -1, close(-1) fails as well, and the one assertion covers both.
    ASSERT_EQ(::close(::open(rawPath.constData(), O_CREAT | O_WRONLY, 0644)), 0);

    const auto folder = bind(parse(folderPath).get());
    ASSERT_TRUE(folder);
    const auto list = items(*folder);
    ASSERT_EQ(list.size(), 1u);
    QByteArray name;
    ASSERT_TRUE(folder->fileNameOf(list[0].get(), name));
    EXPECT_EQ(name, rawName);
    const IdListPtr absolute = idlist::concat(folder->absoluteIdList(), list[0].get());
    QByteArray back;
    ASSERT_TRUE(ns->pathFromIdList(absolute.get(), back));
    // A detour through text would have replaced the two bad bytes, so equality here means the list
    // stores the name as bytes.
    EXPECT_EQ(back, rawPath);
    IdListPtr parsed;
    ASSERT_EQ(ns->parsePath(rawPath, parsed), S_OK);
    EXPECT_TRUE(idlist::sameBytes(parsed.get(), absolute.get()));
}

TEST_F(Namespace, AnEntrysShownNameComesFromItsListAlone)
{
    // What a view makes from an entry's list when it keeps no name is what
    // the folder shows: in a file-system folder, the home folder and the
    // desktop, for names that are UTF-8 and names that are not.
    world.tree.file(QStringLiteral("shown/Документ 1.txt"));
    world.tree.folder(QStringLiteral("shown/Папка"));
    const QByteArray folderPath = world.bytes(QStringLiteral("shown"));
    ASSERT_EQ(::close(::open((folderPath + "/caf\xe9-\xff.txt").constData(), O_CREAT | O_WRONLY, 0644)), 0);
    int entries = 0;
    // The desktop adds items that end in no entry, its virtual objects, to the plain entries of
    // the "shown" folder.
    for (const auto& folder : {bind(parse(folderPath).get()), desktop}) {
        ASSERT_TRUE(folder);
        for (const IdListPtr& item : items(*folder)) {
            QString shown;
            ASSERT_EQ(folder->getDisplayNameOf(item.get(), SHGDN_NORMAL, shown), S_OK);
            if (!item::endsInEntry(item.get())) {
                // The answer must be a null string, not just an empty one, so a caller can tell
                // that the name has to be asked of the folder.
                EXPECT_TRUE(item::lastEntryDisplayName(item.get()).isNull()) << shown.toStdString();
                continue;
            }
            ++entries;
            EXPECT_EQ(item::lastEntryDisplayName(item.get()), shown);
            // An absolute list ends in the same entry.
            const IdListPtr absolute = idlist::concat(folder->absoluteIdList(), item.get());
            EXPECT_EQ(item::lastEntryDisplayName(absolute.get()), shown);
        }
    }
    // Keeps the loop from passing without testing anything: the "shown" folder alone has three
    // entries, so fewer would mean endsInEntry turned real entries away.
    EXPECT_GE(entries, 3);
    // Entries of different names are different objects, as the desktop's
    // comparison says; an entry and itself, or a list that ends in no
    // entry, are left to the comparison.
    const auto shown = bind(parse(folderPath).get());
    const auto list = items(*shown);
    for (const IdListPtr& a : list) {
        const IdListPtr absoluteA = idlist::concat(shown->absoluteIdList(), a.get());
        EXPECT_FALSE(item::endInDifferentEntries(absoluteA.get(), absoluteA.get()));
        // False does not mean the two are equal, only that their last entries do not settle the
        // matter.
        EXPECT_FALSE(item::endInDifferentEntries(absoluteA.get(), idlist::empty().get()));
        // Goes through every ordered pair, each entry with itself included: three entries give
        // nine comparisons, of which three must come out the same.
        for (const IdListPtr& b : list) {
            const IdListPtr absoluteB = idlist::concat(shown->absoluteIdList(), b.get());
            const bool same = desktop->compareIds(0, absoluteA.get(), absoluteB.get()) == 0;
            EXPECT_EQ(item::endInDifferentEntries(absoluteA.get(), absoluteB.get()), !same);
        }
    }
    // Both a null pointer and an empty list are accepted and give no name.
    EXPECT_TRUE(item::lastEntryDisplayName(nullptr).isNull());
    EXPECT_TRUE(item::lastEntryDisplayName(idlist::empty().get()).isNull());
}

TEST_F(Namespace, HiddenAreDotNamesAndNamesInTheHiddenFile)
{
    world.tree.file(QStringLiteral("h/.dot"));
    world.tree.file(QStringLiteral("h/listed"));
    world.tree.file(QStringLiteral("h/shown"));
    // A name listed here without a matching file adds no item to the folder. The file ".hidden" is
    // itself hidden by its leading dot.
    world.tree.file(QStringLiteral("h/.hidden"), "listed\nnot-there\n");
    const auto folder = bind(parse(world.bytes(QStringLiteral("h"))).get());
    ASSERT_TRUE(folder);
    QStringList all = names(*folder);
    // The folder gives its entries in no order the test can rely on.
    all.sort();
    EXPECT_EQ(all, (QStringList{".dot", ".hidden", "listed", "shown"}));
    EXPECT_EQ(names(*folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), QStringList{"shown"});
    const auto list = items(*folder);
    EXPECT_TRUE(attributes(*folder, find(list, *folder, "listed")) & SFGAO_HIDDEN);
    EXPECT_FALSE(attributes(*folder, find(list, *folder, "shown")) & SFGAO_HIDDEN);
}

TEST_F(Namespace, EnumerationFlagsSelectFoldersAndFiles)
{
    const auto folder = bind(parse(world.bytes(QStringLiteral("vol/sub"))).get());
    // Made after the folder was bound, yet it must be listed below: a bound folder reads the
    // directory at each enumeration and keeps no earlier picture.
    world.tree.folder(QStringLiteral("vol/sub/inner"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(names(*folder, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN), QStringList{"inner"});
    EXPECT_EQ(names(*folder, SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN), QStringList{"file.txt"});
}

TEST_F(Namespace, ColumnZeroPutsFoldersFirstInNaturalOrder)
{
    for (const char* name : {"file10", "file9", "File1"})
        world.tree.file(QStringLiteral("sort/") + QLatin1String(name));
    world.tree.folder(QStringLiteral("sort/zdir"));
    const auto folder = bind(parse(world.bytes(QStringLiteral("sort"))).get());
    auto list = items(*folder);
    std::sort(list.begin(), list.end(), [&](const IdListPtr& a, const IdListPtr& b) {
        // compareOrder turns the result of compareIds into a signed order, which is negative when
        // a comes first. The 0 selects the column.
        return compareOrder(folder->compareIds(0, a.get(), b.get())) < 0;
    });
    QStringList order;
    for (const IdListPtr& item : list) {
        QString name;
        folder->getDisplayNameOf(item.get(), SHGDN_NORMAL, name);
        order << name;
    }
    // Digits count as numbers, so 9 comes before 10, and case does not decide. Plain byte order
    // would give "File1", "file10", "file9", "zdir", with the folder last.
    EXPECT_EQ(order, (QStringList{"zdir", "File1", "file9", "file10"}));
}

TEST_F(Namespace, SetNameRefusesBadNamesAndNeverReplaces)
{
    world.tree.file(QStringLiteral("ren/a"), "a");
    world.tree.file(QStringLiteral("ren/b"), "b");
    const auto folder = bind(parse(world.bytes(QStringLiteral("ren"))).get());
    const auto list = items(*folder);
    const IdList* a = find(list, *folder, "a");
    ASSERT_TRUE(a);
    // The bad names cover the empty one, the two dot names, separators and control characters,
    // among them NUL and 0x7F. The 256 letters are one byte over the usual Linux limit of 255 for
    // a file name. The last case is a valid name that is already taken.
    const struct { QString name; HRESULT expected; } cases[] = {
        {QString(), E_INVALID_NAME},
        {QStringLiteral("."), E_INVALID_NAME},
        {QStringLiteral(".."), E_INVALID_NAME},
        {QStringLiteral("x/y"), E_INVALID_NAME},
        {QStringLiteral("../escape"), E_INVALID_NAME},
        {QString(QStringLiteral("nul")) + QChar(0), E_INVALID_NAME},
        {QStringLiteral("nl1\nnl2"), E_INVALID_NAME},
        {QStringLiteral("tab\tname"), E_INVALID_NAME},
        {QStringLiteral("cr\rname"), E_INVALID_NAME},
        {QStringLiteral("soh\x01name"), E_INVALID_NAME},
        {QStringLiteral("del\x7fname"), E_INVALID_NAME},
        {QString(256, u'n'), E_NAME_TOO_LONG},
        {QStringLiteral("b"), E_ALREADY_EXISTS},
    };
    for (const auto& c : cases) {
        IdListPtr renamed;
        EXPECT_EQ(folder->setNameOf(a, c.name, SHGDN_NORMAL, &renamed), c.expected) << c.name.toStdString();
        // A refused rename must leave the output list null, so that a caller cannot take it for
        // the new id.
        EXPECT_FALSE(renamed);
    }
    EXPECT_TRUE(QFile::exists(world.tree.path(QStringLiteral("ren/a"))));
    QFile b(world.tree.path(QStringLiteral("ren/b")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The content shows that "b" is still the old file and was not overwritten by "a", which the
    // bare rename system call would have done.
    EXPECT_EQ(b.readAll(), QByteArray("b"));

    IdListPtr renamed;
    // The item from before the refusals still works, as none of them touched the file. Afterwards
    // a names a file that is gone, and the list returned in renamed takes its place.
    ASSERT_EQ(folder->setNameOf(a, QStringLiteral("Новое имя"), SHGDN_NORMAL, &renamed), S_OK);
    QString shown;
    folder->getDisplayNameOf(renamed.get(), SHGDN_NORMAL, shown);
    EXPECT_EQ(shown, QStringLiteral("Новое имя"));
    EXPECT_TRUE(QFile::exists(world.tree.path(QStringLiteral("ren/Новое имя"))));
    EXPECT_FALSE(QFile::exists(world.tree.path(QStringLiteral("ren/a"))));
}

// The bytes a name becomes when its shown text was edited: unchanged parts
// keep the bytes that are not UTF-8.
TEST(EditedName, KeepsTheBytesOfWhatWasNotChanged)
{
    const QString shown = QStringLiteral("caf\uFFFD.txt"); // how "caf\xE9.txt" is shown
    // The expected bytes follow from keeping a shared start and a shared end and encoding only
    // what lies between. For "a\xE9b" edited to two replacement characters, the first keeps 0xE9
    // and the second, newly typed, becomes EF BF BD. In "twoBadBytesOneKept" the start keeps 0xFF,
    // the end keeps 0xFE and "x" goes between. The two emoji share their first UTF-16 unit, so a
    // start measured in units would cut one in half.
    const struct {
        const char* name;
        QByteArray old;
        QString edited;
        QByteArray expected;
    } cases[] = {
        {"unchanged", "caf\xE9.txt", shown, "caf\xE9.txt"},
        {"extensionChanged", "caf\xE9.txt", QStringLiteral("caf\uFFFD.doc"), "caf\xE9.doc"},
        {"startChanged", "caf\xE9.txt", QStringLiteral("ca\uFFFD.txt"), "ca\xE9.txt"},
        {"replacementTypedOver", "caf\xE9.txt", QStringLiteral("café.txt"), "caf\xC3\xA9.txt"},
        {"appended", "caf\xE9.txt", QStringLiteral("caf\uFFFD.txt.bak"), "caf\xE9.txt.bak"},
        {"allNew", "caf\xE9.txt", QStringLiteral("новое"), QStringLiteral("новое").toUtf8()},
        {"replacementPastedBeside", "a\xE9" "b", QStringLiteral("a\uFFFD\uFFFDb"), "a\xE9\xEF\xBF\xBD" "b"},
        {"twoBadBytesOneKept", "\xFF\xFE", QStringLiteral("\uFFFDx\uFFFD"), "\xFFx\xFE"},
        {"validUtf8AsTyped", "file.txt", QStringLiteral("Файл.txt"), QStringLiteral("Файл.txt").toUtf8()},
        {"validUtf8Unchanged", QStringLiteral("ёж").toUtf8(), QStringLiteral("ёж"), QStringLiteral("ёж").toUtf8()},
        {"surrogatesKeptWhole", QStringLiteral("a😀b").toUtf8(), QStringLiteral("a😁b"), QStringLiteral("a😁b").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names::editedName(c.old, c.edited), c.expected);
    }
}

TEST_F(Namespace, SetNameKeepsBytesThatAreNotUtf8AndAnUnchangedNameRenamesNothing)
{
    world.tree.folder(QStringLiteral("latin"));
    const QByteArray folderPath = world.bytes(QStringLiteral("latin"));
    const QByteArray odd = "caf\xE9.txt";
    const int fd = ::open((folderPath + '/' + odd).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto folder = bind(parse(folderPath).get());
    const auto list = items(*folder);
    // The file is looked up by its shown text, in which the byte 0xE9 appears as one U+FFFD.
    const IdList* item = find(list, *folder, QStringLiteral("caf\uFFFD.txt"));
    ASSERT_TRUE(item);

    IdListPtr same;
    // Confirming the shown text unchanged succeeds and returns the same id, although that text is
    // not what the disk holds.
    ASSERT_EQ(folder->setNameOf(item, QStringLiteral("caf\uFFFD.txt"), SHGDN_NORMAL, &same), S_OK);
    ASSERT_TRUE(same);
    EXPECT_TRUE(idlist::sameBytes(same.get(), item));
    struct stat st {};
    EXPECT_EQ(::lstat((folderPath + '/' + odd).constData(), &st), 0);
    // EF BF BD is U+FFFD in UTF-8. A file of this name would mean that the shown text had been
    // written back over the real bytes.
    EXPECT_NE(::lstat((folderPath + "/caf\xEF\xBF\xBD.txt").constData(), &st), 0);

    IdListPtr renamed;
    // Only the extension was edited, so 0xE9 has to survive in the new name.
    ASSERT_EQ(folder->setNameOf(item, QStringLiteral("caf\uFFFD.doc"), SHGDN_NORMAL, &renamed), S_OK);
    EXPECT_EQ(::lstat((folderPath + "/caf\xE9.doc").constData(), &st), 0);
    EXPECT_NE(::lstat((folderPath + '/' + odd).constData(), &st), 0);

    // A name that has a control character already is not refused for keeping it.
    const QByteArray withBreak = "nl1\nnl2";
    const int fd2 = ::open((folderPath + '/' + withBreak).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd2, 0);
    ::close(fd2);
    // The first enumeration was taken before this file existed, so a new one is needed to find it.
    const auto again = items(*folder);
    const IdList* broken = find(again, *folder, QStringLiteral("nl1\nnl2"));
    ASSERT_TRUE(broken);
    IdListPtr kept;
    EXPECT_EQ(folder->setNameOf(broken, QStringLiteral("nl1\nnl2"), SHGDN_NORMAL, &kept), S_OK);
    // The exception is for a name left wholly unchanged: once anything in it is edited, the
    // control character is judged again and refused.
    EXPECT_EQ(folder->setNameOf(broken, QStringLiteral("nl1\nnl3"), SHGDN_NORMAL, &kept), E_INVALID_NAME);
    EXPECT_EQ(::lstat((folderPath + '/' + withBreak).constData(), &st), 0);
    ::unlink((folderPath + "/caf\xE9.doc").constData()); // the temporary folder's removal cannot name it
}

TEST_F(Namespace, SpecialFoldersMapToPlacesOrFail)
{
    IdListPtr personal;
    ASSERT_EQ(ns->specialFolderLocation(CSIDL_PERSONAL, personal), S_OK);
    EXPECT_TRUE(idlist::sameBytes(personal.get(), parse(world.bytes(QStringLiteral("home/Documents"))).get()));
    // These ids have no place in this namespace, and the call must say so and leave the list null
    // instead of offering some other folder.
    for (int csidl : {CSIDL_PRINTERS, CSIDL_CONTROLS, CSIDL_COOKIES}) {
        IdListPtr none;
        EXPECT_EQ(ns->specialFolderLocation(csidl, none), E_FAIL) << csidl;
        EXPECT_FALSE(none);
    }
}

TEST_F(Namespace, AFolderThatVanishedEnumeratesNothing)
{
    world.tree.folder(QStringLiteral("gone"));
    const auto folder = bind(parse(world.bytes(QStringLiteral("gone"))).get());
    ASSERT_TRUE(folder);
    ASSERT_TRUE(QDir(world.tree.path(QStringLiteral("gone"))).removeRecursively());
    std::unique_ptr<IdEnumerator> e;
    // Listing must fail, not succeed with no items. enumObjects is called directly because the
    // items helper would hide the difference.
    EXPECT_TRUE(FAILED(folder->enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, e)));
    std::shared_ptr<ShellFolder> again;
    // The list is still well formed, so this failure shows that bind looks at the disk.
    EXPECT_TRUE(FAILED(ns->bind(folder->absoluteIdList(), again)));
}

TEST_F(Namespace, SharedFoldersAnswerFromSeveralThreads)
{
    for (int i = 0; i < 50; ++i)
        world.tree.file(QStringLiteral("many/f%1").arg(i));
    // Hides "f1" and, through its own leading dot, itself. Of the 51 files in the folder, 49 are
    // left when hidden ones are not asked for.
    world.tree.file(QStringLiteral("many/.hidden"), "f1\n");
    const auto folder = bind(parse(world.bytes(QStringLiteral("many"))).get());
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // All four threads use the one folder object without a lock, 80 listings in all. The
        // lambda holds references to locals, so the threads must be joined before the test
        // returns.
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                // The threads only count mismatches, in an atomic, and the check is made once
                // after they have all ended.
                if (names(*folder, SHCONTF_NONFOLDERS).size() != 49)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Rights are tested as an ordinary user (CI runs as root).
TEST_F(Namespace, ReadOnlyAndUnreadableFoldersAsAnOrdinaryUser)
{
    // Root passes over permission bits, so the checks below would not hold for it. The test runs
    // itself again as an ordinary user and takes over that run's result; the text passed must stay
    // equal to this test's full name.
    if (runningAsRoot()) {
        // The child needs a tree it can reach: world-readable folders of its own.
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("Namespace.ReadOnlyAndUnreadableFoldersAsAnOrdinaryUser")), 0);
        return;
    }
    world.tree.file(QStringLiteral("ro/item"), "x");
    world.tree.folder(QStringLiteral("closed"));
    // Both folders must be filled before this, since 0555 lets nothing be created inside. Their
    // modes are set back to 0755 at the end because a folder's entries cannot be removed without
    // write permission on it.
    ASSERT_EQ(::chmod(QFile::encodeName(world.tree.path(QStringLiteral("ro"))).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(world.tree.path(QStringLiteral("closed"))).constData(), 0), 0);

    const auto folder = bind(parse(world.bytes(QStringLiteral("ro"))).get());
    ASSERT_TRUE(folder);
    const auto list = items(*folder);
    ASSERT_EQ(list.size(), 1u);
    // Renaming, moving and deleting need write permission on the containing folder, not on the
    // file, so the item loses these attributes although its own mode was not changed.
    EXPECT_FALSE(attributes(*folder, list[0].get()) & (SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE));
    EXPECT_EQ(folder->setNameOf(list[0].get(), QStringLiteral("other"), SHGDN_NORMAL, nullptr), E_ACCESS_DENIED);

    const auto closed = bind(parse(world.bytes(QStringLiteral("closed"))).get());
    // Reaching a folder takes only search permission on its parents, so binding works even with
    // mode 0. The denial comes when its content is read.
    ASSERT_TRUE(closed);
    std::unique_ptr<IdEnumerator> e;
    EXPECT_EQ(closed->enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, e), E_ACCESS_DENIED);

    ::chmod(QFile::encodeName(world.tree.path(QStringLiteral("ro"))).constData(), 0755);
    ::chmod(QFile::encodeName(world.tree.path(QStringLiteral("closed"))).constData(), 0755);
}

TEST(NamespaceStart, WithoutAnAbsoluteHomeThereIsNoNamespace)
{
    NamespacePlaces places;
    places.home = "relative/home";
    // A relative home gives a null namespace, which is why the fixture checks the pointer before
    // using it.
    EXPECT_FALSE(ShellNamespace::create(places));
}

} // namespace

namespace {

// A folder below the root swapped for a link to a folder outside after it
// was bound: listing it shows nothing of the outside folder.
TEST_F(Namespace, AFolderBelowTheRootSwappedForALinkListsNothingOutside)
{
    world.tree.file(QStringLiteral("home/club/sub/inside.txt"), "i");
    world.tree.file(QStringLiteral("home/outside/secret.txt"), "s");
    const QByteArray club = world.bytes(QStringLiteral("home/club"));
    // Sets the club folder as root while "sub" is still a real folder, before the swap below.
    ns->setRootHandle(platform::RootHandle::open(club));
    const std::shared_ptr<ShellFolder> sub = bind(parse(club + "/sub").get());
    ASSERT_TRUE(sub);
    // Shows that listing works under the root handle, so the empty result after the swap is not
    // just a folder that never listed anything.
    EXPECT_EQ(names(*sub), QStringList{QStringLiteral("inside.txt")});

    // After these two calls the path that sub was bound to is a link to the outside folder, while
    // the original directory lives on under another name.
    ASSERT_EQ(::rename((club + "/sub").constData(), (club + "/sub-away").constData()), 0);
    ASSERT_EQ(::symlink(world.bytes(QStringLiteral("home/outside")).constData(), (club + "/sub").constData()), 0);
    EXPECT_EQ(names(*sub), QStringList()) << "the outside folder was listed";
    // A rename asked of the folder as it was renames nothing outside.
    world.tree.file(QStringLiteral("home/outside/inside.txt"), "o");
    platform::IdListBuilder builder;
    // The id is made by hand because the swapped folder no longer lists anything to take one from.
    // The 0 in place of item::Directory marks a plain entry.
    builder.append(platform::item::encode(platform::item::ItemKind::Entry, 0, "inside.txt"));
    const IdListPtr item = builder.take();
    // A file called inside.txt now exists outside, so a rename that simply followed the path would
    // have succeeded.
    EXPECT_TRUE(FAILED(sub->setNameOf(item.get(), QStringLiteral("renamed.txt"), SHGDN_NORMAL, nullptr)));
    EXPECT_TRUE(QFile::exists(world.tree.path(QStringLiteral("home/outside/inside.txt"))));
    EXPECT_FALSE(QFile::exists(world.tree.path(QStringLiteral("home/outside/renamed.txt"))));
    // Taken away so that the last listing finds only secret.txt.
    ASSERT_TRUE(QFile::remove(world.tree.path(QStringLiteral("home/outside/inside.txt"))));

    // Without a root the same folder is read by its path, as always.
    ns->setRootHandle(nullptr);
    // The folder object bound earlier follows the change of root at once. It also proves that the
    // link does lead outside, so the empty listing above was the root's doing.
    EXPECT_EQ(names(*sub), QStringList{QStringLiteral("secret.txt")});
}

} // namespace

namespace {

// A copy still being made is no object of its folder, hidden objects shown
// or not; names that only look alike are listed.
TEST_F(Namespace, CopiesStillBeingMadeAreNotListed)
{
    // Only the first name has the full form: the dotted prefix, something after it, and ".part" at
    // the very end. Each of the others breaks it in one way: no ".part", text after it, no leading
    // dot, or nothing in between.
    for (const char* name : {".zavel-1f3a.part", ".zavel-notes", ".zavel-12.part2", "zavel-1f.part", ".zavel-.part"})
        world.tree.file(QStringLiteral("home/busy/") + QString::fromLatin1(name), "x");
    const std::shared_ptr<ShellFolder> busy = bind(parse(world.bytes(QStringLiteral("home/busy"))).get());
    ASSERT_TRUE(busy);
    // names asks for hidden items by default, so the missing file was left out for its form and
    // not for its leading dot.
    QStringList shown = names(*busy);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral(".zavel-.part"), QStringLiteral(".zavel-12.part2"),
                                  QStringLiteral(".zavel-notes"), QStringLiteral("zavel-1f.part")}));
}

} // namespace
