// The shared listing of a folder: read once, kept in step by the change
// registry without reading again, found by bytes, shared by its views.
#include "model/FolderListing.h"
#include "model/FolderListingCache.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/changes/ShellChangeEvents.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellNamespace.h"

#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/EventLoopWait.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace platform;
using model::FolderListing;
using model::FolderListingCache;
using model::ListingDelta;

// The fixture builds a temporary tree, a namespace over it, a registry on that namespace and a
// cache on that registry. Each test gets its own set, so full reads and registration counts start
// from nothing.
class Listing : public ::testing::Test {
protected:
    // The folder must exist before box() parses its path. It starts empty, so row counts in the
    // tests are just what each test makes.
    void SetUp() override { world.tree.folder(QStringLiteral("home/box")); }

    // Names are joined as raw bytes and never pass through QString, so a name that is not valid
    // UTF-8, such as "a\xff", reaches the disk unchanged.
    QByteArray bytes(const QByteArray& name) const { return world.bytes(QStringLiteral("home/box/")) + name; }
    // Opening without O_TRUNC leaves an existing file's content alone. Closing a descriptor opened
    // for writing is an event of its own, so one touch can be heard as a creation and then an
    // update.
    void touch(const QByteArray& name) const { ::close(::open(bytes(name).constData(), O_CREAT | O_WRONLY, 0644)); }
    void remove(const QByteArray& name) const { ::unlink(bytes(name).constData()); }

    // Parses and binds anew at each call. Two calls therefore ask the cache for the same folder by
    // way of two separate requests, which the sharing test relies on.
    std::shared_ptr<ShellFolder> box() const
    {
        IdListPtr list;
        EXPECT_EQ(ns->parsePath(world.bytes(QStringLiteral("home/box")), list), S_OK);
        std::shared_ptr<ShellFolder> folder;
        EXPECT_EQ(ns->bind(list.get(), folder), S_OK);
        return folder;
    }

    // The rows' file names, in the listing's order.
    static std::vector<QByteArray> names(const FolderListing& listing)
    {
        std::vector<QByteArray> out;
        for (int row = 0; row < listing.count(); ++row) {
            // A row is an item list relative to the folder, so its first item is the object itself
            // and the payload of that item is the file name in bytes.
            item::ItemView view;
            item::decode(idlist::itemAt(listing.item(row), 0), view);
            out.push_back(view.payload.toByteArray());
        }
        return out;
    }

    // Whether every two neighbouring rows stand in the folder's own order.
    static bool inFolderOrder(const FolderListing& listing)
    {
        // Starting at row 1 compares each row with the one before it; a listing with no row or one
        // row counts as ordered. Equal neighbours pass too, since a result above zero is what
        // fails.
        for (int row = 1; row < listing.count(); ++row) {
            const HRESULT hr = listing.folder()->compareIds(0, listing.item(row - 1), listing.item(row));
            if (compareOrder(hr) > 0)
                return false;
        }
        return true;
    }

    // The order of these members matters: each is built from the one above it, and they are
    // destroyed in reverse, so the cache goes before the registry it points to.
    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns = ShellNamespace::create(world.places());
    ChangeRegistry registry{ns};
    FolderListingCache cache{&registry};
};

TEST_F(Listing, ReadsEveryObjectOnceInTheFolderOrder)
{
    // The names mix numbers, a leading dot and upper case. The expected order is not spelled out
    // here; inFolderOrder() asks the folder's own comparison instead.
    for (const char* name : {"b10.txt", "b2.txt", "a.txt", ".hidden", "Zeta"})
        touch(name);
    world.tree.folder(QStringLiteral("home/box/folder"));
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // Five files and one folder make six rows, so ".hidden" is counted as well.
    EXPECT_EQ(listing->count(), 6);
    EXPECT_TRUE(inFolderOrder(*listing));
    EXPECT_EQ(listing->fullReads(), 1);
    EXPECT_TRUE(listing->isCurrent());
    // Current rows are used as they are: asking again reads nothing.
    ASSERT_TRUE(listing->ensureCurrent());
    EXPECT_EQ(listing->fullReads(), 1);
}

TEST_F(Listing, ABurstIsAppliedByRowWithoutReadingAgain)
{
    for (int i = 0; i < 50; ++i)
        touch(QByteArray("old") + QByteArray::number(i));
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    int inserted = 0;
    int removed = 0;
    // The sizes are added up over all deltas because a burst may be reported in several parts, and
    // how it is split depends on timing.
    QObject::connect(listing.get(), &FolderListing::rowsChanged, [&](const ListingDelta& delta) {
        inserted += static_cast<int>(delta.inserted.size());
        removed += static_cast<int>(delta.removed.size());
    });
    for (int i = 0; i < 500; ++i)
        touch(QByteArray("new") + QByteArray::number(i));
    for (int i = 0; i < 10; ++i)
        remove(QByteArray("old") + QByteArray::number(i));
    // The count alone would not do: with 490 of the new files in and no old one gone, 50 + 490 is
    // already 540. Waiting for the ten removals too means 50 + 500 - 10, the finished state.
    ASSERT_TRUE(waitUntil([&] { return listing->count() == 540 && removed == 10; }));
    EXPECT_EQ(inserted, 500);
    EXPECT_EQ(listing->fullReads(), 1);
    EXPECT_TRUE(listing->isCurrent());
    EXPECT_TRUE(inFolderOrder(*listing));
    // Samples every 37th row, from 0 to 518. After so many insertions and removals, looking up a
    // row's own item must still give that row's present number.
    for (int row = 0; row < listing->count(); row += 37)
        EXPECT_EQ(listing->find(listing->item(row)), row);
}

TEST_F(Listing, AFileWrittenIsAChangedRowNotANewOne)
{
    for (int i = 0; i < 100; ++i)
        touch(QByteArray("file") + QByteArray::number(i));
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    const int row = listing->find(listing->item(42));
    std::vector<ListingDelta> reported;
    QObject::connect(listing.get(), &FolderListing::rowsChanged, [&](const ListingDelta& d) { reported.push_back(d); });
    item::ItemView view;
    item::decode(idlist::itemAt(listing->item(row), 0), view);
    const QByteArray name = view.payload.toByteArray();
    // No O_CREAT here: the file has to exist already, so what the registry hears is about a known
    // name and not a new one.
    const int fd = ::open(bytes(name).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    // Takes in the pending change at once, without the test running the event loop, so the deltas
    // can be checked on the next line.
    listing->catchUp();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].changed, QList<int>{row});
    EXPECT_TRUE(reported[0].inserted.isEmpty());
    EXPECT_TRUE(reported[0].removed.isEmpty());
    EXPECT_EQ(listing->count(), 100);
}

TEST_F(Listing, HeldRowsStayAsTheyAreUntilTheHoldGoes)
{
    touch("a");
    touch("c");
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    {
        // While this object lives, the listing may hear of changes but must not move its rows. The
        // inner braces end the hold at a known point.
        const model::ListingHold hold(*listing);
        touch("b");
        remove("a");
        listing->catchUp();
        // A view going through the rows in steps still finds them where they were.
        EXPECT_EQ(names(*listing), (std::vector<QByteArray>{"a", "c"}));
    }
    // The changes heard under the hold are not lost: "b" comes in and "a" goes once it ends. The
    // full read count then shows that they were applied by row and not by reading the folder
    // again.
    ASSERT_TRUE(waitUntil([&] { return names(*listing) == std::vector<QByteArray>{"b", "c"}; }));
    EXPECT_EQ(listing->fullReads(), 1);
}

TEST_F(Listing, ANameThatChangesItsKindOrIsALinkIsFoundByItsName)
{
    touch("turns");
    touch("target");
    ASSERT_EQ(::symlink(bytes("target").constData(), bytes("link").constData()), 0);
    world.tree.folder(QStringLiteral("home/box/folder-link-target"));
    ASSERT_EQ(::symlink(bytes("folder-link-target").constData(), bytes("folder-link").constData()), 0);
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // Two files, one folder and two links make five rows; a link is a row of its own beside its
    // target.
    ASSERT_EQ(listing->count(), 5);
    // A file becomes a folder of the same name; links go (the watcher
    // reports them as files, whatever they led to).
    remove("turns");
    // The name's bytes are the same as before but its kind is not, so a lookup that also compared
    // the kind would miss the old row and leave "turns" listed twice.
    world.tree.folder(QStringLiteral("home/box/turns"));
    remove("link");
    remove("folder-link");
    listing->catchUp();
    // Folders stand before files in this order. "turns" has moved up among them, which is why it
    // is expected at row 1 below.
    EXPECT_EQ(names(*listing), (std::vector<QByteArray>{"folder-link-target", "turns", "target"}));
    const int turns = 1;
    item::ItemView view;
    ASSERT_TRUE(item::decode(idlist::itemAt(listing->item(turns), 0), view));
    EXPECT_TRUE(view.isDirectory());
    EXPECT_EQ(listing->fullReads(), 1);
}

TEST_F(Listing, RenamesInsideAndAcrossFoldersMoveRows)
{
    touch("one");
    touch("two");
    world.tree.folder(QStringLiteral("home/elsewhere"));
    ::close(::open(world.bytes(QStringLiteral("home/elsewhere/incoming")).constData(), O_CREAT | O_WRONLY, 0644));
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // Three moves, three outcomes: "one" stays in the folder under a new name, "two" leaves it and
    // loses its row, "incoming" arrives and gains one. Two rows before, two after.
    ASSERT_EQ(::rename(bytes("one").constData(), bytes("uno").constData()), 0);
    ASSERT_EQ(::rename(bytes("two").constData(), world.bytes(QStringLiteral("home/elsewhere/two")).constData()), 0);
    ASSERT_EQ(::rename(world.bytes(QStringLiteral("home/elsewhere/incoming")).constData(), bytes("incoming").constData()), 0);
    // A view about to show the rows catches up with the disk first.
    listing->catchUp();
    EXPECT_EQ(names(*listing), (std::vector<QByteArray>{"incoming", "uno"}));
    EXPECT_EQ(listing->fullReads(), 1);
}

// The file operations build a copy under a temporary name and rename it
// into place; what is heard of the copy meanwhile (made, written, an old
// file set aside under such a name) makes no row of it, only a name that
// merely looks like one does.
TEST_F(Listing, ACopyUnderItsTemporaryNameIsNoRowUntilItIsPlaced)
{
    touch("old.rpf");
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // Sorted by bytes so that the expected lists do not depend on the folder's own order; the dot
    // comes before the letters.
    const auto sortedNames = [&] {
        std::vector<QByteArray> out = names(*listing);
        std::sort(out.begin(), out.end());
        return out;
    };

    // This name has both the prefix and the ".part" ending. The next one shares the prefix alone
    // and must remain an ordinary row.
    touch(".zavel-1f3a.part");
    touch(".zavel-notes");
    // Writing to the temporary file brings an update for a name that has no row. That update must
    // not make one.
    const int fd = ::open(bytes(".zavel-1f3a.part").constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    listing->catchUp();
    EXPECT_EQ(sortedNames(), (std::vector<QByteArray>{".zavel-notes", "old.rpf"}));

    ASSERT_EQ(::rename(bytes(".zavel-1f3a.part").constData(), bytes("new.rpf").constData()), 0);
    // The old name of this rename was never a row, so the listing has to treat the rename as an
    // arrival and not look for a row to change.
    listing->catchUp();
    EXPECT_EQ(sortedNames(), (std::vector<QByteArray>{".zavel-notes", "new.rpf", "old.rpf"}));

    // Replacing: the old file set aside, then removed.
    ASSERT_EQ(::rename(bytes("old.rpf").constData(), bytes(".zavel-2b.part").constData()), 0);
    // The opposite case: a row's name turns into a temporary one, so the row goes although the
    // file is still on disk.
    listing->catchUp();
    EXPECT_EQ(sortedNames(), (std::vector<QByteArray>{".zavel-notes", "new.rpf"}));
    remove(".zavel-2b.part");
    listing->catchUp();
    EXPECT_EQ(sortedNames(), (std::vector<QByteArray>{".zavel-notes", "new.rpf"}));
    EXPECT_EQ(listing->fullReads(), 1);
}

TEST_F(Listing, NamesThatLookAlikeAreStillDifferentRows)
{
    // Both shown as "a\uFFFD": only their bytes tell them apart.
    touch("a\xff");
    touch("a\xfe");
    touch("a");
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    ASSERT_EQ(listing->count(), 3);
    // Each item must lead back to its own row. If the lookup went by the shown text, the two names
    // with a broken byte would both lead to the same row.
    for (int row = 0; row < listing->count(); ++row)
        EXPECT_EQ(listing->find(listing->item(row)), row);
    // Read again (a refresh the visitor asks for): the same three rows, nothing reported.
    int reports = 0;
    QObject::connect(listing.get(), &FolderListing::rowsChanged, [&](const ListingDelta&) { ++reports; });
    // read() goes to the folder even though the rows are current, and compares what it finds with
    // them. With no difference, no signal is sent.
    ASSERT_TRUE(listing->read());
    EXPECT_EQ(listing->count(), 3);
    EXPECT_EQ(reports, 0);
    remove("a\xfe");
    listing->catchUp();
    // Removing one of the two look-alikes must take that row and leave the other; a removal
    // matched by shown text could take the wrong one.
    EXPECT_EQ(names(*listing), (std::vector<QByteArray>{"a", "a\xff"}));
}

TEST_F(Listing, TwoViewsOfOneFolderShareOneListingAndSeeOneChangeOnce)
{
    const auto forList = cache.listing(box());
    const auto forTree = cache.listing(box());
    ASSERT_EQ(forList.get(), forTree.get());
    ASSERT_TRUE(forList->ensureCurrent());
    ASSERT_TRUE(forTree->ensureCurrent());
    EXPECT_EQ(forTree->fullReads(), 1);
    std::vector<ListingDelta> seenByList;
    std::vector<ListingDelta> seenByTree;
    QObject::connect(forList.get(), &FolderListing::rowsChanged, [&](const ListingDelta& d) { seenByList.push_back(d); });
    QObject::connect(forTree.get(), &FolderListing::rowsChanged, [&](const ListingDelta& d) { seenByTree.push_back(d); });
    // Taken while both holders have the listing, for comparison at the end. The marker's own
    // registration is removed before then, or the count would be one higher.
    const std::size_t registrations = registry.registrationCount();
    touch("made");
    ASSERT_TRUE(waitUntil([&] { return !seenByList.empty(); }));
    // A marker change posted after the creation, in another folder: once
    // it is through, every change before it has been delivered.
    world.tree.folder(QStringLiteral("home/marker"));
    IdListPtr markerFolder;
    ASSERT_EQ(ns->parsePath(world.bytes(QStringLiteral("home/marker")), markerFolder), S_OK);
    bool marker = false;
    const unsigned long id = registry.registerFor(markerFolder.get(), false, SHCNE_UPDATEDIR,
                                                  [&](long, const IdList*, const IdList*) { marker = true; });
    registry.postPaths(SHCNE_UPDATEDIR, world.bytes(QStringLiteral("home/marker")));
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    registry.deregister(id);
    // Anything still pending is taken in before counting, so a second report of the same creation
    // would show up in the sizes below.
    forList->catchUp();
    ASSERT_EQ(seenByList.size(), 1u);
    ASSERT_EQ(seenByTree.size(), 1u);
    EXPECT_EQ(seenByList[0].inserted, QList<int>{0});
    EXPECT_EQ(forList->fullReads(), 1);
    EXPECT_EQ(registrations, registry.registrationCount()); // one registration for both
}

TEST_F(Listing, AWholeFolderUpdateMakesItStaleAndTheNextReadReportsTheDifference)
{
    touch("kept");
    touch("gone");
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // Starts empty and is replaced by whatever is reported, so the final check passes if no signal
    // comes or if the delta is empty.
    ListingDelta reported;
    QObject::connect(listing.get(), &FolderListing::rowsChanged, [&](const ListingDelta& d) { reported = d; });
    // Lost events (an overflow) come as an update of the whole folder.
    registry.postPaths(SHCNE_UPDATEDIR, world.bytes(QStringLiteral("home/box")));
    // The update by itself only marks the listing; the rows are read again when ensureCurrent() is
    // called, which makes the second full read.
    ASSERT_TRUE(waitUntil([&] { return listing->isStale(); }));
    ASSERT_TRUE(listing->ensureCurrent());
    EXPECT_EQ(listing->fullReads(), 2);
    EXPECT_TRUE(reported.isEmpty()); // nothing differed
}

TEST_F(Listing, ABigFolderIsReadInSteps)
{
    for (int i = 0; i < 3000; ++i)
        touch(QByteArray("f") + QByteArray::number(i));
    const auto listing = cache.listing(box());
    // Starts at 1 to count the final call, the one that returns true and so skips the loop body.
    // Two unfinished calls and a finished one give 3.
    int steps = 1;
    while (!listing->readFor(0))
        ++steps;
    EXPECT_GT(steps, 1);
    EXPECT_EQ(listing->count(), 3000);
    // All the steps together are one full read, however many calls they took.
    EXPECT_EQ(listing->fullReads(), 1);
    EXPECT_TRUE(inFolderOrder(*listing));
}

TEST_F(Listing, AFolderThatGoesLeavesNoRows)
{
    touch("x");
    const auto listing = cache.listing(box());
    ASSERT_TRUE(listing->ensureCurrent());
    // rmdir() refuses a folder that is not empty, so the file has to go first.
    remove("x");
    ASSERT_EQ(::rmdir(world.bytes(QStringLiteral("home/box")).constData()), 0);
    ASSERT_TRUE(waitUntil([&] {
        listing->catchUp();
        return listing->count() == 0;
    }));
    // Either outcome is accepted: the read may fail because the folder is gone, or succeed with no
    // rows. What must not happen is success with rows left over.
    EXPECT_FALSE(listing->ensureCurrent() && listing->count() > 0);
}

TEST_F(Listing, NobodyHoldingAListingEndsItsRegistration)
{
    const std::size_t before = registry.registrationCount();
    {
        const auto listing = cache.listing(box());
        ASSERT_TRUE(listing->ensureCurrent());
        EXPECT_EQ(registry.registrationCount(), before + 1);
        EXPECT_EQ(cache.liveCount(), 1u);
        EXPECT_EQ(cache.find(listing->absoluteIdList()).get(), listing.get());
    }
    // The cache did not keep the listing alive: when the last holder let go, both the listing and
    // its registration ended.
    EXPECT_EQ(registry.registrationCount(), before);
    EXPECT_EQ(cache.liveCount(), 0u);
    // A new listing reads the folder afresh.
    const auto again = cache.listing(box());
    ASSERT_TRUE(again->ensureCurrent());
    // The count belongs to one listing object, so a fresh one shows 1 and not 2.
    EXPECT_EQ(again->fullReads(), 1);
}

} // namespace
