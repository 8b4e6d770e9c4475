/*
 * Drives a change registry with real file operations and with posted events, and checks which
 * registrations hear of what. Changes come from watched folders or from post() and postPaths(),
 * and reach a listener from the event loop on the registry's thread, so tests act first and then
 * wait. Where something must not arrive, a later change is awaited in its place: deliveries keep
 * their order, so its arrival shows that the earlier one was passed over. Item lists are compared
 * by their bytes with lists the namespace parses for the same paths.
 */
#include "platform/changes/ChangeRegistry.h"
#include "platform/changes/ShellChangeEvents.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellNamespace.h"

#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/EventLoopWait.h"

#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace platform;

// One call of a listener. The items are kept as bytes so that the record does not depend on the
// list pointers handed to the listener.
struct Delivered {
    long event;
    QByteArray item1; // items as bytes
    QByteArray item2;
};

class Registry : public ::testing::Test {
protected:
    IdListPtr parse(const QString& relative) const
    {
        IdListPtr list;
        ns->parsePath(world.bytes(relative), list);
        return list;
    }

    // The returned listener holds a reference to the vector, so the vector must outlive every
    // delivery the registration can still get.
    ChangeRegistry::Listener recorder(std::vector<Delivered>& into)
    {
        return [&into](long event, const IdList* a, const IdList* b) {
            into.push_back({event, idlist::itemBytes(a), idlist::itemBytes(b)});
        };
    }

    // Compares the event and the first item and ignores the second, so for a rename it would match
    // the old name alone. The event must be equal, not merely share a bit.
    static bool has(const std::vector<Delivered>& d, long event, const IdList* item)
    {
        return std::any_of(d.begin(), d.end(), [&](const Delivered& x) {
            return x.event == event && x.item1 == idlist::itemBytes(item);
        });
    }

    void touch(const QString& relative) { ::close(::open(world.bytes(relative).constData(), O_CREAT | O_WRONLY, 0644)); }

    // Opening an enumerator is enough for the namespace to report an enumeration; no item has to
    // be fetched. A failed ASSERT here leaves this helper but not the test that called it.
    void enumerate(const QString& relative)
    {
        std::shared_ptr<ShellFolder> folder;
        ASSERT_EQ(ns->bind(parse(relative).get(), folder), S_OK);
        std::unique_ptr<IdEnumerator> e;
        ASSERT_EQ(folder->enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, e), S_OK);
    }

    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns = ShellNamespace::create(world.places());
    // The second argument is the bound on folders watched because they were enumerated. It is
    // small so that a fourth folder already goes over it.
    ChangeRegistry registry{ns, 3};
};

// A missing list, an empty event mask and an empty listener each give id 0, which stands for no
// registration. Removing an id that was never given out returns false.
TEST_F(Registry, RefusesWhatCannotBeRegistered)
{
    std::vector<Delivered> d;
    const auto docs = parse(QStringLiteral("home/Documents"));
    EXPECT_EQ(registry.registerFor(nullptr, false, SHCNE_ALLEVENTS, recorder(d)), 0u);
    EXPECT_EQ(registry.registerFor(docs.get(), false, 0, recorder(d)), 0u);
    EXPECT_EQ(registry.registerFor(docs.get(), false, SHCNE_ALLEVENTS, {}), 0u);
    EXPECT_FALSE(registry.deregister(12345));
}

TEST_F(Registry, FolderRegistrationSeesItsItemsOnly)
{
    std::vector<Delivered> d;
    const auto docs = parse(QStringLiteral("home/Documents"));
    const unsigned long id = registry.registerFor(docs.get(), false, SHCNE_ALLEVENTS, recorder(d));
    ASSERT_NE(id, 0u);
    world.tree.folder(QStringLiteral("home/Documents/deep"));
    ASSERT_TRUE(waitUntil([&] { return !d.empty(); }));
    touch(QStringLiteral("home/Documents/deep/inner.txt")); // below: not this registration's
    touch(QStringLiteral("home/Documents/new.txt"));
    // inner.txt was made before new.txt, so by the time new.txt is reported a report of inner.txt
    // would be expected to be in the record too.
    ASSERT_TRUE(waitUntil([&] { return has(d, SHCNE_CREATE, parse(QStringLiteral("home/Documents/new.txt")).get()); }));
    EXPECT_TRUE(has(d, SHCNE_MKDIR, parse(QStringLiteral("home/Documents/deep")).get()));
    EXPECT_FALSE(has(d, SHCNE_CREATE, parse(QStringLiteral("home/Documents/deep/inner.txt")).get()));

    // A second registration on the folder keeps it watched and sees a
    // marker made after the change in question: changes are delivered in
    // the order they happened, so once the marker arrived, anything meant
    // for the first registration would have arrived too.
    std::vector<Delivered> marker;
    ASSERT_NE(registry.registerFor(docs.get(), false, SHCNE_ALLEVENTS, recorder(marker)), 0u);
    EXPECT_TRUE(registry.deregister(id));
    // Events recorded before the removal are dropped, so whatever is found here at the end was
    // delivered after deregister().
    d.clear();
    touch(QStringLiteral("home/Documents/after.txt"));
    touch(QStringLiteral("home/Documents/marker.txt"));
    ASSERT_TRUE(waitUntil([&] { return has(marker, SHCNE_CREATE, parse(QStringLiteral("home/Documents/marker.txt")).get()); }, 30000));
    EXPECT_TRUE(has(marker, SHCNE_CREATE, parse(QStringLiteral("home/Documents/after.txt")).get()));
    EXPECT_TRUE(d.empty());
}

TEST_F(Registry, AShorterListOfAsManyItemsIsNoMatchAndIsReadSafely)
{
    // A registration whose list has as many items as a change's list but
    // more bytes: the change's list must not be read past its end.
    std::vector<Delivered> d;
    world.tree.folder(QStringLiteral("home/a-folder-with-a-rather-long-name-indeed"));
    const auto longList = parse(QStringLiteral("home/a-folder-with-a-rather-long-name-indeed"));
    ASSERT_NE(registry.registerFor(longList.get(), false, SHCNE_ALLEVENTS, recorder(d)), 0u);
    const auto shortList = parse(QStringLiteral("home/Documents"));
    // The premise of the test: with equal item counts, a comparison by count cannot tell the two
    // lists apart before their bytes are looked at.
    ASSERT_EQ(idlist::itemCount(shortList.get()), idlist::itemCount(longList.get()));
    registry.post(SHCNE_UPDATEDIR, shortList.get());
    // A change the registration does hear. It comes after the posted one, so once it arrives the
    // posted one has been dealt with.
    touch(QStringLiteral("home/a-folder-with-a-rather-long-name-indeed/x"));
    ASSERT_TRUE(waitUntil([&] { return !d.empty(); }));
    EXPECT_FALSE(has(d, SHCNE_UPDATEDIR, shortList.get()));
}

TEST_F(Registry, RenameDeliversTheOldAndTheNewItem)
{
    std::vector<Delivered> d;
    const auto docs = parse(QStringLiteral("home/Documents"));
    // With the mask limited to file renames, exactly one delivery is expected, and the size can be
    // checked strictly.
    ASSERT_NE(registry.registerFor(docs.get(), false, SHCNE_RENAMEITEM, recorder(d)), 0u);
    // Parsed while the file still has this name, to have something to compare with after the
    // rename.
    const auto before = parse(QStringLiteral("home/Documents/report.txt"));
    ASSERT_EQ(::rename(world.bytes(QStringLiteral("home/Documents/report.txt")).constData(),
                       world.bytes(QStringLiteral("home/Documents/final.txt")).constData()),
              0);
    ASSERT_TRUE(waitUntil([&] { return !d.empty(); }));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].event, SHCNE_RENAMEITEM);
    // The vanished name gets the same list parsing gave while it existed.
    EXPECT_EQ(d[0].item1, idlist::itemBytes(before.get()));
    EXPECT_EQ(d[0].item2, idlist::itemBytes(parse(QStringLiteral("home/Documents/final.txt")).get()));
}

TEST_F(Registry, MaskFiltersEvents)
{
    std::vector<Delivered> d;
    ASSERT_NE(registry.registerFor(parse(QStringLiteral("home/Documents")).get(), false, SHCNE_DELETE, recorder(d)), 0u);
    // Making the file causes events before its deletion does. If the mask were ignored, they would
    // be in the record ahead of the deletion and fail the loop below.
    touch(QStringLiteral("home/Documents/x.txt"));
    ::unlink(world.bytes(QStringLiteral("home/Documents/x.txt")).constData());
    ASSERT_TRUE(waitUntil([&] { return !d.empty(); }));
    for (const Delivered& x : d)
        EXPECT_EQ(x.event, SHCNE_DELETE);
}

TEST_F(Registry, RecursiveRegistrationWatchesEnumeratedFoldersWithABound)
{
    std::vector<Delivered> d;
    // The empty list is the root of the namespace, so a recursive registration on it covers every
    // folder enumerated below.
    ASSERT_NE(registry.registerFor(idlist::empty().get(), true, SHCNE_ALLEVENTS, recorder(d)), 0u);
    const QStringList folders = {QStringLiteral("vol/a"), QStringLiteral("vol/b"), QStringLiteral("vol/c"),
                                 QStringLiteral("vol/d")};
    for (const QString& f : folders)
        world.tree.folder(f);
    for (const QString& f : folders)
        enumerate(f);
    // Enumerations are reported through the queue, so the count is reached some time after the
    // calls. Four folders against a bound of three: "a", the first enumerated, makes way for "d".
    ASSERT_TRUE(waitUntil([&] { return registry.enumeratedWatchCount() == 3; }));
    // The least recently enumerated folder was let go.
    EXPECT_FALSE(registry.isWatching(world.bytes(QStringLiteral("vol/a"))));
    EXPECT_TRUE(registry.isWatching(world.bytes(QStringLiteral("vol/d"))));

    touch(QStringLiteral("vol/d/game.sav"));
    ASSERT_TRUE(waitUntil([&] { return has(d, SHCNE_CREATE, parse(QStringLiteral("vol/d/game.sav")).get()); }));
}

TEST_F(Registry, AnEnumeratedFolderThatWentIsWatchedAgainOnceEnumeratedAgain)
{
    // One way for a folder to disappear and return. Both steps get both paths; the deleting case
    // has no use for the second.
    struct Case {
        const char* what;
        std::function<void(const QByteArray& folder, const QByteArray& away)> leave;
        std::function<void(const QByteArray& folder, const QByteArray& away)> comeBack;
    };
    const std::vector<Case> cases = {
        {"deleted and made again", [](const QByteArray& f, const QByteArray&) { ::rmdir(f.constData()); },
         [](const QByteArray& f, const QByteArray&) { ::mkdir(f.constData(), 0755); }},
        {"moved away and back", [](const QByteArray& f, const QByteArray& a) { ::rename(f.constData(), a.constData()); },
         [](const QByteArray& f, const QByteArray& a) { ::rename(a.constData(), f.constData()); }},
    };
    std::vector<Delivered> d;
    ASSERT_NE(registry.registerFor(idlist::empty().get(), true, SHCNE_ALLEVENTS, recorder(d)), 0u);
    const QByteArray folder = world.bytes(QStringLiteral("vol/a"));
    const QByteArray away = world.bytes(QStringLiteral("net/a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.tree.folder(QStringLiteral("vol/a"));
        enumerate(QStringLiteral("vol/a"));
        ASSERT_TRUE(waitUntil([&] { return registry.isWatching(folder); }));

        c.leave(folder, away);
        // The old watch must be seen to end before the folder returns. Otherwise the next wait for
        // isWatching() could be satisfied by the watch left from before.
        ASSERT_TRUE(waitUntil([&] { return !registry.isWatching(folder); }));
        c.comeBack(folder, away);
        // The return of the folder is not relied on to start a watch; enumerating it again is what
        // does.
        enumerate(QStringLiteral("vol/a"));
        ASSERT_TRUE(waitUntil([&] { return registry.isWatching(folder); }));
        touch(QStringLiteral("vol/a/game.sav"));
        EXPECT_TRUE(waitUntil([&] { return has(d, SHCNE_CREATE, parse(QStringLiteral("vol/a/game.sav")).get()); }));
        ::unlink((folder + "/game.sav").constData());
        ASSERT_EQ(::rmdir(folder.constData()), 0);
        ASSERT_TRUE(waitUntil([&] { return !registry.isWatching(folder); }));
        // The next case creates the same path again, so a record left from this one would satisfy
        // its check without any new event.
        d.clear();
    }
}

TEST_F(Registry, NonRecursiveRegistrationWatchesNoEnumeratedFolders)
{
    std::vector<Delivered> d;
    ASSERT_NE(registry.registerFor(parse(QStringLiteral("vol")).get(), false, SHCNE_ALLEVENTS, recorder(d)), 0u);
    enumerate(QStringLiteral("vol/sub"));
    // The namespace's report of the enumeration reaches the registry as a
    // queued call: one queued after it comes after it.
    ASSERT_TRUE(waitForQueuedMarker(&registry));
    // The folder was enumerated, but with no recursive registration nobody would hear of its
    // changes, so no watch is spent on it.
    EXPECT_EQ(registry.enumeratedWatchCount(), 0u);
}

TEST_F(Registry, ChangesInTheTrashAreChangesOfTheTrash)
{
    std::vector<Delivered> d;
    // Neither recursive nor open to other events: the root hears this change because it is told as
    // an update of the trash, an item directly below the root, and not as a file created deep
    // under home.
    ASSERT_NE(registry.registerFor(idlist::empty().get(), false, SHCNE_UPDATEDIR, recorder(d)), 0u);
    touch(QStringLiteral("home/.local/share/Trash/files/new.txt"));
    ASSERT_TRUE(waitUntil([&] { return !d.empty(); }));
    // Built by hand as a list of a single item, since the trash is named by its kind here and not
    // by a path.
    IdListBuilder trash;
    trash.append(item::encode(item::ItemKind::Trash));
    EXPECT_EQ(d[0].item1, idlist::itemBytes(trash.take().get()));
}

TEST_F(Registry, PostsFromAnyThreadArriveOnTheRegistryThreadInOrder)
{
    std::vector<Delivered> d;
    std::vector<QThread*> threads;
    ASSERT_NE(registry.registerFor(parse(QStringLiteral("home/Documents")).get(), false, SHCNE_ALLEVENTS,
                                   [&](long event, const IdList* a, const IdList*) {
                                       // Checked inside the listener, since that is where the
                                       // thread of delivery can be seen.
                                       EXPECT_EQ(QThread::currentThread(), registry.thread());
                                       d.push_back({event, idlist::itemBytes(a), {}});
                                   }),
              0u);
    const QByteArray file = world.bytes(QStringLiteral("home/Documents/report.txt"));
    std::unique_ptr<QThread> worker(QThread::create([&] {
        registry.postPaths(SHCNE_UPDATEITEM, file);
        registry.postPaths(SHCNE_DELETE, file);
        registry.postPaths(SHCNE_CREATE, file);
    }));
    worker->start();
    // The test's thread, which is the registry's too, is blocked until the worker ends. The posts
    // are therefore delivered later, from the event loop run by waitUntil().
    worker->wait();
    ASSERT_TRUE(waitUntil([&] { return d.size() >= 3; }));
    EXPECT_EQ(d[0].event, SHCNE_UPDATEITEM);
    EXPECT_EQ(d[1].event, SHCNE_DELETE);
    EXPECT_EQ(d[2].event, SHCNE_CREATE);
    EXPECT_EQ(d[0].item1, idlist::itemBytes(parse(QStringLiteral("home/Documents/report.txt")).get()));
}

// One posted item lies below both registrations: two levels or more under the recursive root, and
// directly in the plain one's folder. Each must get its own delivery.
TEST_F(Registry, PostedListsReachRegistrationsAboveThem)
{
    std::vector<Delivered> root;
    std::vector<Delivered> docs;
    ASSERT_NE(registry.registerFor(idlist::empty().get(), true, SHCNE_ALLEVENTS, recorder(root)), 0u);
    ASSERT_NE(registry.registerFor(parse(QStringLiteral("home/Documents")).get(), false, SHCNE_ALLEVENTS,
                                   recorder(docs)),
              0u);
    const auto item = parse(QStringLiteral("home/Documents/report.txt"));
    registry.post(SHCNE_UPDATEITEM, item.get());
    ASSERT_TRUE(waitUntil([&] { return !root.empty() && !docs.empty(); }));
    EXPECT_TRUE(has(root, SHCNE_UPDATEITEM, item.get()));
    EXPECT_TRUE(has(docs, SHCNE_UPDATEITEM, item.get()));
}

TEST_F(Registry, ListenerMayDeregisterItselfAndOthersWhileBeingCalled)
{
    std::vector<Delivered> second;
    unsigned long first = 0;
    unsigned long other = 0;
    const auto docs = parse(QStringLiteral("home/Documents"));
    // The ids are captured by reference because they are not known until registerFor() returns.
    // They are set by the time the event loop makes the first delivery.
    first = registry.registerFor(docs.get(), false, SHCNE_ALLEVENTS, [&](long, const IdList*, const IdList*) {
        registry.deregister(first);
        registry.deregister(other);
    });
    other = registry.registerFor(docs.get(), false, SHCNE_ALLEVENTS, recorder(second));
    registry.postPaths(SHCNE_CREATE, world.bytes(QStringLiteral("home/Documents/x")));
    ASSERT_TRUE(waitUntil([&] { return registry.registrationCount() == 0; }));
    // The second listener was registered for the same change, but was removed while that change
    // was being delivered, so it must not be called any more.
    EXPECT_TRUE(second.empty());
}

} // namespace
